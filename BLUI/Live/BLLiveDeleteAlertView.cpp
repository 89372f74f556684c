/*
 * Shows a confirmation over a view. showInView stores the callback, dims the screen and builds a
 * fixed 260 by 198 white panel centred on it. The panel holds the picture named by imageName, the
 * alert text and two buttons with dividing lines. Everything is built inside showInView, so the
 * image name has to be set before it is called. Confirm runs the stored callback and then removes
 * the alert; cancel only removes it.
 */
#include "BLUI/Live/BLLiveDeleteAlertView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double dimAlpha = 0.6;
    QSizeF panelSize{260, 198};
    double panelCornerRadius = 2;
    QSizeF pictureSize{70, 46};
    double pictureGap = 5;
    double textTop = 10;
    double textInset = 16;
    // Two of these side by side fill the panel's 260-point width exactly.
    QSizeF buttonSize{130, 44};
    double lineWidth = 1;
    double fontSize = 16;
    const char* okTitle = "确认";
    const char* cancelTitle = "取消";
} kLiveDeleteAlertViewStyle;

} // namespace

BLLiveDeleteAlertView::BLLiveDeleteAlertView(const QString& alertTitle, QWidget* parent)
    : platform::View(parent), m_alertText(alertTitle)
{
    setObjectName(QStringLiteral("BLLiveDeleteAlertView"));
}

void BLLiveDeleteAlertView::showInView(QWidget* view, std::function<void()> okBlock)
{
    if (!view)
        return;
    m_block = std::move(okBlock);
    setBackgroundColor(BLColors::dim(kLiveDeleteAlertViewStyle.dimAlpha));
    platform::addSubview(view, this);
    // The cover takes the main screen's bounds rather than the view's own size.
    platform::setFrame(this, platform::mainScreenBounds());

    auto* panel = new platform::View;
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(kLiveDeleteAlertViewStyle.panelCornerRadius);
    platform::addSubview(this, panel);
    platform::Constraints::make(panel).center().size(kLiveDeleteAlertViewStyle.panelSize);

    auto* picture = new platform::ImageView(platform::Image::named(m_imageName));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    platform::addSubview(panel, picture);
    platform::Constraints::make(picture).centerX().bottom(platform::topOf(panel), kLiveDeleteAlertViewStyle.pictureGap)
        .size(kLiveDeleteAlertViewStyle.pictureSize);

    auto* text = BLLabel::labelWithText(m_alertText, kLiveDeleteAlertViewStyle.fontSize, Qt::black);
    text->setNumberOfLines(0);
    text->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(panel, text);
    // With 16-point insets on both sides, the text is 260 - 32 = 228 points wide and wraps under
    // the picture.
    platform::Constraints::make(text).top(platform::bottomOf(picture), kLiveDeleteAlertViewStyle.textTop)
        .left(kLiveDeleteAlertViewStyle.textInset).right(-kLiveDeleteAlertViewStyle.textInset);

    // The two buttons differ only in their title, localized here, and their object name.
    auto makeButton = [&](const char* title, const char* name) {
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(name));
        button->setTitle(BLLocalizedString(QString::fromUtf8(title)));
        button->setTitleColor(Qt::black);
        button->setTitleFont(BLFont::fontOfSize(kLiveDeleteAlertViewStyle.fontSize));
        button->setBackgroundColor(BLColors::kAlertButtonBackground);
        platform::addSubview(panel, button);
        return button;
    };
    auto* ok = makeButton(kLiveDeleteAlertViewStyle.okTitle, "deleteAlertOkButton");
    auto* cancel = makeButton(kLiveDeleteAlertViewStyle.cancelTitle, "deleteAlertCancelButton");
    const QSizeF buttonSize = kLiveDeleteAlertViewStyle.buttonSize;
    // Confirm sits on the left and cancel on the right, both on the panel's bottom edge.
    platform::Constraints::make(ok).left(0).bottom(0).size(buttonSize);
    platform::Constraints::make(cancel).right(0).bottom(0).size(buttonSize);

    auto* topLine = new platform::View;
    topLine->setBackgroundColor(BLColors::kAlertLine);
    platform::addSubview(panel, topLine);
    // Full width and 1 point high, raised by the button height of 44 so it lies along the buttons'
    // top edge.
    platform::Constraints::make(topLine).left(0).right(0).height(kLiveDeleteAlertViewStyle.lineWidth)
        .bottom(-buttonSize.height());
    auto* middleLine = new platform::View;
    middleLine->setBackgroundColor(BLColors::kAlertLine);
    platform::addSubview(panel, middleLine);
    // Centred at x = 130, the seam between the two buttons, and as tall as they are.
    platform::Constraints::make(middleLine).centerX().width(kLiveDeleteAlertViewStyle.lineWidth).bottom(0)
        .height(buttonSize.height());

    // The handlers hold a guarded pointer, so a press that reaches them after the alert is
    // destroyed does nothing.
    QPointer<BLLiveDeleteAlertView> self(this);
    BLControl::addActionHandler(ok, [self](platform::Control*) {
        if (!self)
            return;
        // The block is copied out before it runs; an empty one is skipped, and the alert is still
        // removed.
        if (auto block = self->m_block)
            block();
        platform::removeFromSuperview(self);
    });
    BLControl::addActionHandler(cancel, [self](platform::Control*) {
        if (self)
            platform::removeFromSuperview(self);
    });
}

/*
 * Builds a confirmation dialog over a view. showInView stores the callback, dims the whole screen
 * and calls buildBox. buildBox lays out a white box from the class's size constants, holding the
 * picture, the wrapping question, two buttons and their dividing lines. Confirm takes the callback
 * out, runs it and removes the dialog if it still exists; cancel drops the callback unrun and
 * removes the dialog.
 */
#include "BLUI/Live/BLLiveHangUpView.h"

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
    double fontSize = 16;
    double boxCornerRadius = 2;
    double lineWidth = 1;
    const char* okTitle = "确认";
    const char* cancelTitle = "取消";
} kLiveHangUpViewStyle;

// Adds a divider in the shared line colour to the box; the caller gives it its place and size.
platform::View* lineView(QWidget* box)
{
    auto* line = new platform::View;
    line->setObjectName(QStringLiteral("hangUpLine"));
    line->setBackgroundColor(BLColors::kAlertLine);
    platform::addSubview(box, line);
    return line;
}

// Adds one of the two identical bottom buttons, titled with the localized text and given an object
// name so it can be found.
platform::Button* boxButton(QWidget* box, const char* title, const QString& name)
{
    auto* button = new platform::Button;
    button->setObjectName(name);
    button->setTitle(BLLocalizedString(QString::fromUtf8(title)));
    button->setTitleColor(Qt::black);
    button->setTitleFont(BLFont::fontOfSize(kLiveHangUpViewStyle.fontSize));
    button->setBackgroundColor(BLColors::kAlertButtonBackground);
    platform::addSubview(box, button);
    return button;
}

} // namespace

BLLiveHangUpView::BLLiveHangUpView(const QString& imageName, const QString& alertTitle, QWidget* parent)
    : platform::View(parent), m_imageName(imageName), m_alertText(alertTitle)
{
    setObjectName(QStringLiteral("BLLiveHangUpView"));
}

void BLLiveHangUpView::showInView(QWidget* view, std::function<void()> okBlock)
{
    if (!view)
        return;
    m_block = std::move(okBlock);
    setBackgroundColor(BLColors::dim(kDimAlpha));
    platform::addSubview(view, this);
    platform::setFrame(this, platform::mainScreenBounds());
    // The box is built only when shown, so it uses the image name and text as they are at that
    // moment.
    buildBox();
}

void BLLiveHangUpView::buildBox()
{
    auto* box = new platform::View;
    box->setObjectName(QStringLiteral("hangUpBoxView"));
    box->setBackgroundColor(Qt::white);
    box->setCornerRadius(kLiveHangUpViewStyle.boxCornerRadius);
    platform::addSubview(this, box);
    platform::Constraints::make(box).center().size(kBoxSize);

    auto* picture = new platform::ImageView(platform::Image::named(m_imageName));
    picture->setObjectName(QStringLiteral("hangUpImageView"));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    platform::addSubview(box, picture);
    platform::Constraints::make(picture).centerX().top(kImageTop).size(kImageSize);

    auto* text = BLLabel::labelWithText(m_alertText, kLiveHangUpViewStyle.fontSize, Qt::black);
    text->setObjectName(QStringLiteral("hangUpTextLabel"));
    text->setTextAlignment(Qt::AlignHCenter);
    text->setNumberOfLines(0);
    platform::addSubview(box, text);
    // The text starts 18 + 46 + 14 = 78 points below the box top and ends at 123. That is above
    // the buttons, which begin at 198 - 44 = 154.
    platform::Constraints::make(text).centerX().top(platform::bottomOf(picture), kTextGap).size(kTextSize);

    auto* ok = boxButton(box, kLiveHangUpViewStyle.okTitle, QStringLiteral("hangUpOkButton"));
    auto* cancel = boxButton(box, kLiveHangUpViewStyle.cancelTitle, QStringLiteral("hangUpCancelButton"));
    // The two 130-point buttons fill the 260-point box.
    platform::Constraints::make(ok).left(0).bottom(0).size(kButtonSize);
    platform::Constraints::make(cancel).right(0).bottom(0).size(kButtonSize);
    platform::Constraints::make(lineView(box)).left(0).right(0).bottom(-kButtonSize.height())
        .height(kLiveHangUpViewStyle.lineWidth);
    // The vertical divider's left edge is at 130, where cancel begins, and it is as tall as the
    // buttons.
    platform::Constraints::make(lineView(box)).left(kButtonSize.width()).bottom(0)
        .width(kLiveHangUpViewStyle.lineWidth).height(kButtonSize.height());

    QPointer<BLLiveHangUpView> self(this);
    BLControl::addActionHandler(ok, [self](platform::Control*) {
        if (self)
            self->buttonAction();
    });
    BLControl::addActionHandler(cancel, [self](platform::Control*) {
        if (self)
            self->cancelAction();
    });
}

void BLLiveHangUpView::buttonAction()
{
    // Taken out first: a second press before the dialog is gone runs nothing.
    const std::function<void()> block = std::exchange(m_block, {});
    // The block may destroy the dialog; the guarded pointer then turns null and the removal is
    // skipped.
    QPointer<BLLiveHangUpView> self(this);
    if (block)
        block();
    if (self)
        platform::removeFromSuperview(self);
}

void BLLiveHangUpView::cancelAction()
{
    // The block is dropped unrun, which also releases whatever it captured.
    m_block = {};
    platform::removeFromSuperview(this);
}

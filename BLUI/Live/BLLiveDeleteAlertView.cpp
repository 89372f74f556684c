#include "BLUI/Live/BLLiveDeleteAlertView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kLiveDeleteAlertViewDimAlpha = 0.6;
constexpr QSizeF kPanelSize(260, 198);
constexpr QSizeF kPictureSize(70, 46);
constexpr QSizeF kButtonSize(130, 44);
constexpr double kLiveDeleteAlertViewFontSize = 16;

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
    setBackgroundColor(BLColors::dim(kLiveDeleteAlertViewDimAlpha));
    platform::addSubview(view, this);
    platform::setFrame(this, platform::mainScreenBounds());

    auto* panel = new platform::View;
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(2);
    platform::addSubview(this, panel);
    platform::Constraints::make(panel).center().size(kPanelSize);

    auto* picture = new platform::ImageView(platform::Image::named(m_imageName));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    platform::addSubview(panel, picture);
    platform::Constraints::make(picture).centerX().bottom(platform::topOf(panel), 5).size(kPictureSize);

    auto* text = BLLabel::labelWithText(m_alertText, kLiveDeleteAlertViewFontSize, BLColor::colorWithHexString(QStringLiteral("#000000")));
    text->setNumberOfLines(0);
    text->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(panel, text);
    platform::Constraints::make(text).top(platform::bottomOf(picture), 10).left(16).right(-16);

    const QColor buttonColor = BLColor::colorWithHexString(QStringLiteral("#FCFCFC"));
    const QColor lineColor = BLColor::colorWithHexString(QStringLiteral("#ECEDEF"));
    auto makeButton = [&](const char* title, const char* name) {
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(name));
        button->setTitle(BLLocalizedString(QString::fromUtf8(title)));
        button->setTitleColor(Qt::black);
        button->setTitleFont(BLFont::fontOfSize(kLiveDeleteAlertViewFontSize));
        button->setBackgroundColor(buttonColor);
        platform::addSubview(panel, button);
        return button;
    };
    auto* ok = makeButton("确认", "deleteAlertOkButton");
    auto* cancel = makeButton("取消", "deleteAlertCancelButton");
    platform::Constraints::make(ok).left(0).bottom(0).size(kButtonSize);
    platform::Constraints::make(cancel).right(0).bottom(0).size(kButtonSize);

    auto* topLine = new platform::View;
    topLine->setBackgroundColor(lineColor);
    platform::addSubview(panel, topLine);
    platform::Constraints::make(topLine).left(0).right(0).height(1).bottom(-kButtonSize.height());
    auto* middleLine = new platform::View;
    middleLine->setBackgroundColor(lineColor);
    platform::addSubview(panel, middleLine);
    platform::Constraints::make(middleLine).centerX().width(1).bottom(0).height(kButtonSize.height());

    QPointer<BLLiveDeleteAlertView> self(this);
    BLControl::addActionHandler(ok, [self](platform::Control*) {
        if (!self)
            return;
        if (auto block = self->m_block)
            block();
        platform::removeFromSuperview(self);
    });
    BLControl::addActionHandler(cancel, [self](platform::Control*) {
        if (self)
            platform::removeFromSuperview(self);
    });
}

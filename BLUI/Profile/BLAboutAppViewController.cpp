/*
 * Lays out the about page in code when the view loads. The logo sits at the top, and the app info,
 * slogan and footer labels are stacked below it with constraints, each centred horizontally. The
 * logo takes touches, and a tap recognizer on it that needs several taps presents the log viewer.
 */
#include "BLUI/Profile/BLAboutAppViewController.h"

#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLLogViewController.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {


// Shared by the three text labels: a label of the given size and colour with centred text and an
// object name to find it by.
platform::Label* centredLabel(const char* name, const QString& text, double size, const QColor& color)
{
    auto* label = BLLabel::labelWithText(text, size, color);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

void BLAboutAppViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLAboutAppViewController"));
    initView();
}

void BLAboutAppViewController::initView()
{
    addNavigation();
    setTitle(BLFormatText::localized(kTitle));

    auto* logo = new platform::ImageView(platform::Image::named(QStringLiteral("icon_settings_about")));
    logo->setObjectName(QStringLiteral("logoImageView"));
    // The logo must take touches, or the tap recognizer attached in addTestGusture would never
    // fire.
    platform::setUserInteractionEnabled(logo, true);
    platform::addSubview(view(), logo);
    platform::Constraints::make(logo).centerX().top(124);
    addTestGusture(logo);
    m_logoImageView = logo;

    // Fills the format's two placeholders in order with the display name and then the short
    // version, and localizes the result.
    const QString info = BLFormatText::filled(QString::fromUtf8(kInfoFormat), {BLHttpSettings::bundleDisplayName(),
                                                                                 BLHttpSettings::bundleShortVersion()});
    auto* infoLabel = centredLabel("appInfoLabel", BLLocalizedString(info), 16, BLColors::kTheme);
    platform::addSubview(view(), infoLabel);
    platform::Constraints::make(infoLabel).centerX().top(platform::bottomOf(logo), 16);
    m_appInfoLabel = infoLabel;

    auto* slogan = centredLabel("appSloganLabel", BLFormatText::localized(kSlogan), 16, BLColors::kText);
    platform::addSubview(view(), slogan);
    platform::Constraints::make(slogan).centerX().top(platform::bottomOf(infoLabel), 80);
    m_appSloganLabel = slogan;

    auto* footer = centredLabel("footerLabel", BLFormatText::localized(kFooter), 13, BLColors::kTextSecondary);
    platform::addSubview(view(), footer);
    // Pinned from the top rather than the bottom: screen height less 40 less 16, so on a 667-point
    // screen its top sits at 611.
    platform::Constraints::make(footer).centerX().top(platform::mainScreenBounds().height() - 40 - 16);
    m_footerLabel = footer;
}

void BLAboutAppViewController::addTestGusture(QWidget* target)
{
    // The handler is called on the recognizer's state changes; only Ended, once the required taps
    // land, opens the viewer.
    auto* taps = new platform::TapGestureRecognizer([this](platform::GestureRecognizer* recognizer) {
        if (recognizer->state() == platform::GestureRecognizer::State::Ended)
            showLogView();
    });
    // kLogTaps is 5, so five taps in a row on the logo are needed.
    taps->setNumberOfTapsRequired(kLogTaps);
    platform::addGestureRecognizer(target, taps);
}

void BLAboutAppViewController::showLogView()
{
    // A new viewer is created and presented animated on each completed set of taps.
    presentViewController(new BLLogViewController, true);
}

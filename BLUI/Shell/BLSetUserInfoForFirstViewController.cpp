/*
 * Runs the first-time profile page: a nickname field, an optional avatar from the image picker,
 * and an enter button. The button stays disabled until the nickname has more than spaces. The
 * enter button saves the user through BLMeService with a progress indicator. On success it
 * restores the application's root controller and tells BLWaitingTarget the covering page is done.
 * On screens whose height keyboardAvatarTop knows, the keyboard's show and hide events move the
 * avatar up and back down, with an animation. m_isSaving ties the save to the page so a second tap
 * does nothing and a leaving page hides the indicator.
 */
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"

#include "BLBusiness/Services/BLMeService.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/UIViewController+ImagePicker.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLWaitingTarget.h"
#include "BLUI/Common/BLRoundedImage.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <QTextBoundaryFinder>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double uploadFontSize = 12;
    double uploadLabelBottom = 17;
    double fieldGap = 38;
    double sideInset = 30;
    double fontSize = 16;
    double lineGap = 13;
    double lineHeight = 0.5;
    double buttonGap = 14;
    double buttonHeight = 44;
    double disabledTitleAlpha = 0.6;
    double keyboardAnimation = 0.5;
    const char* uploadImage = "icon_login_upload_n";
    const char* uploadPressedImage = "icon_login_upload_p";
} kSetUserInfoStyle;

} // namespace

BLSetUserInfoForFirstViewController::BLSetUserInfoForFirstViewController() = default;
BLSetUserInfoForFirstViewController::~BLSetUserInfoForFirstViewController() = default;

// textFieldDidChange shortens over-long nicknames through this forward to the shared string
// helper.
QString BLSetUserInfoForFirstViewController::cutAtCharacterBoundary(const QString& text, int length)
{
    return BLString::cutAtCharacterBoundary(text, length);
}

// A 480-high screen kind gives 0 and a 568 kind gives 80. Both are engaged optionals, so 0 still
// counts as true in viewWillAppear. Any other height gives no value, so the keyboard is not
// observed and the avatar does not move.
std::optional<double> BLSetUserInfoForFirstViewController::keyboardAvatarTop(double screenHeight)
{
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H480)
        return 0;
    if (BLScreenSize::kindOf(screenHeight) == BLScreenSize::Kind::H568)
        return 80;
    return std::nullopt;
}

void BLSetUserInfoForFirstViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    platform::setBackgroundColor(view(), Qt::white);
    // Parented to the page, so the service goes with it.
    m_service = new BLMeService(this);
    // Starts from an empty user; the name and the avatar data are filled in as the user sets them.
    m_user = BLUser();
    setStatusBarStyle(StatusBarStyle::Default);
    // Views are built before the navigation bar is added.
    setupViews();
    setupNavigationBar();
}

void BLSetUserInfoForFirstViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // Only the screen kinds that move the avatar watch the keyboard. stop runs on every
    // disappearance regardless.
    if (keyboardAvatarTop(platform::mainScreenBounds().height()))
        m_keyboardObserver.start(
            this, [this] { keyboardWillShown(); }, [this] { keyboardWillBeHidden(); });
}

void BLSetUserInfoForFirstViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    m_keyboardObserver.stop();
    // A save still running when the page goes would answer nobody: its
    // indicator must not stay behind.
    if (m_isSaving)
        BLToast::hideProgress();
}

// ---- Views -----------------------------------------------------------------

void BLSetUserInfoForFirstViewController::setupViews()
{
    // Order matters: the name field anchors to the avatar button's bottom, the line to the field,
    // and the enter button to the line.
    setupAvatarButton();
    setupNameField();
    auto* line = new platform::View;
    line->setObjectName(QStringLiteral("nameLine"));
    line->setBackgroundColor(BLColors::kPressedBackground);
    platform::addSubview(view(), line);
    platform::Constraints::make(line)
        .top(platform::bottomOf(m_nameField), kSetUserInfoStyle.lineGap)
        .left(platform::leftOf(m_nameField), 0)
        .right(platform::rightOf(m_nameField), 0)
        .height(kSetUserInfoStyle.lineHeight);
    setupEnterButton(line);
}

void BLSetUserInfoForFirstViewController::setupAvatarButton()
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("avatarButton"));
    button->setFocusPolicy(Qt::NoFocus);
    BLButton::setBackgroundImageNormalNameHighlightedName(button, QString::fromLatin1(kSetUserInfoStyle.uploadImage),
                                                          QString::fromLatin1(kSetUserInfoStyle.uploadPressedImage));
    platform::addSubview(view(), button);
    m_avatarButton = button;
    // The first placement uses the resting top. The keyboard handlers move it later through the
    // same method.
    moveAvatarTop(kAvatarTop);

    auto* label = BLLabel::labelWithText(BLLocalizedString(kUploadTitle), kSetUserInfoStyle.uploadFontSize,
                                         BLColors::kLine);
    label->setObjectName(QStringLiteral("uploadLabel"));
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(button, label);
    // The label sits inside the button, centred, 17 points above its bottom. didPickAvatar clears
    // its text once an avatar is chosen.
    platform::Constraints::make(label).centerX(0).bottom(-kSetUserInfoStyle.uploadLabelBottom);
    m_uploadLabel = label;

    QPointer<BLSetUserInfoForFirstViewController> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->avatarButtonDidClicked();
    });
}

void BLSetUserInfoForFirstViewController::moveAvatarTop(double top)
{
    // Sets the centring, top offset and square size together, so each move restates all of them.
    // The keyboard handlers then animate the layout to the new top.
    if (m_avatarButton)
        platform::Constraints::make(m_avatarButton).centerX(0).top(top).size(kAvatarSize, kAvatarSize);
}

void BLSetUserInfoForFirstViewController::setupNameField()
{
    auto* field = new platform::TextField;
    field->setObjectName(QStringLiteral("nameField"));
    field->setFont(BLFont::fontOfSize(kSetUserInfoStyle.fontSize));
    field->setTextColor(BLColors::kTextStrong);
    field->setTintColor(BLColors::kTheme);
    field->setKeyboardType(platform::TextField::KeyboardType::Default);
    // Focus comes from a touch, never from the window's activation.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setTextAlignment(Qt::AlignHCenter);
    field->setPlaceholder(BLLocalizedString(kNamePlaceholder));
    field->setPlaceholderColor(BLColors::kLine);
    platform::addSubview(view(), field);
    // The field spans the width minus 30 points each side. The line and the enter button copy its
    // left and right edges.
    platform::Constraints::make(field)
        .top(platform::bottomOf(m_avatarButton), kSetUserInfoStyle.fieldGap)
        .left(kSetUserInfoStyle.sideInset)
        .right(-kSetUserInfoStyle.sideInset);
    connect(field, &platform::TextField::editingChanged, this, [this] { textFieldDidChange(); });
    m_nameField = field;
}

void BLSetUserInfoForFirstViewController::setupEnterButton(QWidget* line)
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("enterButton"));
    button->setFocusPolicy(Qt::NoFocus);
    // The localized format is filled with the app's display name.
    button->setTitle(BLFormatText::filled(BLFormatText::localized(kEnterFormat), {BLHttpSettings::bundleDisplayName()}));
    button->setTitleFont(BLFont::fontOfSize(kSetUserInfoStyle.fontSize));
    button->setTitleColor(Qt::white, platform::Button::Normal);
    QColor dimmed(Qt::white);
    dimmed.setAlphaF(kSetUserInfoStyle.disabledTitleAlpha);
    button->setTitleColor(dimmed, platform::Button::Disabled);
    // Screen width minus 2 * 30, the same width the line and the button get from the field's
    // 30-point insets.
    const QSizeF size(platform::mainScreenBounds().width() - 2 * kSetUserInfoStyle.sideInset,
                      kSetUserInfoStyle.buttonHeight);
    button->setBackgroundImage(
        platform::Image(BLRoundedImage::imageWithColor(BLColors::kTheme, size, kSetUserInfoStyle.buttonHeight / 2)),
        platform::Button::Normal);
    button->setBackgroundImage(
        platform::Image(BLRoundedImage::imageWithColor(BLColors::kLine, size, kSetUserInfoStyle.buttonHeight / 2)),
        platform::Button::Disabled);
    button->setEnabled(false);
    platform::addSubview(view(), button);
    platform::Constraints::make(button)
        .top(platform::bottomOf(line), kSetUserInfoStyle.buttonGap)
        .left(platform::leftOf(line), 0)
        .right(platform::rightOf(line), 0)
        .height(kSetUserInfoStyle.buttonHeight);
    QPointer<BLSetUserInfoForFirstViewController> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->enterButtonDidClicked();
    });
    m_enterButton = button;
}

void BLSetUserInfoForFirstViewController::setupNavigationBar()
{
    // The back button is hidden, since this page is not meant to be left backwards.
    setLeftBackButtonHidden(true);
    addNavigation();
    setTitle(BLLocalizedString(kTitle));
}

// ---- Nickname --------------------------------------------------------------

void BLSetUserInfoForFirstViewController::textFieldDidChange()
{
    if (!m_nameField || !m_enterButton)
        return;
    // An input method still composing owns the text until it commits.
    if (!m_nameField->hasMarkedText() && m_nameField->text().size() > kMaxNameLength)
        m_nameField->setText(cutAtCharacterBoundary(m_nameField->text(), kMaxNameLength));
    const QString name = m_nameField->text();
    // Spaces alone are no nickname.
    if (BLString::trimStringReturnEmptyStringIfNil(name).isEmpty())
        m_enterButton->setEnabled(false);
    else if (name.size() <= kMaxNameLength)
        m_enterButton->setEnabled(true);
}

void BLSetUserInfoForFirstViewController::enterButtonDidClicked()
{
    // m_isSaving makes a second tap during a save do nothing.
    if (!m_nameField || !m_service || m_isSaving)
        return;
    // The trimmed name is what gets saved, not the raw text.
    const QString name = BLString::trimStringReturnEmptyStringIfNil(m_nameField->text());
    if (name.isEmpty())
        return;
    m_nameField->resignFirstResponder();
    m_user.setName(name);
    m_isSaving = true;
    BLToast::showProgress(BLLocalizedString(kSavingProgress));
    // Kept: the session store takes the answer also after the page went.
    QPointer<BLSetUserInfoForFirstViewController> self(this);
    keepAlive(m_service.data())->updateUserInfo(m_user, [self](const BLAnswer<BLUser>& answer) {
        // The indicator is hidden even when the page is gone; viewWillDisappear has already hidden
        // it in that case.
        BLToast::hideProgress();
        if (!self)
            return;
        // Cleared only on an answer to a live page, so a failure allows another tap.
        self->m_isSaving = false;
        if (!answer.succeeded()) {
            // On failure the page stays and shows the answer's message.
            BLToast::showToast(answer.message);
            return;
        }
        // The root is restored before the toast, so the toast shows over the new root.
        self->openDiscoveryViewController();
        BLToast::showToast(BLLocalizedString(kSavedToast));
    });
}

// ---- Avatar ----------------------------------------------------------------

void BLSetUserInfoForFirstViewController::avatarButtonDidClicked()
{
    QPointer<BLSetUserInfoForFirstViewController> self(this);
    platform::ViewController* presenter = navigationController();
    // Presents from the navigation stack when there is one, else from the page itself, with
    // editing allowed. The picked image comes back through the guarded pointer.
    BLImagePicker::showImagePickerActionSheetWithAllowsEditing(presenter ? presenter : this, true,
                                                               [self](const QImage& image) {
                                                                   if (self)
                                                                       self->didPickAvatar(image);
                                                               });
    if (m_nameField)
        m_nameField->resignFirstResponder();
}

void BLSetUserInfoForFirstViewController::didPickAvatar(const QImage& image)
{
    // A null image, such as a cancelled pick, changes nothing.
    if (image.isNull())
        return;
    // The JPEG bytes go into m_user and are sent with the next save.
    m_user.setAvatarData(BLImage::jpegData(image, kAvatarJpegQuality));
    if (m_uploadLabel)
        m_uploadLabel->setText(QString());
    if (m_avatarButton) {
        const platform::Image avatar(BLRoundedImage::circleImage(image, kAvatarSize));
        // Set for both the normal and the pressed state, so the avatar also shows while the button
        // is held.
        m_avatarButton->setImage(avatar, platform::Button::Normal);
        m_avatarButton->setImage(avatar, platform::Button::Highlighted);
    }
}

void BLSetUserInfoForFirstViewController::openDiscoveryViewController()
{
    // Without an application delegate, the root is not restored, but the waiting target is still
    // told.
    if (BLApplicationDelegate* app = BLApplicationDelegate::shared())
        app->restoreRootViewController();
    // The page never closes: its end is the new root. What the user asked
    // for while it covered the tabs opens there.
    BLWaitingTarget::coveringPageDone(this);
}

// ---- Keyboard --------------------------------------------------------------

void BLSetUserInfoForFirstViewController::keyboardWillShown()
{
    // The top is worked out again from the current screen height, so only the known screen kinds
    // move.
    if (const auto top = keyboardAvatarTop(platform::mainScreenBounds().height())) {
        moveAvatarTop(*top);
        platform::animate(kSetUserInfoStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
    }
}

void BLSetUserInfoForFirstViewController::keyboardWillBeHidden()
{
    // Every hide returns the avatar to the resting top, with the same 0.5-second layout animation.
    moveAvatarTop(kAvatarTop);
    platform::animate(kSetUserInfoStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
}

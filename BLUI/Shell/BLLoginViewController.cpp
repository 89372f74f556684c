/*
 * Builds the login screen and runs its two ways in. The screen holds the phone form with the
 * greeting on top, the block with the Weibo button below it, and the agreement link at the bottom,
 * all placed by the screen-height class. Both ways first log in to the server through
 * m_loginService and then reach loginSDKFromSina, which signs in to the real-time services and
 * comes back on the main thread in didSignIn. m_runningLogin lets one login run at a time from the
 * server request until didSignIn. m_isShowSinaLoginLoading and the return timers keep the progress
 * indicator in step with the round trip to the Weibo client. viewDidLoad must run first, since it
 * makes the service and the views that every callback uses.
 */
#include "BLUI/Shell/BLLoginViewController.h"

#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Common/BLWebViewController.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLKeyboardObserver.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "platform/Assets.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/NavigationController.h"
#include "realtime/BMSDKClient.h"

#include <spdlog/spdlog.h>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // Used only when the keyboard hides, to get back the form's resting distance on the short
    // screen, the only screen that observes the keyboard.
    double shortScreenHeight = 480;
    // With the keyboard up, the form's bottom sits 20 points below the vertical centre instead of
    // 40, so the form rises by 20 points.
    double keyboardFormBottom = 20;
    double keyboardAnimation = 0.5;
    double greetingOffset = 18;
    double otherLoginFontSize = 16;
    double otherLoginLineInset = 30;
    double otherLoginLineGap = 15;
    double weiboButtonGap = 28;
    double weiboButtonWidth = 44;
    double weiboButtonHeight = 65;
    double weiboFontSize = 12;
    double weiboImageSpace = 4;
    double agreementHeight = 17;
    double agreementFontSize = 12;
    double agreementLineWidth = 130;
    double hairline = 0.5;
    const char* greetingImage = "pic_login_hello";
    const char* weiboImage = "icon_login_weibo_n";
    const char* weiboPressedImage = "icon_login_weibo_p";
} kLoginStyle;

constexpr int kSignInSucceeded = 0;
constexpr int kSignInAlreadyOnline = 1003;

// Returns a bare coloured view with no size of its own. Each caller gives it its hairline height
// or width through constraints.
platform::View* addLine(QWidget* superview, const QColor& colour)
{
    auto* line = new platform::View;
    line->setBackgroundColor(colour);
    platform::addSubview(superview, line);
    return line;
}

} // namespace

BLLoginViewController::BLLoginViewController() = default;
BLLoginViewController::~BLLoginViewController() = default;

BLLoginViewController::Distances BLLoginViewController::distancesForScreenHeight(double height)
{
    // There are three classes. The H480 kind gets {40, 50, 14}, the H568 kind gets {20, 60, 34},
    // and any other height gets {0, 80, 34}, where the form's bottom sits on the vertical centre
    // itself.
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H480)
        return {40, 50, 14};
    if (BLScreenSize::kindOf(height) == BLScreenSize::Kind::H568)
        return {20, 60, 34};
    return {0, 80, 34};
}

bool BLLoginViewController::isShortScreen()
{
    return BLScreenSize::current() == BLScreenSize::Kind::H480;
}

void BLLoginViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    m_isTapWeibo = false;
    m_isShowSinaLoginLoading = false;
    // Made here, before the views and their callbacks exist, because sendCode and both logins call
    // the service without checking it.
    m_loginService = new BLLoginService(this);
    setStatusBarStyle(StatusBarStyle::Default);
    setupViews();
    // Each return to the foreground reaches becomeAtive, which acts only after a Weibo tap. The
    // weak pointer stops a notification that comes after the screen is gone.
    m_becomeActiveObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::Application::kDidBecomeActiveNotification),
        [self = QPointer<BLLoginViewController>(this)](const platform::Notification&) {
            if (self)
                self->becomeAtive();
        }));
}

void BLLoginViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // viewWillDisappear hides every indicator, so a screen that comes back while a Weibo round
    // trip is still marked as running shows the indicator again.
    if (m_isShowSinaLoginLoading)
        BLToast::showProgress(BLLocalizedString(kLoggingInProgress));
    // Only the short screen moves its form for the keyboard. The observer starts on each
    // appearance and stops on each disappearance, and start replaces the earlier tokens, so
    // repeated appearances do not pile up handlers.
    if (isShortScreen())
        m_keyboardObserver.start(
            this, [this] { keyboardWillShown(); }, [this] { keyboardWillBeHidden(); });
}

void BLLoginViewController::viewWillDisappear(bool animated)
{
    BLViewController::viewWillDisappear(animated);
    // The indicator goes with the screen, even one a running login still counts on. Only the Weibo
    // one is put back on return.
    BLToast::hideProgress();
    m_keyboardObserver.stop();
}

// ---- Views -----------------------------------------------------------------

void BLLoginViewController::setupViews()
{
    const Distances distances = distancesForScreenHeight(platform::mainScreenBounds().height());
    // The form is made and placed first, because the greeting sits on its top and the other-login
    // block hangs from its bottom and takes its width.
    setupPhoneLoginView();
    moveFormBottom(distances.formBottom);
    setupGreeting();
    setupOtherLoginView(distances);
    setupAgreement(distances);
}

void BLLoginViewController::setupPhoneLoginView()
{
    auto* form = new BLPhoneLoginView(0);
    form->setObjectName(QStringLiteral("phoneLoginView"));
    platform::addSubview(view(), form);
    m_phoneLoginView = form;
    QPointer<BLLoginViewController> self(this);
    // Both form callbacks hold the screen weakly, so a form event after the screen is gone does
    // nothing. The send-code callback's third argument is not used.
    form->setSendCodeCallBack([self](BLCodeButton* button, const QString& phone, const QString&) {
        if (self)
            self->sendCode(button, phone);
    });
    form->setLoginClickCallBack([self](platform::Button*, const QString& phone, const QString& code) {
        if (self)
            self->loginWithPhone(phone, code);
    });
}

void BLLoginViewController::moveFormBottom(double distance)
{
    // Called again on each keyboard change. It reapplies the form's constraints with a new bottom
    // offset: 40 at rest on the short screen, 20 with the keyboard up.
    if (!m_phoneLoginView)
        return;
    platform::Constraints::make(m_phoneLoginView)
        .left(0)
        .right(0)
        .height(BLPhoneLoginView::kContentHeight)
        .bottom(platform::centerYOf(view()), distance);
}

void BLLoginViewController::setupGreeting()
{
    auto* greeting = new platform::ImageView(platform::Image::named(QString::fromLatin1(kLoginStyle.greetingImage)));
    greeting->setObjectName(QStringLiteral("greetingImageView"));
    platform::addSubview(view(), greeting);
    // The greeting sits right on the form's top, with its left edge 18 points left of the
    // horizontal centre.
    platform::Constraints::make(greeting)
        .bottom(platform::topOf(m_phoneLoginView), 0)
        .left(platform::centerXOf(view()), -kLoginStyle.greetingOffset);
}

void BLLoginViewController::setupOtherLoginView(const Distances& distances)
{
    auto* block = new platform::View;
    block->setObjectName(QStringLiteral("otherLoginView"));
    platform::addSubview(view(), block);
    m_otherLoginView = block;

    auto* title = BLLabel::labelWithText(BLLocalizedString(kOtherLoginTitle), kLoginStyle.otherLoginFontSize,
                                         BLColors::kText);
    title->setObjectName(QStringLiteral("otherLoginLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(block, title);
    platform::Constraints::make(title).top(0).centerX(0);

    // The lines run from 30 points inside the screen's edges to 15 points
    // from the title.
    platform::View* leftLine = addLine(block, BLColors::kLine);
    platform::Constraints::make(leftLine)
        .left(kLoginStyle.otherLoginLineInset)
        .right(platform::leftOf(title), -kLoginStyle.otherLoginLineGap)
        .centerY(platform::centerYOf(title), 0)
        .height(kLoginStyle.hairline);
    platform::View* rightLine = addLine(block, BLColors::kLine);
    platform::Constraints::make(rightLine)
        .left(platform::rightOf(title), kLoginStyle.otherLoginLineGap)
        .right(-kLoginStyle.otherLoginLineInset)
        .centerY(platform::centerYOf(title), 0)
        .height(kLoginStyle.hairline);

    auto* weibo = new platform::Button;
    weibo->setObjectName(QStringLiteral("weiboButton"));
    weibo->setFocusPolicy(Qt::NoFocus);
    weibo->setTitle(BLLocalizedString(kWeiboTitle));
    weibo->setTitleFont(BLFont::fontOfSize(kLoginStyle.weiboFontSize));
    BLButton::setTitleNormalColorHighlightedColor(weibo, BLColors::kText, BLColors::kTextHint);
    BLButton::setImageNormalNameHighlightedName(weibo, QString::fromLatin1(kLoginStyle.weiboImage),
                                                QString::fromLatin1(kLoginStyle.weiboPressedImage));
    platform::addSubview(block, weibo);
    // Pinning the button's bottom to the block's bottom gives the block its height: the title's
    // height, plus the 28-point gap, plus 65 points.
    platform::Constraints::make(weibo)
        .top(platform::bottomOf(title), kLoginStyle.weiboButtonGap)
        .centerX(0)
        .size(kLoginStyle.weiboButtonWidth, kLoginStyle.weiboButtonHeight)
        .bottom(0);
    BLButton::layoutButtonWithImageStyle(weibo, 0, kLoginStyle.weiboImageSpace);
    QPointer<BLLoginViewController> self(this);
    connect(weibo, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->weiboLoginButtonDidClicked();
    });
    m_weiboButton = weibo;

    // The block takes the form's width and starts distances.otherLogin below it: 50 points on the
    // H480 kind, 60 on H568, and 80 elsewhere.
    platform::Constraints::make(block)
        .left(platform::leftOf(m_phoneLoginView), 0)
        .right(platform::rightOf(m_phoneLoginView), 0)
        .top(platform::bottomOf(m_phoneLoginView), distances.otherLogin);
}

void BLLoginViewController::setupAgreement(const Distances& distances)
{
    const QString prefix = BLLocalizedString(kAgreementPrefix);
    // The format is filled with the application's display name. Only this filled part is the link.
    const QString link = BLFormatText::filled(BLFormatText::localized(kAgreementFormat), {BLHttpSettings::bundleDisplayName()});
    auto* label = new platform::LinkLabel;
    label->setObjectName(QStringLiteral("agreementLabel"));
    label->setText(prefix + link);
    // The link range starts right after the prefix. For example, an 8-character prefix and a
    // 10-character link give the range {8, 10}.
    label->setLinkRange({int(prefix.size()), int(link.size())});
    label->setFont(BLFont::fontOfSize(kLoginStyle.agreementFontSize));
    label->setTextColor(BLColors::kTextSecondary);
    label->setLinkColor(BLColors::kTextSecondary);
    label->setHighlightColor(Qt::transparent);
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(view(), label);
    // The label sits distances.agreementBottom above the bottom edge: 14 points on the H480 kind
    // and 34 points otherwise.
    platform::Constraints::make(label)
        .centerX(0)
        .height(kLoginStyle.agreementHeight)
        .bottom(-distances.agreementBottom);
    QPointer<BLLoginViewController> self(this);
    connect(label, &platform::LinkLabel::linkTapped, this, [self] {
        if (self)
            self->openAgreement();
    });
    m_agreementLabel = label;

    // A separate hairline, 130 points wide, runs under the label and lines up with its right edge,
    // below the link at the text's end. Its width is fixed and does not follow the text.
    platform::View* underline = addLine(view(), BLColors::kTextSecondary);
    underline->setObjectName(QStringLiteral("agreementLine"));
    platform::Constraints::make(underline)
        .right(platform::rightOf(label), 0)
        .top(platform::bottomOf(label), 0)
        .size(kLoginStyle.agreementLineWidth, kLoginStyle.hairline);
}

// ---- Keyboard --------------------------------------------------------------

void BLLoginViewController::keyboardWillShown()
{
    // The constraint changes first, and then the layout pass is animated over half a second, so
    // the form slides instead of jumping.
    moveFormBottom(kLoginStyle.keyboardFormBottom);
    platform::animate(kLoginStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
}

void BLLoginViewController::keyboardWillBeHidden()
{
    // The keyboard is observed only on the short screen, so that screen's resting distance is the
    // right one to go back to.
    moveFormBottom(distancesForScreenHeight(kLoginStyle.shortScreenHeight).formBottom);
    platform::animate(kLoginStyle.keyboardAnimation, [this] { platform::layoutIfNeeded(view()); });
}

// ---- Agreement -------------------------------------------------------------

void BLLoginViewController::openAgreement()
{
    auto* web = new BLWebViewController;
    // The agreement is a page bundled with the application, opened by its local path.
    web->setUrlString(platform::Assets::pathForFile(QString::fromLatin1(kAgreementPage)));
    // With no navigation stack the page is deleted, because nothing else would own it.
    if (platform::NavigationController* navigation = navigationController())
        navigation->pushViewController(web, true);
    else
        delete web;
}

// ---- Phone login -----------------------------------------------------------

void BLLoginViewController::sendCode(BLCodeButton* codeButton, const QString& phone)
{
    // An invalid number stops here, before the button is touched or the service is called.
    if (!BLString::isValidateMobileNumber(phone)) {
        BLToast::showToast(BLLocalizedString(kBadPhoneToast));
        return;
    }
    QPointer<BLCodeButton> button(codeButton);
    // The button is disabled for the wait, both as a control and for touches. Its countdown shows
    // each remaining second in the resend text, and when it ends the button turns itself back on
    // and shows the send title again.
    if (button) {
        button->setEnabled(false);
        platform::setUserInteractionEnabled(button, false);
        button->didChange([](BLCodeButton*, qint64 seconds) { return BLFormatText::filled(BLFormatText::localized(kResendFormat), {QString::number(seconds)}); });
        button->didFinished([](BLCodeButton* finished, qint64) {
            platform::setUserInteractionEnabled(finished, true);
            finished->setEnabled(true);
            return BLLocalizedString(BLPhoneLoginView::kSendCodeTitle);
        });
    }
    BLToast::showProgress(BLLocalizedString(kSendingCodeProgress));
    // The button is held weakly, so the answer may come after it is gone. The 60-second countdown
    // starts only on success. On failure the button is enabled again at once and the server's
    // message is shown.
    m_loginService->fetchSMSAuthCodeWithPhone(phone, [button](const BLAnswer<>& answer) {
        BLToast::hideProgress();
        if (answer.succeeded()) {
            BLToast::showToast(BLLocalizedString(kCodeSentToast));
            if (button)
                button->startWithSecond(kCodeCountDownSeconds);
            return;
        }
        if (button) {
            button->setEnabled(true);
            platform::setUserInteractionEnabled(button, true);
        }
        BLToast::showToast(answer.message);
    });
}

void BLLoginViewController::loginWithPhone(const QString& phone, const QString& code)
{
    // The code must be all digits and exactly BLPhoneLoginView::kCodeLength characters long. A bad
    // phone number or a bad code gets the same toast.
    if (!BLString::isValidateMobileNumber(phone) || !BLString::isNSStringPureNumber(code)
        || code.size() != BLPhoneLoginView::kCodeLength) {
        BLToast::showToast(BLLocalizedString(kBadInputToast));
        return;
    }
    // A login of either kind already under way swallows the tap, so a double tap sends one
    // request.
    if (m_runningLogin != RunningLogin::None)
        return;
    m_runningLogin = RunningLogin::Phone;
    if (m_phoneLoginView)
        m_phoneLoginView->resignFirstResponderForPhoneLoginView();
    BLToast::showProgress(BLLocalizedString(kLoggingInProgress));
    m_loginService->loginWithPhone(phone, code, [this](const BLAnswer<BLUser>& answer) {
        // A success without a user counts as a failure. On success the guard stays set, because
        // the real-time sign-in still has to run.
        if (answer.succeeded() && answer.value) {
            loginSDKFromSina(false, *answer.value);
            return;
        }
        m_runningLogin = RunningLogin::None;
        BLToast::hideProgress();
        BLToast::showToast(answer.message);
    });
}

// ---- Weibo -----------------------------------------------------------------

void BLLoginViewController::weiboLoginButtonDidClicked()
{
    if (m_runningLogin != RunningLogin::None)
        return;
    // m_isTapWeibo is not cleared after this. From the first tap on, every return to the
    // foreground arms a hide timer.
    m_isTapWeibo = true;
    m_isShowSinaLoginLoading = true;
    BLToast::showProgress(BLLocalizedString(kLoggingInProgress));
    QPointer<BLLoginViewController> self(this);
    BLSocialManager::sharedInstance().socialLoginForWeiboAuthWithCompleted(
        [self](std::optional<BLSocialUser> user, const BLSocialResult& result) {
            if (!self)
                return;
            if (self->m_runningLogin != RunningLogin::None) {
                // Another login runs (the phone way, or an earlier Weibo
                // answer's): it keeps its indicator and its guard, and this
                // answer is dropped. Against a phone login, the Weibo
                // attempt is over.
                spdlog::info("【微博登录】 a Weibo answer came while another login runs and is dropped");
                if (self->m_runningLogin == RunningLogin::Phone)
                    self->m_isShowSinaLoginLoading = false;
                return;
            }
            // A refused authorisation, or one without a user, ends the attempt with the
            // authorisation-failure toast and leaves both ways open.
            if (!result.isSucceeded() || !user) {
                self->endWeiboLoading(kWeiboAuthFailedToast);
                return;
            }
            // The account by its id only: the access token is a secret.
            spdlog::info("【微博登录】 weiboUser = uid {} provider {}", user->uid.toStdString(),
                         user->provider.toStdString());
            self->weiboAuthorised(user->accessToken);
        });
}

void BLLoginViewController::weiboAuthorised(const QString& accessToken)
{
    // The authorisation may still be waited for without blocking the phone
    // path; from here on a login runs.
    if (accessToken.isEmpty()) {
        endWeiboLoading(kWeiboLoginFailedToast);
        return;
    }
    // The guard is set only here, so the phone way stays usable while the Weibo client is open.
    // The server's answer leads either to the same real-time sign-in as the phone path or to the
    // Weibo failure toast.
    m_runningLogin = RunningLogin::Weibo;
    m_loginService->loginWithThirdUser(accessToken, [this](const BLAnswer<BLUser>& answer) {
        if (answer.succeeded() && answer.value) {
            loginSDKFromSina(true, *answer.value);
            return;
        }
        // The server's own words are not shown for a Weibo account.
        endWeiboLoading(kWeiboLoginFailedToast);
    });
}

void BLLoginViewController::endWeiboLoading(const char* toast)
{
    // The guard, the Weibo flag and the indicator are cleared together, so the next tap on either
    // way is accepted.
    m_runningLogin = RunningLogin::None;
    m_isShowSinaLoginLoading = false;
    BLToast::hideProgress();
    BLToast::showToast(BLLocalizedString(toast));
}

void BLLoginViewController::becomeAtive()
{
    if (!m_isTapWeibo)
        return;
    // An authorisation abandoned in the Weibo client must not leave the
    // indicator up. Each return gets its own hide, and the tasks go with the
    // screen.
    m_weiboReturnTasks.remove_if([](const platform::ScheduledTask& task) { return !task.isPending(); });
    QPointer<BLLoginViewController> self(this);
    m_weiboReturnTasks.emplace_back().schedule(kWeiboReturnTimeout, [self] {
        if (self)
            self->hideWeiboLoadingAfterReturn();
    });
}

void BLLoginViewController::hideWeiboLoadingAfterReturn()
{
    // Under a running Weibo login the indicator is hidden as well, even though that login goes on.
    // The flag also drops, so a screen that reappears does not bring the indicator back.
    m_isShowSinaLoginLoading = false;
    // A phone login's indicator is its own; it goes with that login's answer.
    if (m_runningLogin != RunningLogin::Phone)
        BLToast::hideProgress();
}

// ---- Real-time sign-in -----------------------------------------------------

void BLLoginViewController::loginSDKFromSina(bool fromSina, const BLUser& user)
{
    // Set again from fromSina, so the guard covers the real-time sign-in whichever path called.
    m_runningLogin = fromSina ? RunningLogin::Weibo : RunningLogin::Phone;
    const QString uid = QString::number(user.uid());
    QPointer<BLLoginViewController> self(this);
    // The result may come on a thread of the real-time services.
    BMSDKClient::sharedClient().loginWithUid(uid, user.tencentSDKSign(), [self, fromSina, user](int code) {
        // The user is captured by value in both lambdas, so didSignIn still has it after the
        // server's answer is gone. A screen destroyed in the meantime drops the result.
        platform::dispatch::mainAsync([self, fromSina, user, code] {
            if (self)
                self->didSignIn(fromSina, user, code);
        });
    });
}

void BLLoginViewController::didSignIn(bool fromSina, const BLUser& user, int code)
{
    // Every sign-in result first clears the guard, the Weibo flag and the indicator, so after a
    // refusal the screen is ready for another try.
    m_runningLogin = RunningLogin::None;
    m_isShowSinaLoginLoading = false;
    BLToast::hideProgress();
    if (code == kSignInSucceeded || code == kSignInAlreadyOnline) {
        BLToast::showToast(BLLocalizedString(kLoginSucceededToast));
        // Observers (the signed-in set-up among them) run before the screen
        // leaves.
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kBLLoginSuccessedNotificationKey));
        // Weibo users, and phone users who have a name, go straight to the tab bar. A phone user
        // without a name gets the first-login profile page pushed on the login stack. Without a
        // stack, the screen stays where it is.
        if (fromSina || !user.name().isEmpty()) {
            openDiscoveryViewController();
        } else if (platform::NavigationController* navigation = navigationController()) {
            navigation->pushViewController(new BLSetUserInfoForFirstViewController, true);
        }
    } else {
        BLToast::showToast(BLLocalizedString(kLoginFailedToast));
    }
    spdlog::info("【liveSDk】liveSDK登录 {}  状态码 = {}", code == kSignInSucceeded ? "成功" : "失败", code);
}

void BLLoginViewController::openDiscoveryViewController()
{
    // Leaving the login stack is left to the application delegate, which restores the root view
    // controller. Without a delegate nothing happens.
    if (BLApplicationDelegate* app = BLApplicationDelegate::shared())
        app->restoreRootViewController();
}

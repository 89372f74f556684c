#pragma once
// The root of the login stack: a phone number with its SMS code, or a
// Weibo account, then the sign-in to the real-time services. Only when that
// sign-in succeeds (0, and 1003: already signed in) is the login announced
// and the screen left, for the tab bar or, for a phone user without a
// nickname, for the first-login profile page. A refused sign-in leaves the
// stored token and user in place, so the user may simply try again.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLKeyboardObserver.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTask.h"
#include "platform/ui/Button.h"
#include "platform/ui/LinkLabel.h"

#include <QPointer>

#include <chrono>
#include <list>

class BLLoginService;

class BLLoginViewController : public BLViewController {
    Q_OBJECT
public:
    // Posted on the main thread once a login is complete, before the screen
    // leaves.
    static constexpr const char* kBLLoginSuccessedNotificationKey = "kBLLoginSuccessedNotificationKey";
    // The Weibo client may never hand back: the indicator goes this long
    // after the application becomes active again.
    static constexpr std::chrono::milliseconds kWeiboReturnTimeout{11000};

    static constexpr const char* kBadPhoneToast = "手机号码格式错误";
    static constexpr const char* kSendingCodeProgress = "验证码发送ing，咻咻咻";
    static constexpr const char* kCodeSentToast = "验证码已到达，快取货";
    static constexpr const char* kResendFormat = "重新发送%@";
    static constexpr const char* kBadInputToast = "手机号或者验证码格式错误";
    static constexpr const char* kLoggingInProgress = "登录中...";
    static constexpr const char* kLoginSucceededToast = "登录成功，赞！";
    static constexpr const char* kLoginFailedToast = "登录失败";
    static constexpr const char* kWeiboAuthFailedToast = "微博授权失败";
    static constexpr const char* kWeiboLoginFailedToast = "微博授权登录失败";
    static constexpr const char* kOtherLoginTitle = "其他登录方式，请选择";
    static constexpr const char* kWeiboTitle = "微博";
    static constexpr const char* kAgreementPrefix = "登录即代表你同意";
    static constexpr const char* kAgreementFormat = "%@服务和隐私协议";
    static constexpr const char* kAgreementPage = "protocol_config.html";
    static constexpr int kCodeCountDownSeconds = 60;

    BLLoginViewController();
    ~BLLoginViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void weiboLoginButtonDidClicked();
    // The sign-in to the real-time services with the user the server
    // answered, and what follows it.
    void loginSDKFromSina(bool fromSina, const BLUser& user);
    void openDiscoveryViewController();
    void becomeAtive();
    void keyboardWillShown();
    void keyboardWillBeHidden();
    void openAgreement();

    // The form's callbacks.
    void sendCode(BLCodeButton* codeButton, const QString& phone);
    void loginWithPhone(const QString& phone, const QString& code);

    bool isTapWeibo() const { return m_isTapWeibo; }
    bool isShowSinaLoginLoading() const { return m_isShowSinaLoginLoading; }
    BLPhoneLoginView* phoneLoginView() const { return m_phoneLoginView; }
    platform::LinkLabel* agreementLabel() const { return m_agreementLabel; }
    QWidget* otherLoginView() const { return m_otherLoginView; }
    platform::Button* weiboButton() const { return m_weiboButton; }

    // Form bottom below the screen's vertical centre, other-login block
    // below the form, agreement line above the bottom, by screen height.
    struct Distances {
        double formBottom = 0;
        double otherLogin = 0;
        double agreementBottom = 0;
    };
    static Distances distancesForScreenHeight(double height);

private:
    void setupViews();
    void setupPhoneLoginView();
    void setupGreeting();
    void setupOtherLoginView(const Distances& distances);
    void setupAgreement(const Distances& distances);
    void moveFormBottom(double distance);
    void didSignIn(bool fromSina, const BLUser& user, int code);
    void weiboAuthorised(const QString& accessToken);
    void endWeiboLoading(const char* toast);
    void hideWeiboLoadingAfterReturn();
    static bool isShortScreen();

    // The login on its way (server login, then the real-time sign-in);
    // while one runs, taps on either way in wait.
    enum class RunningLogin { None, Phone, Weibo };

    bool m_isTapWeibo = false;
    bool m_isShowSinaLoginLoading = false;
    RunningLogin m_runningLogin = RunningLogin::None;
    QPointer<BLPhoneLoginView> m_phoneLoginView;
    QPointer<BLLoginService> m_loginService;
    QPointer<platform::LinkLabel> m_agreementLabel;
    QPointer<QWidget> m_otherLoginView;
    QPointer<platform::Button> m_weiboButton;
    platform::ObserverToken m_becomeActiveObserver;
    BLKeyboardObserver m_keyboardObserver;
    // One hide for each return to the application, each on its own clock.
    std::list<platform::ScheduledTask> m_weiboReturnTasks;
};

// The login screen: asking for a code, the phone login, the sign-in to the
// real-time services and what follows it, layout and the agreement page.
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Common/BLWebViewController.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

#include "BLUI/login/LoginTestSupport.h"
#include "support/ScreenGrab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace logintest;
using bltest::CannedReply;
using bltest::RecordedRequest;
using sdk::im::FakeIMClient;

namespace {

// Eleven digits, which the phone check accepts. The code's four digits are the length the code
// check accepts: three- and five-digit codes are refused.
const QString kPhone = QStringLiteral("13800138000");
const QString kCode = QStringLiteral("4821");

class LoginScreen : public ScreenTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so server, hud and app exist before the screen is built and
        // shown.
        ScreenTest::SetUp();
        screen = new BLLoginViewController;
        show(screen);
    }
    BLPhoneLoginView* form() const { return screen->phoneLoginView(); }
    BLCodeButton* codeButton() const { return form()->sendCodeButton(); }
    platform::NavigationController* navigation() const { return screen->navigationController(); }

    // Each field is focused before text goes into it. The defaults give a pair that passes both
    // format checks.
    void typePhoneAndCode(const QString& phone = kPhone, const QString& code = kCode)
    {
        form()->phoneField()->becomeFirstResponder();
        form()->phoneField()->insertText(phone);
        form()->codeField()->becomeFirstResponder();
        form()->codeField()->insertText(code);
    }
    // Until the sign-in's answer, which comes from another thread, is handled.
    void waitForSignIn(int rootSwitches, const QString& toast)
    {
        // With rootSwitches 0 this waits for the toast alone. The settle afterwards lets any push
        // or root change that follows finish.
        bltest::waitUntil([&] { return app.restoreCount >= rootSwitches && hud.toasts.contains(toast); });
        settle();
    }

    // A QPointer becomes null if the screen is deleted, so the fixture never holds a dangling
    // screen.
    QPointer<BLLoginViewController> screen;
};

} // namespace

TEST_F(LoginScreen, ACodeIsAskedForOnlyForAMobileNumberAndCountsDownSixtySeconds)
{
    // Ten digits fail the mobile check: a toast shows and no request goes out.
    screen->sendCode(codeButton(), QStringLiteral("1380013800"));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("手机号码格式错误"));
    bltest::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    // Every request gets a success envelope with code 200 and a null body.
    server.setHandler([](const RecordedRequest&) { return CannedReply::envelope(200, QStringLiteral("ok"), "null"); });
    form()->phoneField()->becomeFirstResponder();
    form()->phoneField()->insertText(kPhone);
    tap(codeButton());
    // The button is disabled as soon as it is tapped, before the answer arrives.
    EXPECT_FALSE(codeButton()->isEnabled());
    EXPECT_EQ(hud.progressTexts.last(), QStringLiteral("验证码发送ing，咻咻咻"));
    waitForAnswers();
    ASSERT_EQ(requestsTo(QStringLiteral("/user/sendValidateCode")).size(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/user/sendValidateCode")).first().field(QStringLiteral("mobile")), kPhone);
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("验证码已到达，快取货"));

    // The title counts the seconds left. After 1 s it reads 59, after 60 s it reads 0, and at 61 s
    // the original title and the enabled state return.
    time.advance(1s);
    EXPECT_EQ(codeButton()->currentTitle(), QStringLiteral("重新发送59"));
    // Editing a field during the count-down must not re-enable the button, even though the phone
    // is valid.
    form()->codeField()->insertText(QStringLiteral("1"));
    EXPECT_FALSE(codeButton()->isEnabled()) << "a valid phone does not enable it during the count-down";
    time.advance(59s);
    EXPECT_EQ(codeButton()->currentTitle(), QStringLiteral("重新发送0"));
    time.advance(1s);
    EXPECT_EQ(codeButton()->currentTitle(), QStringLiteral("发送验证码"));
    EXPECT_TRUE(codeButton()->isEnabled());
    EXPECT_TRUE(platform::isUserInteractionEnabled(codeButton()));
}

TEST_F(LoginScreen, ARefusedCodeRequestGivesTheButtonBackWithTheAnswersMessage)
{
    // A non-200 envelope (1001) has its message shown as the toast. The button returns to its
    // first state with no count-down.
    server.setHandler(
        [](const RecordedRequest&) { return CannedReply::envelope(1001, QStringLiteral("发送太频繁"), "null"); });
    // The code is left empty: asking for a code needs only the phone.
    typePhoneAndCode(kPhone, QString());
    tap(codeButton());
    waitForAnswers();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("发送太频繁"));
    EXPECT_TRUE(codeButton()->isEnabled());
    EXPECT_TRUE(platform::isUserInteractionEnabled(codeButton()));
    EXPECT_EQ(codeButton()->currentTitle(), QStringLiteral("发送验证码"));
}

TEST_F(LoginScreen, MalformedPhoneOrCodeIsRefusedBeforeAnythingIsSent)
{
    const struct {
        const char* phone;
        const char* code;
    } cases[] = {{"1380013800", "4821"}, {"13800138000", "12a4"}, {"13800138000", "123"}, {"13800138000", "12345"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        hud.toasts.clear();
        screen->loginWithPhone(QString::fromUtf8(c.phone), QString::fromUtf8(c.code));
        EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("手机号或者验证码格式错误")});
        EXPECT_FALSE(hud.progressShown);
    }
    // Queued sends get a chance to go out before the test checks that none were made.
    bltest::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LoginScreen, ARefusedOrUnusableLoginShowsItsMessageAndSignsNobodyIn)
{
    const struct {
        const char* name;
        CannedReply reply;
        const char* toast;
    } cases[] = {
        {"refused", CannedReply::envelope(1003, QStringLiteral("验证码错误"), "null"), "验证码错误"},
        {"unusable", CannedReply::envelope(200, QStringLiteral("ok"), R"({"id": 0})"), "数据格式错误"},
    };
    // The typed phone and code stay in the form across both cases. "unusable" is a 200 answer
    // whose user id is 0, which is shown as a data format error.
    typePhoneAndCode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([reply = c.reply](const RecordedRequest&) { return reply; });
        // Taken before the tap, so the case passes only if no sign-in was started.
        const int signIns = signInCount();
        tap(form()->loginButton());
        waitForAnswers();
        EXPECT_EQ(hud.lastToast(), QString::fromUtf8(c.toast));
        EXPECT_FALSE(hud.progressShown);
        EXPECT_FALSE(BLUserInfo::isLogined());
        EXPECT_EQ(app.restoreCount, 0);
        EXPECT_EQ(app.loginNotifications, 0);
        EXPECT_EQ(signInCount(), signIns);
        // Only the login screen stays on the navigation stack.
        EXPECT_EQ(navigation()->viewControllers().size(), 1);
    }
}

TEST_F(LoginScreen, TheSignInResultDecidesWhereTheLoginGoes)
{
    // Code 0 signs in. 1003 (already online) counts as success but is logged with "失败", and 6208
    // fails. An empty nickname pushes the first-login page instead of switching the root.
    const struct {
        const char* name;
        int code;
        const char* nickname;
        const char* toast;
        int rootSwitches;
        bool firstLoginPage;
        const char* logWord;
    } cases[] = {
        {"signed in, nickname", 0, "晨间电台", "登录成功，赞！", 1, false, "成功"},
        {"signed in, no nickname", 0, "", "登录成功，赞！", 0, true, "成功"},
        {"already online, nickname", 1003, "晨间电台", "登录成功，赞！", 1, false, "失败"},
        {"already online, no nickname", 1003, "", "登录成功，赞！", 0, true, "失败"},
        {"refused", 6208, "晨间电台", "登录失败", 0, false, "失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh screen, and the counters are cleared by hand so that one case's
        // sign-in does not carry into the next.
        TearDown();
        SetUp();
        LogCapture log;
        hud.toasts.clear();
        app.restoreCount = 0;
        app.loginNotifications = 0;
        app.notifiedBeforeRootSwitch = false;
        server.setHandler([&](const RecordedRequest&) { return loginAnswer(31, QString::fromUtf8(c.nickname), "tok-31"); });
        // The fake's next Login fails with this case's code.
        if (c.code != 0)
            signInFake()->failNext(FakeIMClient::Op::Login, c.code);
        typePhoneAndCode();
        tap(form()->loginButton());
        waitForAnswers();
        waitForSignIn(c.rootSwitches, QString::fromUtf8(c.toast));

        EXPECT_EQ(hud.lastToast(), QString::fromUtf8(c.toast));
        EXPECT_FALSE(hud.progressShown);
        EXPECT_EQ(app.restoreCount, c.rootSwitches);
        // 0 and 1003 both count as success, and each sends exactly one login notification.
        const bool succeeded = c.code == 0 || c.code == 1003;
        EXPECT_EQ(app.loginNotifications, succeeded ? 1 : 0);
        if (c.rootSwitches) {
            // Whenever the root switches, the login notification went out before it.
            EXPECT_TRUE(app.notifiedBeforeRootSwitch);
        }
        EXPECT_EQ(navigation()->viewControllers().size(), c.firstLoginPage ? 2 : 1);
        if (c.firstLoginPage) {
            EXPECT_NE(qobject_cast<BLSetUserInfoForFirstViewController*>(navigation()->topViewController()), nullptr);
        }
        EXPECT_EQ(signInFake()->lastLoginParam().identifier, QStringLiteral("31"));
        EXPECT_EQ(signInFake()->lastLoginParam().userSig, QStringLiteral("sig-31"));
        // Token and user stay stored, also after a refused sign-in.
        EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("tok-31"));
        EXPECT_EQ(BLUserInfo::uid(), 31);
        // The log line carries the outcome word and the raw code, for example "失败" with 1003.
        EXPECT_TRUE(log.text().contains(QStringLiteral("【liveSDk】liveSDK登录 %1  状态码 = %2")
                                            .arg(QString::fromUtf8(c.logWord))
                                            .arg(c.code)));
        // The code, the token and the sig must never appear in the log.
        for (const QString& secret : {kCode, QStringLiteral("tok-31"), QStringLiteral("sig-31")})
            EXPECT_FALSE(log.text().contains(secret)) << secret.toStdString();
    }
}

TEST_F(LoginScreen, AfterARefusedSignInAnotherNumberLogsInWithItsOwnSession)
{
    // The first number's sign-in is refused with 6208. The second number must then store its own
    // token, uid and name, and sign in as 32.
    signInFake()->failNext(FakeIMClient::Op::Login, 6208);
    server.setHandler([](const RecordedRequest&) { return loginAnswer(31, QStringLiteral("甲"), "tok-31"); });
    typePhoneAndCode();
    tap(form()->loginButton());
    waitForAnswers();
    waitForSignIn(0, QStringLiteral("登录失败"));

    server.setHandler([](const RecordedRequest&) { return loginAnswer(32, QStringLiteral("乙"), "tok-32"); });
    hud.toasts.clear();
    // Both fields are emptied first, so only the second number and code are typed into them.
    form()->phoneField()->setText(QString());
    form()->codeField()->setText(QString());
    typePhoneAndCode(QStringLiteral("13900139000"), QStringLiteral("1111"));
    tap(form()->loginButton());
    waitForAnswers();
    waitForSignIn(1, QStringLiteral("登录成功，赞！"));
    EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("tok-32"));
    EXPECT_EQ(BLUserInfo::uid(), 32);
    EXPECT_EQ(BLUserInfo::userName(), QStringLiteral("乙"));
    EXPECT_EQ(signInFake()->lastLoginParam().identifier, QStringLiteral("32"));
}

TEST_F(LoginScreen, ASecondTapWhileALoginRunsStartsNothing)
{
    server.setHandler([](const RecordedRequest&) { return loginAnswer(31, QStringLiteral("晨间电台"), "tok-31"); });
    int logins = 0;
    const int signIns = signInCount();
    typePhoneAndCode();
    // Two clicks run back to back with no event processing between them. Only one login request,
    // one sign-in and one success toast may follow.
    form()->loginButton()->click();
    form()->loginButton()->click();
    waitForAnswers();
    waitForSignIn(1, QStringLiteral("登录成功，赞！"));
    settle();
    // Counts the requests whose path ends with the phone login path.
    for (const auto& request : server.requests())
        logins += request.path.endsWith(QStringLiteral("/user/cellPhoneLogin")) ? 1 : 0;
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(signInCount(), signIns + 1);
    EXPECT_EQ(app.restoreCount, 1);
    EXPECT_EQ(app.loginNotifications, 1);
    EXPECT_EQ(hud.toasts.count(QStringLiteral("登录成功，赞！")), 1);
}

TEST_F(LoginScreen, ASignInAnsweredAfterTheScreenWentDoesNothing)
{
    // The messaging fake answers on its own queue; the screen is gone
    // before the main queue hears of it.
    auto* gone = new BLLoginViewController;
    gone->view();
    BLUser user;
    user.setUid(31);
    user.setName(QStringLiteral("晨间电台"));
    user.setTencentSDKSign(QStringLiteral("sig-31"));
    // Starts the sign-in directly, then deletes the screen before the fake's answer reaches the
    // main queue.
    gone->loginSDKFromSina(false, user);
    delete gone;
    signInFake()->waitIdle();
    // The condition is never true, so this simply waits the full 200 ms for any late answer to
    // arrive.
    bltest::waitUntil([] { return false; }, 200ms);
    // The fake did sign in as 31, but no root switch, notification or toast followed.
    EXPECT_EQ(signInFake()->getLoginUser(), QStringLiteral("31"));
    EXPECT_EQ(app.restoreCount, 0);
    EXPECT_EQ(app.loginNotifications, 0);
    EXPECT_FALSE(hud.toasts.contains(QStringLiteral("登录成功，赞！")));
}

TEST_F(LoginScreen, APhoneLoginAnsweredAfterTheScreenWentReachesOnlyTheSessionStore)
{
    // The login service is the screen's child: it goes with the screen and
    // keeps its answer from it, so the screen's answer may use `this`.
    server.setHandler([](const RecordedRequest&) { return loginAnswer(31, QStringLiteral("晨间电台"), "tok-31"); });
    const int signIns = signInCount();
    auto* gone = new BLLoginViewController;
    gone->view();
    gone->loginWithPhone(kPhone, kCode);
    // The screen is deleted while its login request is pending. The request still reaches the
    // server and the uid is stored, but no sign-in starts and no toast shows.
    delete gone;
    waitForAnswers();
    bltest::waitUntil([] { return false; }, 200ms);

    EXPECT_EQ(requestsTo(QStringLiteral("/user/cellPhoneLogin")).size(), 1);
    EXPECT_EQ(BLUserInfo::uid(), 31);
    EXPECT_EQ(signInCount(), signIns);
    EXPECT_EQ(app.restoreCount, 0);
    EXPECT_TRUE(hud.toasts.isEmpty());
}

namespace {

class LoginLayout : public ScreenTest, public ::testing::WithParamInterface<QString> {};

} // namespace

TEST_P(LoginLayout, DistancesFollowTheScreenHeight)
{
    // Sets the logical screen from a parameter such as "320x480@2" for the length of the test.
    bltest::ScopedScreen logical(GetParam());
    auto* screen = new BLLoginViewController;
    show(screen);
    platform::layoutIfNeeded(screen->view());
    const QRectF bounds = platform::mainScreenBounds();
    // The expected gaps come from the screen's own function for this height, and the test checks
    // the laid-out frames against them.
    const auto expected = BLLoginViewController::distancesForScreenHeight(bounds.height());
    const QRectF form = platform::frame(screen->phoneLoginView());
    const QRectF other = platform::frame(screen->otherLoginView());
    const QRectF agreement = platform::frame(screen->agreementLabel());
    EXPECT_DOUBLE_EQ(form.bottom() - bounds.height() / 2, expected.formBottom);
    EXPECT_DOUBLE_EQ(form.width(), bounds.width());
    EXPECT_DOUBLE_EQ(form.height(), BLPhoneLoginView::kContentHeight);
    EXPECT_DOUBLE_EQ(other.top() - form.bottom(), expected.otherLogin);
    EXPECT_DOUBLE_EQ(bounds.height() - agreement.bottom(), expected.agreementBottom);
    EXPECT_DOUBLE_EQ(agreement.center().x(), bounds.width() / 2);
    EXPECT_EQ(screen->agreementLabel()->text(), QStringLiteral("登录即代表你同意%1服务和隐私协议")
                                                    .arg(BLHttpSettings::bundleDisplayName()));
    EXPECT_EQ(screen->weiboButton()->currentTitle(), QStringLiteral("微博"));
    EXPECT_EQ(screen->weiboButton()->imageName(platform::Button::Normal), QStringLiteral("icon_login_weibo_n"));
    EXPECT_EQ(platform::frame(screen->weiboButton()).size(), QSizeF(44, 65));
    EXPECT_FALSE(bltest::grabToPng(window.get(), QStringLiteral("login-") + GetParam().section('@', 0, 0)).isEmpty());
}

TEST_P(LoginLayout, TheWeiboButtonShowsItsWholePictureAboveItsTitle)
{
    bltest::ScopedScreen logical(GetParam());
    auto* screen = new BLLoginViewController;
    show(screen);
    platform::layoutIfNeeded(screen->view());
    platform::Button* weibo = screen->weiboButton();
    // Bounds are in the button's own coordinates, sized like its 44 x 65 frame.
    const QRectF bounds(QPointF(0, 0), platform::frame(weibo).size());
    const QRectF image = weibo->imageRect();
    const QRectF title = weibo->titleRect();
    EXPECT_EQ(image.size(), QSizeF(44, 44));
    EXPECT_TRUE(bounds.contains(image)) << "picture at x " << image.x();
    EXPECT_DOUBLE_EQ(image.center().x(), bounds.center().x());
    EXPECT_GE(title.width(), QFontMetricsF(weibo->titleFont()).horizontalAdvance(QStringLiteral("微博")));
    EXPECT_DOUBLE_EQ(title.center().x(), bounds.center().x());
    EXPECT_GE(title.top(), image.bottom()) << "the title lies under the picture";
    EXPECT_TRUE(bounds.contains(title));

    // The title's letters are really drawn under the picture.
    QWidget* shown = weibo->window();
    // Grabs the button's area and counts pixels with grey below 128 from the image's bottom down.
    // The row is scaled by the device pixel ratio, and more than 20 such pixels means the title's
    // letters are drawn.
    const QImage drawn = shown->grab(QRect(weibo->mapTo(shown, QPoint(0, 0)), weibo->size())).toImage();
    int dark = 0;
    for (int y = int(image.bottom() * drawn.devicePixelRatio()); y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            dark += qGray(drawn.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
}

// Test names use the part before '@', for example "320x480".
INSTANTIATE_TEST_SUITE_P(Screens, LoginLayout, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

TEST_F(LoginScreen, OnShortScreensTheKeyboardMovesTheFormAlsoAfterTheAgreementPage)
{
    for (const QString& logical : {QStringLiteral("320x480@2"), QStringLiteral("320x568@2")}) {
        SCOPED_TRACE(logical.toStdString());
        bltest::ScopedScreen size(logical);
        TearDown();
        SetUp();
        // Only the 480-high screen moves the form. With the keyboard up, its bottom sits 20 points
        // below the centre. On 568 it stays where it rests.
        const bool moves = platform::mainScreenBounds().height() == 480;
        const double centre = platform::mainScreenBounds().height() / 2;
        auto formBottom = [&] {
            platform::layoutIfNeeded(screen->view());
            return platform::frame(form()).bottom() - centre;
        };
        // The second round runs after the agreement page is pushed and popped, to check that the
        // keyboard still moves the form then.
        for (int round = 0; round < 2; ++round) {
            const double resting = formBottom();
            platform::Keyboard::postWillShow();
            settle();
            EXPECT_DOUBLE_EQ(formBottom(), moves ? 20 : resting);
            platform::Keyboard::postWillHide();
            settle();
            EXPECT_DOUBLE_EQ(formBottom(), resting);
            // Round two: after the agreement page came and went.
            screen->openAgreement();
            settle();
            navigation()->popViewController(false);
            settle();
        }
    }
}

TEST_F(LoginScreen, TheAgreementOpensTheBundledPageFromAPathWithSpacesAndChineseLetters)
{
    QTemporaryDir temp;
    // The folder name holds a space and Chinese letters. The bundled page is copied there, and
    // BL_ASSETS_DIR points at that folder for this test.
    const QString folder = QDir(temp.path()).filePath(QStringLiteral("资源 folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QDir(bltest::sourceDir()).filePath(QStringLiteral("assets/protocol_config.html")),
                            QDir(folder).filePath(QStringLiteral("protocol_config.html"))));
    bltest::ScopedEnv assets("BL_ASSETS_DIR", folder.toUtf8());

    platform::LinkLabel* label = screen->agreementLabel();
    platform::layoutIfNeeded(screen->view());
    // A press and a release are sent straight to the label at the centre of its link.
    const QPointF onLink = label->linkRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, onLink, label->mapToGlobal(onLink), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onLink, label->mapToGlobal(onLink), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
    settle();

    auto* web = qobject_cast<BLWebViewController*>(navigation()->topViewController());
    ASSERT_NE(web, nullptr);
    // The controller gets the page as a plain file path inside the assets folder.
    EXPECT_EQ(web->urlString(), QDir(folder).filePath(QStringLiteral("protocol_config.html")));
    // Once loading ends, the title and text show the copied page really loaded from that path.
    ASSERT_TRUE(bltest::waitUntil([&] { return !web->webView()->isLoading(); }));
    EXPECT_EQ(web->webView()->documentTitle(), QStringLiteral("服务和隐私协议"));
    EXPECT_TRUE(web->webView()->toPlainText().contains(QStringLiteral("隐私")));
}

TEST_F(LoginScreen, OnlyBundledPagesLoadAsFiles)
{
    QTemporaryDir elsewhere;
    // The page lies outside the assets folder. After loading, neither its title nor its text may
    // show, so it was not opened as a file.
    const QString page = QDir(elsewhere.path()).filePath(QStringLiteral("page.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>outside</title></head><body>outside</body></html>");
    file.close();
    auto* web = new BLWebViewController;
    web->setUrlString(page);
    navigation()->pushViewController(web, false);
    settle();
    ASSERT_TRUE(bltest::waitUntil([&] { return !web->webView()->isLoading(); }));
    EXPECT_NE(web->webView()->documentTitle(), QStringLiteral("outside"));
    EXPECT_FALSE(web->webView()->toPlainText().contains(QStringLiteral("outside")));
}

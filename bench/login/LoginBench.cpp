// Login tap to the tab bar as the window's root: the phone login against
// the stand-in service, the real-time sign-in over its hubs, the login
// notification and the root switch (made at once here, without the 0.5 s
// cross-dissolve the application plays). The user has a nickname, so the
// login goes straight to the tabs. Prints p50 and p99 over --logins N
// (default 20) after one warm-up login.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "bench/support/Figures.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/devices/VirtualDevices.h"
#include "sdk/net/NetworkedClients.h"
#include "sdk/net/RealtimeServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kPhone = QStringLiteral("13700137000");
devservertest::ApiClient* g_api = nullptr;

// The service takes a login only with a code it has sent, and sends one a
// minute: the limits are reset and the code asked for outside the timing.
void askForCode()
{
    g_api->post(QStringLiteral("/dev/limits/reset"), {});
    g_api->post(QStringLiteral("/user/sendValidateCode"), {{QStringLiteral("mobile"), kPhone}});
}

// Makes the tab bar root at once and notes the moment.
class RootSwitch final : public BLApplicationDelegate {
public:
    explicit RootSwitch(platform::Window* window) : m_window(window) { setShared(this); }
    ~RootSwitch() { setShared(nullptr); }
    bool switched = false;
    void restoreRootViewController() override
    {
        m_window->setRootViewController(new platform::TabBarController);
        switched = true;
    }
    void logout() override {}
    BLTabBarController* tabBarController() const override { return nullptr; }
    bool openFromNotificationBar() const override { return false; }
    void setOpenFromNotificationBar(bool) override {}

private:
    platform::Window* m_window;
};

bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void signOutOfRealtime()
{
    bool done = false;
    BMSDKClient::sharedClient().logout([&done](int) { done = true; });
    runUntil([&] { return done; }, 3000);
}

// One login through the widgets; the milliseconds from the tap to the
// root switch, or -1.
double measureOneLogin()
{
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::removeUser();
    signOutOfRealtime();
    platform::Window window;
    RootSwitch app(&window);
    auto* screen = new BLLoginViewController;
    window.setRootViewController(new BLNavigationController(screen));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    BLPhoneLoginView* form = screen->phoneLoginView();
    form->phoneField()->becomeFirstResponder();
    form->phoneField()->insertText(kPhone);
    form->codeField()->insertText(QString::fromLatin1(devservertest::DevServerProcess::kSmsCode));
    askForCode();
    QElapsedTimer timer;
    timer.start();
    form->loginButton()->click();
    if (!runUntil([&] { return app.switched; }))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication application(argc, argv);
    const int logins = blbench::intOption(application.arguments(), QStringLiteral("--logins"), 20);

    devservertest::DevServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    // A user with a nickname, so each login goes straight to the tabs.
    devservertest::ApiClient api(server.baseUrl());
    g_api = &api;
    const devservertest::Answer login = api.login(kPhone, QString::fromLatin1(devservertest::DevServerProcess::kSmsCode));
    const QByteArray token = login.header("x-auth-token");
    api.post(QStringLiteral("/user/setUserInfo"), {{QStringLiteral("nickname"), QStringLiteral("测速")}}, token);

    const QString apiRoot = server.baseUrl().toString() + QStringLiteral("/api/");
    BLHttpSettings::setApiRoot(apiRoot);
    namespace devices = sdk::audio::devices;
    const sdk::net::NetworkedClients clients = sdk::net::makeNetworkedClients(
        sdk::net::realtimeServerUrl(QUrl(apiRoot)),
        std::make_shared<devices::VirtualDeviceFactory>([] { return std::make_unique<devices::SilenceInput>(); },
                                                        [] { return std::make_unique<devices::NullOutput>(); }));
    BMSDKClient::setDefaultFactories(BMSDKFactories{clients.imClient, clients.avContext});

    measureOneLogin(); // warm-up: connections, fonts, pictures
    std::vector<double> times;
    for (int i = 0; i < logins; ++i) {
        const double ms = measureOneLogin();
        if (ms < 0) {
            std::fprintf(stderr, "login %d did not reach the tab bar\n", i + 1);
            return 1;
        }
        times.push_back(ms);
    }
    signOutOfRealtime();
    std::sort(times.begin(), times.end());
    std::printf("login tap to tab bar root over %d logins: p50 %.1f ms, p99 %.1f ms\n", logins,
                blbench::percentile(times, 50), blbench::percentile(times, 99));
    server.stop();
    return 0;
}

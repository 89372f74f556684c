#pragma once
// What the login screens' tests share: a HUD that records what it was
// asked to show, an application delegate that records root switches, the
// real-time sign-in over the in-process messaging fake, log capture, and a
// window with a scripted loopback API server.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "support/LoopbackHttpServer.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "platform/Hud.h"
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include "support/LogCapture.h"
#include "support/RecordingHud.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace logintest {

using namespace std::chrono_literals;

using RecordingHud = bltest::RecordingHud;

// Counts root switches and remembers which notifications came before the
// first one.
class FakeApplicationDelegate final : public BLApplicationDelegate {
public:
    FakeApplicationDelegate()
    {
        BLApplicationDelegate::setShared(this);
        m_observer = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("kBLLoginSuccessedNotificationKey"), [this](const auto&) {
                ++loginNotifications;
                notifiedBeforeRootSwitch = notifiedBeforeRootSwitch || restoreCount == 0;
            }));
    }
    ~FakeApplicationDelegate() { BLApplicationDelegate::setShared(nullptr); }

    int restoreCount = 0;
    int loginNotifications = 0;
    bool notifiedBeforeRootSwitch = false;
    std::function<void()> onRestore;

    void restoreRootViewController() override
    {
        ++restoreCount;
        if (onRestore)
            onRestore();
    }
    void logout() override {}
    BLTabBarController* tabBarController() const override { return nullptr; }
    bool openFromNotificationBar() const override { return false; }
    void setOpenFromNotificationBar(bool) override {}

private:
    platform::ObserverToken m_observer;
};

// Sign-ins that reached the messaging fake's service (scripted answers
// do not).
inline std::atomic<int>& signInCount()
{
    static std::atomic<int> count{0};
    return count;
}

// The process's real-time client signs in over the messaging fake, which
// answers on a thread of its own; tests script its next answer.
inline std::shared_ptr<sdk::im::FakeIMClient> signInFake()
{
    static const std::shared_ptr<sdk::im::FakeIMClient> client = [] {
        auto service = std::make_shared<sdk::im::FakeIMService>();
        service->setSignatureCheck([](const QString&, const QString& signature) {
            ++signInCount();
            return !signature.isEmpty();
        });
        auto fake = std::make_shared<sdk::im::FakeIMClient>(service);
        BMSDKFactories factories;
        factories.imClient = [fake] { return fake; };
        factories.avContext = [](const sdk::audio::ContextConfig& config) {
            return std::make_shared<sdk::audio::FakeAVContext>(config);
        };
        BMSDKClient::setDefaultFactories(factories);
        return fake;
    }();
    return client;
}

using bltest::LogCapture;

// A scripted API server, a clean session and manual time for each test.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nobody is signed in to the messaging fake at the start.
        signInFake()->logout([](int) {});
        signInFake()->waitIdle();
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
        BLHttpSettings::setApiRoot(server.apiRoot());
    }
    void TearDown() override
    {
        window.reset();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
    }

    // Shows the screen at the root of a navigation stack in a new window.
    void show(platform::ViewController* screen)
    {
        window = std::make_unique<platform::Window>();
        window->setRootViewController(new BLNavigationController(screen));
        window->makeKeyAndVisible();
        settle();
    }
    // Lets animations and queued work run.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            time.advance(300ms);
            bltest::processEvents();
        }
    }
    // Until every request has had its answer and its handling has run.
    void waitForAnswers()
    {
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
    }
    QList<bltest::RecordedRequest> requestsTo(const QString& path) const
    {
        QList<bltest::RecordedRequest> found;
        for (const auto& request : server.requests())
            if (request.path == QStringLiteral("/api/v2") + path)
                found << request;
        return found;
    }
    static void tap(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }

    platform::ManualTime time;
    RecordingHud hud;
    FakeApplicationDelegate app;
    bltest::LoopbackHttpServer server;
    std::unique_ptr<platform::Window> window;
};

// {"h": ..., "b": user} with the session token header, as a login answers.
inline bltest::CannedReply loginAnswer(qint64 uid, const QString& name, const QByteArray& token)
{
    const QByteArray body = QStringLiteral(R"({"id": %1, "nickname": "%2", "txSign": "sig-%1"})")
                                .arg(uid)
                                .arg(name)
                                .toUtf8();
    bltest::CannedReply reply = bltest::CannedReply::envelope(200, QStringLiteral("登录成功"), body);
    reply.headers.append({QByteArray("x-auth-token"), token});
    return reply;
}

} // namespace logintest

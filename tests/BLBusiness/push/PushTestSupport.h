#pragma once
// The push manager's world in a unit test: the fake push client, a settable
// application state, a stand-in of the router's push jump, a manual clock,
// the posts of the sign-in notification, and a signed-in session on the
// scripted loopback server.
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLBusiness/core/BusinessTestSupport.h"
#include "platform/LocalNotifications.h"
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/RemoteNotifications.h"
#include "sdk/push/FakePushClient.h"

#include <QJsonDocument>

#include <cstddef>

namespace bltest {

using State = BLRemoteNotificationMananger::ApplicationState;

class PushTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        signIn(7, QStringLiteral("token-7"));
        BLRemoteNotificationMananger::setEnvironment({client, [this] { return state; },
                                                      [this](const BLRemoteNotification& remote, platform::ViewController* page) {
                                                          jumps.append(remote);
                                                          jumpPages.append(page);
                                                      },
                                                      [this] { return rootViewController(); }});
        platform::RemoteNotifications::shared().clearCalls();
        platform::LocalNotifications::shared().cancelAllLocalNotifications();
        platform::LocalNotifications::shared().removeAllDeliveredNotifications();
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(BLRemoteNotificationMananger::kBLLoginSuccessedNotificationKey),
            [this](const platform::Notification&) { ++loginPosts; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
        platform::LocalNotifications::shared().cancelAllLocalNotifications();
        BLRemoteNotificationMananger::setEnvironment({});
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        ApiTest::TearDown();
    }

    // The set-up, so that the fake has the manager as its delegate.
    void startPush()
    {
        BLRemoteNotificationMananger::setupGetuiAndRegisterRemoteNotification();
        processEvents();
    }
    void deliver(const QByteArray& payload, bool offline = false)
    {
        client->deliver(payload, offline);
        processEvents();
    }
    static QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
    static QJsonObject room(qint64 roomId) { return {{"roomId", roomId}, {"title", "晨读"}, {"status", 4}}; }
    static QList<platform::LocalNotification> scheduled()
    {
        return platform::LocalNotifications::shared().scheduledLocalNotifications();
    }

    platform::ManualTime time;
    std::shared_ptr<sdk::push::FakePushClient> client = std::make_shared<sdk::push::FakePushClient>();
    State state = State::Active;
    QList<BLRemoteNotification> jumps;
    // The page each jump was given.
    QList<platform::ViewController*> jumpPages;
    // Stands for the key window's root: only compared, never used.
    platform::ViewController* rootViewController() { return reinterpret_cast<platform::ViewController*>(&m_root); }
    int loginPosts = 0;

private:
    platform::NotificationCenter::ObserverId m_observer = 0;
    alignas(std::max_align_t) char m_root = 0;
};

} // namespace bltest

#pragma once
// The push client over the stand-in service's push hub (a WebSocket at
// /ws/push; PROTOCOL.md there). The link, its timers and every delegate
// call live on the client's own thread ("NetPushClient"), as with the
// vendor client.
//
// The client id, with the secret that proves it is ours, is kept in a
// private file of the profile, so a restarted client keeps its id and gets
// the payloads that waited for it (marked offline). A link that drops is
// opened again by itself, after the waits of net::ReconnectBackoff
// (resume() tries at once); a refused application or an id taken over by
// another connection is reported and never retried. Starting a
// client that is signed in, or signing in, for the same application changes
// nothing but the delegate.
#include "platform/Scheduler.h"
#include "sdk/push/PushClient.h"

#include <QUrl>

#include <memory>

namespace sdk::push {

struct NetPushSettings {
    // ws://HOST:PORT of the real-time service (see sdk::net::realtimeServerUrl).
    QUrl serverUrl;
    // The file that keeps the client id and its secret (mode 0600).
    QString stateFile;
    // Where the waits before opening the link again run: null for the
    // client's own thread; a test gives its ManualTime, which is also the
    // clock the outage is measured on (platform::Clock::shared()).
    platform::Scheduler* retryScheduler = nullptr;
};

class NetPushClient final : public PushClient {
public:
    static constexpr const char* kThreadName = "NetPushClient";

    explicit NetPushClient(NetPushSettings settings);
    ~NetPushClient() override;

    NetPushClient(const NetPushClient&) = delete;
    NetPushClient& operator=(const NetPushClient&) = delete;

    void startSdk(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate) override;
    void runBackgroundEnable(bool enable) override;
    void lbsLocationEnable(bool enable, bool userVerify) override;
    void registerDeviceToken(const QString& deviceToken) override;
    void resume() override;
    void setBadge(quint64 value) override;
    void resetBadge() override;
    void clearAllNotificationForNotificationBar() override;

    // The badge last asked for (recorded only). Thread-safe.
    quint64 badge() const;

    class Engine;

private:
    std::shared_ptr<Engine> m_engine;
};

} // namespace sdk::push

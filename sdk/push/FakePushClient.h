#pragma once
// The push client of unit tests: records every call, and reports what the
// test tells it to (a client id, payloads, states, errors) at once, on the
// calling thread.
#include "sdk/push/PushClient.h"

#include <QStringList>

#include <optional>

namespace sdk::push {

class FakePushClient final : public PushClient {
public:
    void startSdk(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate) override;
    void runBackgroundEnable(bool enable) override;
    void lbsLocationEnable(bool enable, bool userVerify) override;
    void registerDeviceToken(const QString& deviceToken) override;
    void resume() override;
    void setBadge(quint64 value) override;
    void resetBadge() override;
    void clearAllNotificationForNotificationBar() override;

    // What the client was asked, in order ("startSdk", "runBackgroundEnable:1",
    // "lbsLocationEnable:0:0", "registerDeviceToken", "resume", "setBadge:3",
    // "resetBadge", "clearAllNotificationForNotificationBar").
    QStringList calls() const { return m_calls; }
    int startCount() const { return int(m_calls.count(QStringLiteral("startSdk"))); }
    std::optional<PushAppConfig> config() const { return m_config; }
    QString deviceToken() const { return m_deviceToken; }
    void clearCalls() { m_calls.clear(); }

    // Reports to the delegate, as the service would.
    void reportClientId(const QString& clientId);
    void deliver(const QByteArray& payload, bool offline, const QString& taskId = QStringLiteral("task-1"),
                 const QString& msgId = QStringLiteral("msg-1"));
    void reportState(SdkStatus status);
    void reportError(const QString& error);

private:
    std::shared_ptr<PushClientDelegate> delegate() const { return m_delegate.lock(); }

    QStringList m_calls;
    std::optional<PushAppConfig> m_config;
    std::weak_ptr<PushClientDelegate> m_delegate;
    QString m_deviceToken;
};

} // namespace sdk::push

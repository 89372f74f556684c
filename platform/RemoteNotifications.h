#pragma once
// Registration for remote notifications, as the phone offers it: the
// newer form (registerForRemoteNotifications, then the user notification
// settings) and the older one (registerForRemoteNotificationTypes). Every
// call is recorded for tests. A registration answers the delegate on the
// main queue with the device token, 32 bytes made once per profile and
// kept in its private file "push-device-token", or with the failure a test
// asked for.
//
//   platform::RemoteNotifications::shared().setDelegate(
//       [](const QByteArray& token) { ... }, [](const QString& error) { ... });
//   platform::RemoteNotifications::shared().registerForRemoteNotifications();
//
// Main thread only.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace platform {

class RemoteNotifications {
public:
    // Notification types (a bit set).
    enum Type { Badge = 1 << 0, Sound = 1 << 1, Alert = 1 << 2 };
    static constexpr int kDeviceTokenBytes = 32;
    static constexpr const char* kDeviceTokenFile = "push-device-token";

    struct Call {
        enum class Kind { RegisterForRemoteNotifications, RegisterUserNotificationSettings, RegisterForRemoteNotificationTypes };
        Kind kind;
        int types = 0; // the settings' or the older form's types
    };

    using TokenHandler = std::function<void(const QByteArray& deviceToken)>;
    using FailureHandler = std::function<void(const QString& localizedDescription)>;

    static RemoteNotifications& shared();

    void setDelegate(TokenHandler didRegister, FailureHandler didFail);

    void registerForRemoteNotifications();
    void registerUserNotificationSettings(int types);
    void registerForRemoteNotificationTypes(int types);

    QList<Call> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // Registrations fail with this description until it is cleared (empty).
    void setFailure(const QString& localizedDescription) { m_failure = localizedDescription; }

    // The profile's device token, made on first use.
    static QByteArray deviceToken();

private:
    void answer();

    QList<Call> m_calls;
    QString m_failure;
    TokenHandler m_didRegister;
    FailureHandler m_didFail;
};

} // namespace platform

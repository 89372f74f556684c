/*
 * Records each registration call and answers it later on the main queue with the device token or
 * the failure set by setFailure. The two registering calls queue an answer;
 * registerUserNotificationSettings only records. The token is read from a private JSON file in the
 * profile, else made from system randomness and written back, so registrations in one profile see
 * the same 32 bytes.
 */
#include "platform/RemoteNotifications.h"

#include "platform/Dispatch.h"
#include "platform/PrivateJsonFile.h"
#include "platform/Profile.h"

#include <QJsonObject>
#include <QRandomGenerator>

namespace platform {

namespace {

constexpr const char* kTokenKey = "token";

} // namespace

RemoteNotifications& RemoteNotifications::shared()
{
    static RemoteNotifications notifications;
    return notifications;
}

void RemoteNotifications::setDelegate(TokenHandler didRegister, FailureHandler didFail)
{
    m_didRegister = std::move(didRegister);
    m_didFail = std::move(didFail);
}

void RemoteNotifications::registerForRemoteNotifications()
{
    m_calls.append({Call::Kind::RegisterForRemoteNotifications, 0});
    answer();
}

void RemoteNotifications::registerUserNotificationSettings(int types)
{
    m_calls.append({Call::Kind::RegisterUserNotificationSettings, types});
}

void RemoteNotifications::registerForRemoteNotificationTypes(int types)
{
    m_calls.append({Call::Kind::RegisterForRemoteNotificationTypes, types});
    answer();
}

void RemoteNotifications::answer()
{
    // As on the phone, the answer never comes inside the call.
    const QString failure = m_failure;
    dispatch::mainAsync([this, failure] {
        if (!failure.isEmpty()) {
            if (m_didFail)
                m_didFail(failure);
            return;
        }
        if (m_didRegister)
            m_didRegister(deviceToken());
    });
}

QByteArray RemoteNotifications::deviceToken()
{
    const QString file = Profile::filePath(QString::fromLatin1(kDeviceTokenFile));
    const QByteArray kept =
        QByteArray::fromHex(PrivateJsonFile::read(file).value(QLatin1String(kTokenKey)).toString().toLatin1());
    // A missing file or key, or text that does not decode to exactly 32 bytes, gives a fresh token
    // that replaces the file.
    if (kept.size() == kDeviceTokenBytes)
        return kept;
    QByteArray token(kDeviceTokenBytes, Qt::Uninitialized);
    // 32 / 4 = 8 values of 32 bits fill all 32 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kDeviceTokenBytes / 4);
    PrivateJsonFile::write(file, QJsonObject{{QLatin1String(kTokenKey), QString::fromLatin1(token.toHex())}});
    return token;
}

} // namespace platform

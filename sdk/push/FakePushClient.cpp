/*
 * Test push client: each command appends a text naming it and its arguments to the call log.
 * startSdk and registerDeviceToken also keep their arguments, and the report methods call the
 * delegate synchronously on the caller's thread.
 */
#include "sdk/push/FakePushClient.h"

namespace sdk::push {

void FakePushClient::startSdk(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate)
{
    // Each start replaces the config and delegate; startCount counts these log entries.
    m_calls.append(QStringLiteral("startSdk"));
    m_config = config;
    m_delegate = std::move(delegate);
}

void FakePushClient::runBackgroundEnable(bool enable)
{
    // Flags are logged as 0 or 1, so runBackgroundEnable(true) logs "runBackgroundEnable:1".
    m_calls.append(QStringLiteral("runBackgroundEnable:%1").arg(int(enable)));
}

void FakePushClient::lbsLocationEnable(bool enable, bool userVerify)
{
    m_calls.append(QStringLiteral("lbsLocationEnable:%1:%2").arg(int(enable)).arg(int(userVerify)));
}

void FakePushClient::registerDeviceToken(const QString& deviceToken)
{
    m_calls.append(QStringLiteral("registerDeviceToken"));
    m_deviceToken = deviceToken;
}

void FakePushClient::resume()
{
    m_calls.append(QStringLiteral("resume"));
}

void FakePushClient::setBadge(quint64 value)
{
    m_calls.append(QStringLiteral("setBadge:%1").arg(value));
}

void FakePushClient::resetBadge()
{
    m_calls.append(QStringLiteral("resetBadge"));
}

void FakePushClient::clearAllNotificationForNotificationBar()
{
    m_calls.append(QStringLiteral("clearAllNotificationForNotificationBar"));
}

void FakePushClient::reportClientId(const QString& clientId)
{
    // The delegate is held weakly; once it is gone, this and every other report does nothing.
    if (auto target = delegate())
        target->didRegisterClient(clientId);
}

void FakePushClient::deliver(const QByteArray& payload, bool offline, const QString& taskId, const QString& msgId)
{
    // The app id comes from the last startSdk and is empty before any start.
    if (auto target = delegate())
        target->didReceivePayloadData(payload, taskId, msgId, offline, m_config ? m_config->appId : QString());
}

void FakePushClient::reportState(SdkStatus status)
{
    if (auto target = delegate())
        target->didNotifySdkState(status);
}

void FakePushClient::reportError(const QString& error)
{
    if (auto target = delegate())
        target->didOccurError(error);
}

} // namespace sdk::push

/*
 * Reads the application id and account type from the environment, falling back to the built-in
 * defaults when a variable is unset or fails its check.
 */
#include "realtime/BMRealtimeSettings.h"

#include <spdlog/spdlog.h>

#include <limits>

namespace {

bool allDigits(const QString& text, int length)
{
    // Requires the exact length and ASCII digits only, so a sign, a space or a non-Latin digit
    // fails.
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString fromEnvironment(const char* variable, const char* fallback, bool (*valid)(const QString&))
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to empty text both give the default.
    if (value.isEmpty())
        return QString::fromLatin1(fallback);
    if (!valid(value)) {
        spdlog::warn("【登录】ignoring malformed {}; using the default", variable);
        return QString::fromLatin1(fallback);
    }
    return value;
}

} // namespace

bool BMRealtimeSettings::isValidAppId(const QString& text)
{
    // Ten digits can exceed 2147483647 (for example 3000000000), so the value is also checked
    // against the signed 32-bit range.
    return allDigits(text, 10) && text.toLongLong() <= std::numeric_limits<qint32>::max();
}

bool BMRealtimeSettings::isValidAccountType(const QString& text)
{
    return allDigits(text, 4);
}

BMRealtimeSettings BMRealtimeSettings::fromEnvironment()
{
    BMRealtimeSettings settings;
    settings.appId = ::fromEnvironment(kAppIdVariable, kDefaultAppId, &isValidAppId);
    settings.accountType = ::fromEnvironment(kAccountTypeVariable, kDefaultAccountType, &isValidAccountType);
    return settings;
}

int BMRealtimeSettings::appIdNumber() const
{
    // The check runs again because appId is a public field that may be changed after
    // fromEnvironment.
    return isValidAppId(appId) ? appId.toInt() : 0;
}

#pragma once
// The identity of this application at the cloud messaging and audio
// services: the application id (ten decimal digits, kept as text; the
// messaging client takes it as a signed 32-bit number) and the account type
// (four decimal digits). Fixed settings of the build with development
// defaults, overridable through the environment (BL_RT_APP_ID,
// BL_RT_ACCOUNT_TYPE) so a local service can be reached with its own ids.
#include <QString>

struct BMRealtimeSettings {
    static constexpr const char* kAppIdVariable = "BL_RT_APP_ID";
    static constexpr const char* kAccountTypeVariable = "BL_RT_ACCOUNT_TYPE";
    static constexpr const char* kDefaultAppId = "1400000001";
    static constexpr const char* kDefaultAccountType = "1001";

    QString appId = QString::fromLatin1(kDefaultAppId);
    QString accountType = QString::fromLatin1(kDefaultAccountType);

    // The environment's values where they are well formed; a malformed one
    // is logged and the default used instead.
    static BMRealtimeSettings fromEnvironment();

    // Ten decimal digits that fit a signed 32-bit number.
    static bool isValidAppId(const QString& text);
    // Four decimal digits.
    static bool isValidAccountType(const QString& text);

    // The application id as the messaging client takes it; 0 when the text
    // is not a valid id.
    int appIdNumber() const;
};

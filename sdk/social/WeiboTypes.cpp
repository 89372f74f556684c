/*
 * Turns the service's profile answer into a WeiboUserProfile. Text fields default to empty, and
 * the user id is kept only when it is 1 to 20 digits. originParaDict keeps the whole object
 * unchanged.
 */
#include "sdk/social/WeiboTypes.h"

#include <QRegularExpression>

namespace sdk::social {

namespace {

// A missing key, or a value such as a number or null, reads as an empty QString.
QString textField(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

WeiboUserProfile weiboUserProfileFromJson(const QJsonObject& json)
{
    static const QRegularExpression idPattern(QStringLiteral("^[0-9]{1,20}$"));
    WeiboUserProfile profile;
    const QString uid = textField(json, "weiboUid");
    if (idPattern.match(uid).hasMatch())
        profile.userID = uid;
    profile.screenName = textField(json, "nickname");
    profile.avatarHDUrl = textField(json, "avatarUrl");
    profile.gender = textField(json, "gender");
    profile.originParaDict = json;
    return profile;
}

} // namespace sdk::social

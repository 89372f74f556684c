/*
 * The token is delegated to BLHttpAccessToken; the user record lives as one dictionary under a
 * fixed key, and each getter parses it again, so two getter calls around a save can see different
 * users.
 */
#include "BLBusiness/Session/BLUserInfo.h"

#include <spdlog/spdlog.h>

#include "BLCore/BLHttpAccessToken.h"
#include "BLCore/BLUserDefaultsUtil.h"

namespace {

QString userKey()
{
    return QString::fromLatin1(BLUserInfo::kKeyForUserInfoSaveUser);
}

} // namespace

QString BLUserInfo::accessToken()
{
    return BLHttpAccessToken::accessToken();
}

void BLUserInfo::saveAccessToken(const QString& token)
{
    BLHttpAccessToken::saveAccessToken(token);
}

BLUser BLUserInfo::user()
{
    const std::optional<QJsonObject> stored = BLUserDefaultsUtil::dictionaryForKey(userKey());
    if (!stored)
        return BLUser();
    return BLUser::parse(*stored);
}

void BLUserInfo::saveUser(BLUser& user)
{
    const std::optional<QJsonObject> stored = BLUserDefaultsUtil::dictionaryForKey(userKey());
    if (stored) {
        const BLUser old = BLUser::parse(*stored);
        // What the stored record knows is only carried over to the same
        // user: another account must never inherit a signature or counts.
        if (old.uid() == user.uid()) {
            // Only an empty new signature is filled, so a fresh one from the service always wins.
            if (user.tencentSDKSign().isEmpty() && !old.tencentSDKSign().isEmpty())
                user.setTencentSDKSign(old.tencentSDKSign());
            // Statistics are carried over only when the new record has none at all.
            if (!user.statisticInfo())
                user.setStatisticInfo(old.statisticInfo());
        }
    }
    BLUserDefaultsUtil::setDictionary(user.toDictionary(), userKey());
}

void BLUserInfo::saveUser(BLUser* user)
{
    if (user)
        saveUser(*user);
    else
        removeUser();
}

void BLUserInfo::removeUser()
{
    BLUserDefaultsUtil::removeLocalDataForKey(userKey());
}

qint64 BLUserInfo::uid()
{
    return user().uid();
}

QString BLUserInfo::uidString()
{
    return QString::number(uid());
}

QString BLUserInfo::userName()
{
    return user().name();
}

QString BLUserInfo::userHeadImage()
{
    return user().headImageURL();
}

QString BLUserInfo::userPhone()
{
    return user().phone();
}

QString BLUserInfo::tencentSDKSign()
{
    const QString sign = user().tencentSDKSign();
    // Only the token layer's digest of the signature is logged, never the signature itself.
    spdlog::info("【user.tencentsdk】 = {}", BLHttpAccessToken::logDigest(sign).toStdString());
    return sign;
}

bool BLUserInfo::isLogined()
{
    // A token without a stored user, or a user without a token, is not a session.
    return !accessToken().isEmpty() && uid() > 0;
}

QString BLUserInfo::keyForType(int type)
{
    // Type 0 and user 42 give "kKeyForUserInfoFirstTime042"; signed out the id is 0, so the flag
    // then belongs to no user.
    return QStringLiteral("%1%2%3").arg(QLatin1String(kKeyForUserInfoFirstTime)).arg(type).arg(uid());
}

bool BLUserInfo::isFirstTimeReceiveAnthorPostPictures()
{
    // First time while the stored flag for this user does not read true.
    return !BLUserDefaultsUtil::getLocalDataBoolen(keyForType(AnthorPostPictures));
}

void BLUserInfo::setFirstTimeReceiveAnthorPostPictures()
{
    BLUserDefaultsUtil::setLocalDataBoolen(true, keyForType(AnthorPostPictures));
}

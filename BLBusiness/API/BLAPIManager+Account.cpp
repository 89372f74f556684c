#include "BLBusiness/API/BLAPIManager.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/Session/BLUserInfo.h"

using Id = BLAPIEndpointId;

namespace {
constexpr qint64 kWeiboLoginType = 1;
}

QString BLAPIManager::fetchSMSAuthCodeForLoginWithPhone(const QString& phone, Callback resultCallBack)
{
    // With this device's key for the number: the number's guessers do not
    // lock a device that signed in to it out.
    return send(Id::SendValidateCode, {{"mobile", phone}}, std::move(resultCallBack), true, {}, std::nullopt, {}, phone);
}

QString BLAPIManager::loginWithPhone(const QString& phone, const QString& smsAuthCode, Callback resultCallBack)
{
    return send(Id::CellPhoneLogin, {{"mobile", phone}, {"code", smsAuthCode}}, std::move(resultCallBack), true, {},
                std::nullopt, {}, phone);
}

QString BLAPIManager::loginWithWeiboUserInfo(const QString& weiboAccessToken, Callback resultCallBack)
{
    if (weiboAccessToken.isEmpty()) {
        spdlog::info("loginWithWeiboUserInfo 微博token为空");
        return QStringLiteral("");
    }
    return send(Id::MicroblogLogin, {{"accessToken", weiboAccessToken}, {"type", kWeiboLoginType}},
                std::move(resultCallBack));
}

QString BLAPIManager::logoutWithCallback(Callback callback)
{
    // The exchange begins on the main queue after this returns, and the
    // caller clears the session right away: the logout must still end the
    // session it was started in, so its token is fixed now.
    return send(Id::Logout, {}, std::move(callback), true, {}, BLUserInfo::accessToken());
}

#include "BLBusiness/Services/BLLoginService.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLBusiness/Session/BLUserInfo.h"

namespace {

const char* outcomeText(bool success)
{
    return success ? "成功" : "失败";
}

// A login counts only with a user the session store can sign in: a code 200
// whose body is no such user is a failure, never a session of user 0.
BLAnswer<BLUser> readLogin(const BLAPIResult& result)
{
    if (!result.isSucceeded())
        return BLServiceSupport::failedAnswer<BLUser>(result, result.message());
    if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result)) {
        BLUser user = BLUser::parse(*body);
        if (user.uid() > 0)
            return BLServiceSupport::valueAnswer(user, result.message());
    }
    return BLServiceSupport::failedAnswer<BLUser>(result, BLAPIResult::dataTypeErrorString());
}

// Stores the outcome's user (a failure removes the stored one), logs the
// line and hands the outcome to the caller while its service is there.
BLAPIManager::Callback loginAnswer(BLLoginService* service, const char* logTitle, BLLoginService::UserCallBack callback)
{
    return BLServiceSupport::answerFor<BLLoginService>(
        service, [logTitle, callback = std::move(callback)](BLLoginService* alive, const BLAPIResult& result) {
            BLAnswer<BLUser> answer = readLogin(result);
            BLUserInfo::saveUser(answer.value ? &*answer.value : nullptr);
            spdlog::info("{}{}, 状态code = {} -- 状态消息 = {}", logTitle, outcomeText(answer.succeeded()),
                         result.code(), answer.message.toStdString());
            if (alive && callback)
                callback(answer);
        });
}

} // namespace

QString BLLoginService::fetchSMSAuthCodeWithPhone(const QString& phone, ResultCallBack resutlCallBack)
{
    return BLAPIManager::fetchSMSAuthCodeForLoginWithPhone(
        phone,
        BLServiceSupport::answerFor<BLLoginService>(
            this, [callback = std::move(resutlCallBack)](BLLoginService* alive, const BLAPIResult& result) {
                spdlog::info("【登录】【获取验证码】{}, 状态code = {} -- 状态消息 = {}",
                             outcomeText(result.isSucceeded()), result.code(), result.message().toStdString());
                if (alive && callback)
                    callback(BLServiceSupport::resultAnswer(result, result.message()));
            }));
}

QString BLLoginService::loginWithPhone(const QString& phone, const QString& authCode, UserCallBack resultCallBack)
{
    return BLAPIManager::loginWithPhone(phone, authCode, loginAnswer(this, "【登录】", std::move(resultCallBack)));
}

QString BLLoginService::loginWithThirdUser(const QString& weiboAccessToken, UserCallBack resultCallBack)
{
    return BLAPIManager::loginWithWeiboUserInfo(weiboAccessToken,
                                                loginAnswer(this, "【登录】【三方】", std::move(resultCallBack)));
}

QString BLLoginService::logoutWithCallback(BLAnswerCallback<void>)
{
    return BLAPIManager::logoutWithCallback([](const BLAPIResult&) {});
}

#pragma once
// The login page's way to the account endpoints: the SMS code, login by
// phone and code or by a Weibo identity, and logout. A login answer keeps
// the session store current before the caller hears of it: the stored user
// becomes the answer's user, or is removed when the login failed (the
// token is the HTTP layer's business). A code 200 whose body is no user (no
// dictionary, or no id above 0) is a failed login with "数据格式错误".
// Keeps no state between calls.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/Models/BLUser.h"

class BLLoginService : public QObject {
public:
    using ResultCallBack = BLAnswerCallback<void>;
    using UserCallBack = BLAnswerCallback<BLUser>;

    explicit BLLoginService(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QString fetchSMSAuthCodeWithPhone(const QString& phone, ResultCallBack resutlCallBack);
    QString loginWithPhone(const QString& phone, const QString& authCode, UserCallBack resultCallBack);
    // The Weibo identity of the social login, by its access token. Without a
    // token nothing is sent, the id is empty and nobody is called back.
    QString loginWithThirdUser(const QString& weiboAccessToken, UserCallBack resultCallBack);
    // Sends the logout under the current token, whatever happens to the
    // session afterwards; the answer is ignored, so the callback is never
    // called, and the request outlives this service. The caller clears the
    // local session itself.
    QString logoutWithCallback(BLAnswerCallback<void> callback = {});
};

#pragma once
// The QQ bridge as the QQ proxy uses it: whether QQ is there, handing a
// share over to QQ or to QQ space (answered at once by a send code), the
// return URL (scheme "tencent" + the app id) that carries the share
// response back through the application's URL entry to handleOpenURL, and
// the login's authorisation. Main thread only.
#include "sdk/social/QQTypes.h"

#include <QStringList>
#include <QUrl>

namespace sdk::social {

class QQDelegate {
public:
    virtual ~QQDelegate() = default;
    virtual void onReq() {}
    virtual void onResp(const QQShareResponse& response) = 0;
    virtual void isOnlineResponse() {}
};

// The answers of the login's authorisation.
class QQAuthDelegate {
public:
    virtual ~QQAuthDelegate() = default;
    virtual void tencentDidLogin() = 0;
    virtual void tencentDidNotLogin(bool cancelled) = 0;
    virtual void tencentDidNotNetWork() = 0;
    virtual void getUserInfoResponse(const QQUserInfoResponse& response) = 0;
};

class QQBridge {
public:
    virtual ~QQBridge() = default;

    // The authorisation of the app id; its answers go to the delegate,
    // which must outlive the bridge's use of it.
    virtual void createAuthorization(const QString& appId, QQAuthDelegate* delegate) = 0;
    virtual bool authorize(const QStringList& permissions) = 0;
    virtual bool getUserInfo() = 0;
    virtual QString openId() const = 0;
    virtual QString accessToken() const = 0;

    virtual bool isQQInstalled() const = 0;
    virtual int sendReq(const QQContent& content) = 0;
    virtual int sendReqToQZone(const QQContent& content) = 0;
    // Claims a return URL of a share and tells the delegate its response.
    virtual bool handleOpenURL(const QUrl& url, QQDelegate* delegate) = 0;
    // Claims a return URL of the login.
    virtual bool handleAuthOpenURL(const QUrl& url) = 0;
};

} // namespace sdk::social

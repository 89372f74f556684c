#pragma once
// The WeChat bridge as the WeChat proxy uses it: registration, whether
// WeChat is there, the share, authorisation and payment requests, and the
// return URL (scheme: the app id) that carries their answers back through
// the application's URL entry to handleOpenURL. Main thread only.
#include "sdk/social/WechatTypes.h"

#include <QUrl>

namespace sdk::social {

class WechatDelegate {
public:
    virtual ~WechatDelegate() = default;
    virtual void onReq() {}
    virtual void onResp(const WechatResponse& response) = 0;
};

class WechatBridge {
public:
    virtual ~WechatBridge() = default;

    virtual bool registerApp(const QString& appId) = 0;
    virtual bool isWXAppInstalled() const = 0;
    virtual bool sendReq(const WechatShareRequest& request) = 0;
    virtual bool sendAuthReq(const WechatAuthRequest& request) = 0;
    virtual bool sendPayReq(const WechatPayRequest& request) = 0;
    // Claims a return URL of this bridge and tells the delegate its
    // response; false for any other URL.
    virtual bool handleOpenURL(const QUrl& url, WechatDelegate* delegate) = 0;
};

} // namespace sdk::social

#pragma once
// The registry's proxy for WeChat (type 1): sharing to a chat or to the
// timeline. A media message goes in its WeChat form, any other as a text
// request; the scene is the message's "wechat_scene_type_key" when that is
// an integer from 0 to 2, else 1 (the timeline). Results: the response's
// error code; -2 "已取消分享", -1 and -3 to -5 "分享失败", no message
// otherwise.
//
// Its login and payment only hand their requests to the bridge (nothing in
// the client starts them); the login's web requests to WeChat, which would
// send the app secret from the client, are left out, so a login answers
// with no user and the response's result.
//
// One pending completion at most; a new request replaces it. Main thread
// only; the proxy lives as long as the registry.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"
#include "sdk/social/WechatBridge.h"

#include <QVariantMap>

#include <memory>

class BLWechatProxy : public BLSocialManagerProxyProtocol, public sdk::social::WechatDelegate {
public:
    static constexpr const char* kSceneTypeKey = "wechat_scene_type_key";
    static constexpr const char* kAuthScope = "snsapi_message,snsapi_userinfo,snsapi_friend,snsapi_contact";
    static constexpr const char* kAuthState = "bemolive_wechat_login";

    explicit BLWechatProxy(std::shared_ptr<sdk::social::WechatBridge> bridge);
    static std::shared_ptr<BLWechatProxy> proxy(std::shared_ptr<sdk::social::WechatBridge> bridge);
    static BLSocialConfig wechatConfig();

    void registerWithConfiguration(const BLSocialConfig& config) override;
    bool handleOpenURL(const QUrl& url) override;
    void auth(AuthCompletion completion) override;
    bool isInstalled() const override;
    void share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed) override;
    // The payment parameters: "openid", "partnerid", "prepayid", "noncestr",
    // "timestamp", "package", "sign".
    void pay(const QVariantMap& parameters, ShareCompletion completed);

    void onResp(const sdk::social::WechatResponse& response) override;
    static BLSocialResult resultForWeixin(int errCode);

    QString wechatAppId() const { return m_wechatAppId; }
    QString wechatSecret() const { return m_wechatSecret; }
    bool isTimeLine() const { return m_isTimeLine; }

private:
    void failAtOnce(sdk::social::WechatResponse::Kind kind);

    std::shared_ptr<sdk::social::WechatBridge> m_bridge;
    QString m_wechatAppId;
    QString m_wechatSecret;
    // The pending completion: of a login, or of a share or payment.
    AuthCompletion m_authBlock;
    ShareCompletion m_block;
    bool m_isTimeLine = true;
};

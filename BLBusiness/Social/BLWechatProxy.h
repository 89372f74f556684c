#pragma once
// The registry's proxy for WeChat (type 1): sharing to a chat or to the
// timeline. A media message goes in its WeChat form, any other as a text
// request; the scene is the message's "wechat_scene_type_key" when that is
// an integer from 0 to 2, else 1 (the timeline). Results: the response's
// error code; -2 "已取消分享", -1 and -3 to -5 "分享失败", no message
// otherwise.
//
// Nothing in the client starts its login or payment. A login whose
// authorisation brings a code goes on to the WeChat login web API (a
// setting): the code for a token, the token for the user's profile; it
// answers with a user only when both steps bring what they must, else with
// no user and a failure (the web request's code, or -1), never a success.
// The app secret goes only to that API and is never logged.
//
// One pending completion at most; a new request replaces it. Main thread
// only; the proxy lives as long as the registry.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"
#include "sdk/social/WechatBridge.h"

#include <QJsonValue>
#include <QVariantMap>

#include <functional>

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

    // The login's web requests, on the main thread. An answer is the JSON
    // value of the body (undefined when it is not JSON) with code 0, or
    // undefined with kNoAnswerCode when no data arrived.
    using WebCompletion = std::function<void(const QJsonValue& answer, int code)>;
    static constexpr int kNoAnswerCode = -9991;
    void getWechatUserInfoWithCode(const QString& code, AuthCompletion completed);
    // A GET of the path under the login web API.
    void wechatAuthRequestWithPath(const QString& path, const QVariantMap& params, WebCompletion complated);
    // POST and PUT send the parameters as a JSON body, any other method in
    // the query.
    void requestWithUrl(const QString& url, const QByteArray& mehtod, const QVariantMap& params,
                        WebCompletion complated);
    // The address with the escaped "key=value" pairs after "?", or after
    // "&" when it has a query already.
    static QString url(const QString& address, const QVariantMap& appendWithQueryDictionary);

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
    // Web answers that chain into the next request check it first.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
};

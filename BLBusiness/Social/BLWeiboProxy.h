#pragma once
// The registry's proxy for Weibo (type 2): the Weibo login, which ends in
// the user's profile as a BLSocialUser, and sharing a message to Weibo.
// Answers arrive through the return URL (handleOpenURL), the profile later
// from the bridge. Every response that carries both the Weibo user id and
// token stores them under "weibo_user_id" and "weibo_token".
//
// Results: the response's status code, with "成功" (0), "用户取消发送" (-1),
// and for -2, -3, -4, -5, -8, -99 and -100 "分享失败" after a share or
// "微博授权失败" after an authorisation; no message otherwise. A profile
// without a user id gives -2 without a message.
//
// One pending completion at most; a new request replaces it. Main thread
// only; the proxy lives as long as the registry.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"
#include "sdk/social/WeiboBridge.h"

#include <memory>

class BLWeiboProxy : public BLSocialManagerProxyProtocol, public sdk::social::WeiboDelegate {
public:
    static constexpr const char* kWeiboUserIdKey = "weibo_user_id";
    static constexpr const char* kWeiboTokenKey = "weibo_token";
    static constexpr const char* kScope = "all";

    explicit BLWeiboProxy(std::shared_ptr<sdk::social::WeiboBridge> bridge);
    static std::shared_ptr<BLWeiboProxy> proxy(std::shared_ptr<sdk::social::WeiboBridge> bridge);
    static BLSocialConfig weiboConfig();

    void registerWithConfiguration(const BLSocialConfig& config) override;
    bool handleOpenURL(const QUrl& url) override;
    void auth(AuthCompletion completion) override;
    bool isInstalled() const override;
    void share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed) override;

    void didReceiveWeiboResponse(const sdk::social::WeiboResponse& response) override;

    void updateWeiboToken(const QString& token, const QString& userId);
    void getWeiboUserInfoWithUserId(const QString& userId, const QString& accessToken, AuthCompletion completed);
    BLSocialResult resultWith(const sdk::social::WeiboResponse& response) const;

    QString redirectUrl() const { return m_redirectUrl; }
    bool isShare() const { return m_isShare; }
    bool returnAuthToken() const { return m_returnAuthToken; }

private:
    sdk::social::WeiboAuthorizeRequest authorizeRequest() const;
    void failAtOnce(sdk::social::WeiboResponse::Kind kind);

    std::shared_ptr<sdk::social::WeiboBridge> m_bridge;
    // The pending completion: of a login or of a share, never both.
    AuthCompletion m_authBlock;
    ShareCompletion m_shareBlock;
    QString m_redirectUrl;
    bool m_isShare = false;
    bool m_returnAuthToken = false;
};

#pragma once
// The registry's proxy for QQ (type 3): sharing to a QQ chat (content flag
// 4) or, when the message's "tencent_qq_scene_type_key" is 2, to QQ space
// (text and pictures with flag 1, other kinds through the QQ-space send).
//
// Handing a share over answers a send code at once: -1 and 1 to 6 are a
// failure, answered at once with code 3 "分享失败" and the completion
// cleared (so one share gets one answer); 0 means the answer comes later as
// a share response: an error description "the user give up the current
// operation" gives 6 "已取消分享", any other 6 "分享失败", none code 0.
//
// Its login only hands its request to the bridge; nothing in the client
// starts it. One pending completion at most; a new request replaces it.
// Main thread only; the proxy lives as long as the registry.
#include "BLBusiness/Social/BLSocialManagerProxyProtocol.h"
#include "sdk/social/QQBridge.h"

#include <memory>
#include <optional>

class BLQQProxy : public BLSocialManagerProxyProtocol,
                  public sdk::social::QQDelegate,
                  public sdk::social::QQAuthDelegate {
public:
    static constexpr const char* kSceneTypeKey = "tencent_qq_scene_type_key";
    static constexpr int kQZoneScene = 2;
    // Result types.
    static constexpr int kNotLoggedIn = 1;
    static constexpr int kNoNetwork = 2;
    static constexpr int kSendFailed = 3;
    static constexpr int kIncompleteUser = 4;
    static constexpr int kUserInfoFailed = 5;
    static constexpr int kShareFailed = 6;

    explicit BLQQProxy(std::shared_ptr<sdk::social::QQBridge> bridge);
    static std::shared_ptr<BLQQProxy> proxy(std::shared_ptr<sdk::social::QQBridge> bridge);
    static BLSocialConfig qqConfig();

    void registerWithConfiguration(const BLSocialConfig& config) override;
    bool handleOpenURL(const QUrl& url) override;
    void auth(AuthCompletion completion) override;
    bool isInstalled() const override;
    void share(std::shared_ptr<BLSocialMessage> message, ShareCompletion completed) override;

    void requestQQWithMessage(const BLSocialMessage& message);
    static std::optional<QString> handleQQSendResult(int sendCode);
    static BLSocialResult resultForErrorType(int type, const std::optional<QString>& message);

    // QQDelegate
    void onResp(const sdk::social::QQShareResponse& response) override;
    // QQAuthDelegate
    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void getUserInfoResponse(const sdk::social::QQUserInfoResponse& response) override;

private:
    std::shared_ptr<sdk::social::QQBridge> m_bridge;
    // The pending completion: of a share or of a login, never both.
    ShareCompletion m_block;
    AuthCompletion m_authBlock;
};

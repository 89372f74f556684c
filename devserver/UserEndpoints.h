#pragma once
// Profiles, the host list, invite codes, reports and the push client id.
#include "devserver/EndpointGroup.h"

namespace devserver {

class UserEndpoints : public EndpointGroup {
public:
    static constexpr int kMaxNickname = 15;
    static constexpr int kMaxIntroduction = 100;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply queryUserInfo(ApiRequest& request);
    ApiReply setUserInfo(ApiRequest& request);
    ApiReply bindGt(ApiRequest& request);
    ApiReply queryInviteCodes(ApiRequest& request);
    ApiReply checkInviteCode(ApiRequest& request);
    ApiReply report(ApiRequest& request);
    ApiReply queryAnchors(ApiRequest& request);
};

} // namespace devserver

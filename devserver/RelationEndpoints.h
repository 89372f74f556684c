#pragma once
// Follows: follow, unfollow, the follow state, and the follow and fan lists.
#include "devserver/EndpointGroup.h"

namespace devserver {

class RelationEndpoints : public EndpointGroup {
public:
    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply setFollowing(ApiRequest& request, bool following);
    ApiReply isFollow(ApiRequest& request);
    // follows: the users the signed-in user follows; otherwise its fans.
    ApiReply list(ApiRequest& request, bool follows);
};

} // namespace devserver

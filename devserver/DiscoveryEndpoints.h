#pragma once
// The feeds: the home timeline, the global timeline and the upcoming lives.
#include "devserver/EndpointGroup.h"

#include <QJsonArray>

namespace devserver {

class Paging;

class DiscoveryEndpoints : public EndpointGroup {
public:
    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply homeTimeline(ApiRequest& request);
    ApiReply globalTimeline(ApiRequest& request);
    ApiReply previewTimeline(ApiRequest& request);

    // One page of rooms (after "WHERE ..." and "ORDER BY ...") as feed
    // entries {"paid", "userResp", "roomResq"} for the signed-in user.
    ApiReply page(ApiRequest& request, const QString& filterAndOrder);
};

} // namespace devserver

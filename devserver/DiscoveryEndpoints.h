#pragma once
// The feeds: the home timeline, the global timeline and the upcoming lives.
#include "devserver/EncodedPageCache.h"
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
    // entries {"paid", "userResp", "roomResq"} for the signed-in user;
    // pages are kept encoded until the database changes.
    ApiReply page(ApiRequest& request, const QString& feed, const QString& filterAndOrder);
    QJsonObject buildPage(qint64 viewer, const Paging& paging, const QString& filterAndOrder);

    EncodedPageCache m_pages;
};

} // namespace devserver

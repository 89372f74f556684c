#pragma once
// The configuration answer and the feed header with its banners.
#include "devserver/EndpointGroup.h"

namespace devserver {

class ConfigEndpoints : public EndpointGroup {
public:
    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;

private:
    ApiReply configuration(ApiRequest& request);
    ApiReply homepage(ApiRequest& request);
};

} // namespace devserver

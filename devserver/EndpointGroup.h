/*
 * Base of the endpoint groups. Each group keeps a reference to the shared ServerContext, and its
 * registerRoutes() adds handlers to ctx.router through get() and post(). Those helpers put every
 * path under the API prefix.
 */
#pragma once
// Base of the endpoint groups: each registers its paths with the router.
#include "devserver/Router.h"
#include "devserver/ServerContext.h"

namespace devserver {

class EndpointGroup {
public:
    explicit EndpointGroup(ServerContext& context) : ctx(context) {}
    virtual ~EndpointGroup() = default;
    EndpointGroup(const EndpointGroup&) = delete;
    EndpointGroup& operator=(const EndpointGroup&) = delete;

    virtual void registerRoutes() = 0;

    // For example, "/feed" becomes "/api/v2/feed".
    static QString apiPath(const QString& path) { return QStringLiteral("/api/v2") + path; }

protected:
    using Access = Router::Access;

    // Registers a GET handler under apiPath(path), with the given access rule, in the shared
    // router.
    void get(const QString& path, Access access, Router::Handler handler)
    {
        ctx.router.add(apiPath(path), QHttpServerRequest::Method::Get, access, std::move(handler));
    }
    void post(const QString& path, Access access, Router::Handler handler)
    {
        ctx.router.add(apiPath(path), QHttpServerRequest::Method::Post, access, std::move(handler));
    }

    // A reference, so the ServerContext must outlive every group registered on it.
    ServerContext& ctx;
};

} // namespace devserver

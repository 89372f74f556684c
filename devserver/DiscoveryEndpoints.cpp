/*
 * Serves three room feeds (home, global and upcoming) that differ only in the SQL filter and order
 * they pass to page. page checks that the uid is the caller's, expires overdue rooms, and then
 * serves a cached encoded page while the database generation is unchanged. Otherwise buildPage
 * queries one page of rooms, attaches each host's user object, and the encoded result is cached
 * under the current generation.
 */
#include "devserver/DiscoveryEndpoints.h"

#include "devserver/Database.h"
#include "devserver/Paging.h"
#include "devserver/Rooms.h"
#include "devserver/Users.h"

#include <QHash>
#include <QJsonDocument>

namespace devserver {

void DiscoveryEndpoints::registerRoutes()
{
    get("/room/homeTimeline", Access::User, [this](ApiRequest& r) { return homeTimeline(r); });
    get("/room/globalTimeline", Access::User, [this](ApiRequest& r) { return globalTimeline(r); });
    get("/room/preview_timeline", Access::User, [this](ApiRequest& r) { return previewTimeline(r); });
}

ApiReply DiscoveryEndpoints::page(ApiRequest& request, const QString& feed, const QString& filterAndOrder)
{
    request.requireSelf(request.integer("uid"), "uid");
    const Paging paging = Paging::read(request);
    const qint64 viewer = request.user();
    // Overdue rooms are expired before the cache lookup. Any row this changes raises the
    // generation, so a page cached before the expiry cannot be served after it.
    ctx.rooms.expireOverdue();
    const EncodedPageCache::Key key{feed, viewer, paging.pageNo(), paging.pageSize()};
    if (std::optional<QByteArray> kept = m_pages.find(key, ctx.db.generation()))
        return ApiReply::encoded(*std::move(kept));
    QByteArray encoded = QJsonDocument(buildPage(viewer, paging, filterAndOrder)).toJson(QJsonDocument::Compact);
    // The generation is read after building, so the page is stored under the state it was built
    // from.
    m_pages.insert(key, ctx.db.generation(), encoded);
    return ApiReply::encoded(std::move(encoded));
}

QJsonObject DiscoveryEndpoints::buildPage(qint64 viewer, const Paging& paging, const QString& filterAndOrder)
{
    const QList<QVariantMap> rows =
        ctx.rooms.select(viewer, filterAndOrder + " LIMIT ? OFFSET ?", {paging.pageSize(), paging.offset()});
    QHash<qint64, QJsonObject> hosts;
    QJsonArray entries;
    for (const QVariantMap& row : rows) {
        const qint64 host = row.value("uid").toLongLong();
        // Host objects are built once per host per page. Ten rooms from one host call users.json
        // once.
        if (!hosts.contains(host))
            hosts.insert(host, ctx.users.json(host, viewer));
        entries.append(QJsonObject{{"paid", row.value("paid").toLongLong() != 0},
                                   {"userResp", hosts.value(host)},
                                   {"roomResq", ctx.rooms.json(row, viewer)}});
    }
    return QJsonObject{{"pageNo", paging.pageNo()}, {"pageSize", paging.pageSize()}, {"data", entries}};
}

ApiReply DiscoveryEndpoints::homeTimeline(ApiRequest& request)
{
    // Lives on air first (latest start first), then the upcoming ones
    // (soonest first), then the ended ones (latest end first).
    return page(request, QStringLiteral("home"),
                "WHERE r.hidden = 0 AND r.status IN (1, 4, 11, 10, 19)"
                " ORDER BY CASE WHEN r.status IN (4, 11) THEN 0 WHEN r.status = 1 THEN 1 ELSE 2 END,"
                " CASE WHEN r.status IN (4, 11) THEN -r.actual_ms WHEN r.status = 1 THEN r.live_start_ms"
                " ELSE -r.end_ms END, r.id DESC");
}

ApiReply DiscoveryEndpoints::globalTimeline(ApiRequest& request)
{
    return page(request, QStringLiteral("global"), "WHERE r.hidden = 0 ORDER BY r.id DESC");
}

ApiReply DiscoveryEndpoints::previewTimeline(ApiRequest& request)
{
    // Status 1 only, earliest start first, with the id settling ties in a stable order.
    return page(request, QStringLiteral("preview"), "WHERE r.hidden = 0 AND r.status = 1 ORDER BY r.live_start_ms, r.id");
}

} // namespace devserver

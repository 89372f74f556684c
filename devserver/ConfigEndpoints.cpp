/*
 * Two public routes. The configuration answer gives the base address of stored files. The homepage
 * gives the banner list and two counts, with each banner's picture and link turned into public
 * addresses through ctx.urls.
 */
#include "devserver/ConfigEndpoints.h"

#include "devserver/Database.h"
#include "devserver/PublicUrls.h"
#include "devserver/Rooms.h"

#include <QJsonArray>

namespace devserver {

void ConfigEndpoints::registerRoutes()
{
    post("/configuration/query", Access::Public, [this](ApiRequest& r) { return configuration(r); });
    get("/room/homepage", Access::Public, [this](ApiRequest& r) { return homepage(r); });
}

ApiReply ConfigEndpoints::configuration(ApiRequest&)
{
    return QJsonObject{{"picturePath", ctx.urls.filesBase()}};
}

ApiReply ConfigEndpoints::homepage(ApiRequest&)
{
    // Runs before the counts below, so previewLiveCount is read after whatever expireOverdue
    // changes.
    ctx.rooms.expireOverdue();
    QJsonArray banners;
    for (const QVariantMap& row :
         ctx.db.rows("SELECT id, adv_id, pic, link, link_type, params FROM banners ORDER BY sort, id")) {
        banners.append(QJsonObject{{"id", row.value("id").toLongLong()},
                                   {"advId", row.value("adv_id").toLongLong()},
                                   {"picUrl", ctx.urls.file(row.value("pic").toString())},
                                   {"link", ctx.urls.link(row.value("link").toString())},
                                   {"linkType", row.value("link_type").toLongLong()},
                                   {"params", row.value("params").toString()}});
    }
    return QJsonObject{
        {"advInfoList", banners},
        {"liveHostCount", ctx.db.integer("SELECT COUNT(*) FROM users WHERE is_anchor = 1")},
        {"previewLiveCount", ctx.db.integer("SELECT COUNT(*) FROM rooms WHERE hidden = 0 AND status = 1")},
    };
}

} // namespace devserver

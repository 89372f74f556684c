/*
 * Serves two routes for signed-in users. writeMsg stores a picture record for a live the caller
 * hosts, tagged with its offset in ms from the live's actual start. readMsg returns the records of
 * one type whose offset falls in a window of pageSize minutes from cursor. The offset ties them
 * together: written as now minus actual_ms, read back by range, with the start time added to each
 * item.
 */
#include "devserver/RecordEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/Rooms.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace devserver {

void RecordEndpoints::registerRoutes()
{
    post("/message/writeMsg", Access::User, [this](ApiRequest& r) { return writeMsg(r); });
    get("/message/readMsg", Access::User, [this](ApiRequest& r) { return readMsg(r); });
}

QString RecordEndpoints::pictureContent(const QString& sent)
{
    // Text that is not a JSON object gives an empty object, so picture is undefined and the check
    // below throws.
    const QJsonDocument document = QJsonDocument::fromJson(sent.toUtf8());
    const QJsonValue picture = document.object().value("picUrl");
    if (!document.isObject() || !picture.isString())
        throw ApiError::badInput("content");
    // Only a stored picture's name is kept; the playback screen puts the
    // picture base address in front of it.
    const QString name = FileStore::nameFromAddress(picture.toString());
    // Stored as compact JSON holding only picUrl; any other field sent is dropped.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"picUrl", name}}).toJson(QJsonDocument::Compact));
}

ApiReply RecordEndpoints::writeMsg(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    if (request.integer("bizType") != kPictureType)
        throw ApiError::badInput("bizType");
    // The live's start as the host knows it; the server keeps its own.
    request.optionalInteger("actualStartTime");
    const QString content = pictureContent(request.text("content", 1024));
    // The name is parsed back out of the stored content and must be a file the store holds.
    if (!ctx.files.contains(QJsonDocument::fromJson(content.toUtf8()).object().value("picUrl").toString()))
        throw ApiError(Code::NotFound, QStringLiteral("图片不存在"));
    const QVariantMap room = ctx.rooms.requireHosted(roomId, request.user());
    if (!Rooms::isLive(room.value("status").toLongLong()))
        throw ApiError(Code::Conflict, QStringLiteral("直播未在进行中"));
    // Clamped at 0, so a clock reading before actual_ms records offset 0.
    const qint64 relative = qMax<qint64>(0, nowMs() - room.value("actual_ms").toLongLong());
    ctx.db.exec("INSERT INTO records(room_id, owner_uid, biz_type, relative_ms, content, created_ms)"
                " VALUES(?, ?, ?, ?, ?, ?)",
                {roomId, request.user(), kPictureType, relative, content, nowMs()});
    return QJsonObject{{"relativeTime", relative}};
}

ApiReply RecordEndpoints::readMsg(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    const qint64 type = request.integer("bizType");
    const qint64 minutes = request.integer("pageSize");
    const qint64 cursor = request.integer("cursor");
    if (minutes < 1 || minutes > kMaxWindowMinutes)
        throw ApiError::badInput("pageSize");
    if (cursor < 0)
        throw ApiError::badInput("cursor");
    const QVariantMap room = ctx.rooms.require(roomId, request.user());
    Rooms::requireHearing(room, request.user());
    // Example: cursor 0 and pageSize 5 read offsets in [0, 300000); the reply's cursor 300000
    // starts the next window.
    const qint64 windowEnd = cursor + minutes * 60 * 1000;
    QJsonArray records;
    // Records with the same offset come back in insertion order (by id).
    for (const QVariantMap& row :
         ctx.db.rows("SELECT owner_uid, biz_type, relative_ms, content FROM records"
                     " WHERE room_id = ? AND biz_type = ? AND relative_ms >= ? AND relative_ms < ?"
                     " ORDER BY relative_ms, id",
                     {roomId, type, cursor, windowEnd})) {
        records.append(QJsonObject{{"liveRealStartTime", room.value("actual_ms").toLongLong()},
                                   {"relativeTime", row.value("relative_ms").toLongLong()},
                                   {"roomId", roomId},
                                   {"ownerUid", row.value("owner_uid").toLongLong()},
                                   {"bizType", row.value("biz_type").toLongLong()},
                                   {"content", row.value("content").toString()}});
    }
    return QJsonObject{{"cursor", windowEnd}, {"data", records}};
}

} // namespace devserver

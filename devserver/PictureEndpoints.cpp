/*
 * Serves the host's picture endpoints of a room: the published pictures and the picture board,
 * both kept as rows of room_pictures that differ only by kind. An upload is checked on the
 * request: its count, the room's total and each picture's first bytes. It is then handed to
 * ctx.pictures, which reads every header (so checkPixelsInAll can refuse it before any decode) and
 * decodes the pictures. The finish callback then stores the files and rows in one transaction and
 * builds the reply. Listing and deleting touch only the rows, never the stored files.
 */
#include "devserver/PictureEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/PictureWork.h"
#include "devserver/PublicUrls.h"
#include "devserver/Rooms.h"

#include <QJsonArray>

namespace devserver {

void PictureEndpoints::registerRoutes()
{
    // Every route needs a signed-in user; which rooms that user may touch is checked inside each
    // handler.
    post("/room/pubPic", Access::User, [this](ApiRequest& r) { return pubPic(r); });
    get("/room/pubPicList", Access::User, [this](ApiRequest& r) { return pubPicList(r); });
    post("/room/uploadBackgroundPics", Access::User, [this](ApiRequest& r) { return uploadBackgroundPics(r); });
    get("/room/queryBackgroundPics", Access::User, [this](ApiRequest& r) { return queryBackgroundPics(r); });
    post("/room/deleteBackgroundPics", Access::User, [this](ApiRequest& r) { return deleteBackgroundPics(r); });
}

// ORDER BY id lists pictures in the order they were stored, each turned into a public file
// address.
QJsonArray PictureEndpoints::addresses(qint64 roomId, Kind kind)
{
    QJsonArray list;
    for (const QVariantMap& row :
         ctx.db.rows("SELECT name FROM room_pictures WHERE room_id = ? AND kind = ? ORDER BY id", {roomId, int(kind)}))
        list.append(ctx.urls.file(row.value("name").toString()));
    return list;
}

qint64 PictureEndpoints::heldPictures(qint64 roomId, Kind kind)
{
    return ctx.db.integer("SELECT COUNT(*) FROM room_pictures WHERE room_id = ? AND kind = ?", {roomId, int(kind)});
}

void PictureEndpoints::checkPixelsInAll(const QList<QSize>& sizes)
{
    // Products are taken in qint64, as one width times height near the int limits would overflow
    // int.
    qint64 pixels = 0;
    for (const QSize& size : sizes)
        pixels += qint64(size.width()) * size.height();
    if (pixels > kMaxPixelsPerUpload)
        throw ApiError(Code::TooLarge,
                       QStringLiteral("一次上传的图片合计不能超过%1张%2×%2")
                           .arg(kMaxPixelsPerUpload / PictureCheck::kMaxPixels)
                           .arg(PictureCheck::kMaxSide));
}

ApiReply PictureEndpoints::store(qint64 uid, qint64 roomId, Kind kind, const QList<MultipartPart>& parts,
                                const std::function<ApiReply(const QStringList& urls)>& respond)
{
    if (parts.isEmpty())
        throw ApiError(Code::BadInput, QStringLiteral("缺少图片"));
    if (parts.size() > kMaxPerUpload)
        throw ApiError(Code::BadInput, QStringLiteral("一次最多上传%1张图片").arg(kMaxPerUpload));
    // A room holding 55 pictures takes an upload of 5 (60 in all) but refuses one of 6 (61 >
    // kMaxPerRoom).
    if (heldPictures(roomId, kind) + parts.size() > kMaxPerRoom)
        throw ApiError(Code::Conflict, QStringLiteral("图片数量已达上限"));
    // Every part is checked before any is kept; the headers first (off
    // this thread, as a header alone may take long to read), so an upload
    // too large in all is refused before a pixel is decoded.
    QList<QByteArray> pictures;
    for (const MultipartPart& part : parts) {
        PictureCheck::checkBytes(part.data);
        pictures.append(part.data);
    }
    // Runs once every picture is decoded, so the checks made on the request are no longer enough
    // on their own.
    const auto finish = [this, uid, roomId, kind, respond](const QList<FileStore::Prepared>& prepared) {
        QStringList urls;
        ctx.db.transaction([&] {
            // The room may have been deleted while these decoded.
            ctx.rooms.requireHosted(roomId, uid);
            // Another upload may have filled the room while these decoded.
            if (heldPictures(roomId, kind) + prepared.size() > kMaxPerRoom)
                throw ApiError(Code::Conflict, QStringLiteral("图片数量已达上限"));
            for (const FileStore::Prepared& picture : prepared) {
                // Each file is written inside the transaction, so a throw from the recheck above
                // stores no row, and no file either.
                const QString name = ctx.files.storeFile(picture.bytes, picture.extension);
                ctx.db.exec("INSERT OR IGNORE INTO room_pictures(room_id, kind, name, created_ms) VALUES(?, ?, ?, ?)",
                            {roomId, int(kind), name, nowMs()});
                urls.append(ctx.urls.file(name));
            }
        });
        return respond(urls);
    };
    // The uid makes the upload count toward that user's bound on uploads waiting, and
    // checkPixelsInAll runs on the headers' sizes before any decode.
    return ctx.pictures.prepare(uid, pictures, FileStore::Picture, finish, {}, checkPixelsInAll);
}

ApiReply PictureEndpoints::pubPic(ApiRequest& request)
{
    request.acceptFilesOnly({"pubPic"});
    // The uid field must name the signed-in user; the room is checked again in finish, after
    // decoding.
    request.requireSelf(request.integer("uid"), "uid");
    const qint64 roomId = request.integer("roomId");
    ctx.rooms.requireHosted(roomId, request.user());
    return store(request.user(), roomId, Published, request.files("pubPic"), [this, roomId](const QStringList& urls) {
        // parts was not empty, so urls holds at least one address and first() names the first
        // picture stored.
        return ApiReply(QJsonObject{{"picUrl", urls.first()}, {"list", addresses(roomId, Published)}});
    });
}

ApiReply PictureEndpoints::pubPicList(ApiRequest& request)
{
    request.requireSelf(request.integer("uid"), "uid");
    const qint64 roomId = request.integer("roomId");
    ctx.rooms.requireHosted(roomId, request.user());
    return QJsonObject{{"list", addresses(roomId, Published)}};
}

ApiReply PictureEndpoints::uploadBackgroundPics(ApiRequest& request)
{
    request.acceptFilesOnly({"picFiles"});
    const qint64 roomId = request.integer("roomId");
    ctx.rooms.requireHosted(roomId, request.user());
    return store(request.user(), roomId, Board, request.files("picFiles"), [](const QStringList& urls) {
        return ApiReply(QJsonObject{{"picUrls", QJsonArray::fromStringList(urls)}});
    });
}

ApiReply PictureEndpoints::queryBackgroundPics(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    ctx.rooms.requireHosted(roomId, request.user());
    return QJsonObject{{"picUrls", addresses(roomId, Board)}};
}

ApiReply PictureEndpoints::deleteBackgroundPics(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    // The client sends a full address of up to 512 characters; only the stored file name it holds
    // is matched against the rows.
    const QString name = FileStore::nameFromAddress(request.text("picNames", 512));
    ctx.rooms.requireHosted(roomId, request.user());
    // The file itself stays: playback records may still show it.
    if (ctx.db.exec("DELETE FROM room_pictures WHERE room_id = ? AND kind = ? AND name = ?", {roomId, int(Board), name})
            .rowsAffected
        == 0)
        throw ApiError(Code::NotFound, QStringLiteral("图片不存在"));
    ApiReply reply(QJsonObject{{"picUrls", addresses(roomId, Board)}});
    reply.message = QStringLiteral("删除成功");
    return reply;
}

} // namespace devserver

/*
 * Live-room operations, each mapping its arguments onto its catalogue row through send. The cover
 * and picture operations pass image bytes as the upload part's data, either jpegData of a QImage
 * or raw bytes; the other operations send ids alone. A few operations check their input first and
 * return an empty id without sending.
 */
#include "BLBusiness/API/BLAPIManager.h"

#include <spdlog/spdlog.h>

#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Session/BLUserInfo.h"

using Id = BLAPIEndpointId;

QString BLAPIManager::createRoom(const BLRoom& room, const QImage& backGroundImage, Callback callback)
{
    // The price goes as the row's PriceText (six decimals), and the start time and uid as decimal
    // text.
    return send(Id::CreateRoom,
                {{"liveStartTime", room.liveStartTime()},
                 {"title", room.title()},
                 {"uid", BLUserInfo::uid()},
                 {"price", room.price()},
                 {"introduce", room.introduce()}},
                std::move(callback), true, jpegData(backGroundImage));
}

QString BLAPIManager::uploadImage(const QImage& image, qint64 anchorId, qint64 roomId, Callback callback)
{
    // anchorId is sent as the uid parameter.
    return send(Id::PublishPicture, {{"uid", anchorId}, {"roomId", roomId}}, std::move(callback), true,
                jpegData(image));
}

QString BLAPIManager::startLive(qint64 roomId, Callback callback)
{
    return send(Id::StartLive, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::lisnerEnterRoom(qint64 roomId, Callback callback)
{
    return send(Id::CountWatcher, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::cancelLive(qint64 roomId, Callback callback)
{
    return send(Id::CancelLive, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::updateLive(qint64 roomId, const QByteArray& imageData, const QString& introduce,
                                 Callback callback)
{
    // With a new cover the introduction always goes along, as it is.
    Args values{{"roomId", roomId}};
    // E.g. a new cover with an empty introduction still sends introduce as ""; no cover and no
    // text send roomId alone.
    if (!introduce.isEmpty() || !imageData.isEmpty())
        values.append({"introduce", introduce});
    return send(Id::UpdateLive, values, std::move(callback), true, imageData);
}

QString BLAPIManager::queryRoomWithID(qint64 roomId, Callback callback)
{
    return send(Id::QueryRoom, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::anthorEndLive(qint64 roomId, Callback callback)
{
    return send(Id::AnthorEndLive, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::audienceEndLive(qint64 roomId, Callback callback)
{
    return send(Id::AudienceEndLive, {{"roomId", roomId}}, std::move(callback));
}

QString BLAPIManager::getPictureWithAnchorID(qint64 anchorId, qint64 roomId, Callback callback)
{
    // The row lists roomId before uid, both as decimal text.
    return send(Id::PublishedPictureList, {{"roomId", roomId}, {"uid", anchorId}}, std::move(callback));
}

QString BLAPIManager::uploadImage(qint64 roomId, const QByteArray& image, Callback callBack)
{
    // Empty bytes are refused before any request: the refusal is logged, nothing is sent and an
    // empty id is returned.
    if (image.isEmpty()) {
        spdlog::info("【上传直播间图片】图片无效");
        return QStringLiteral("");
    }
    return send(Id::UploadBackgroundPics, {{"roomId", roomId}}, std::move(callBack), true, image);
}

QString BLAPIManager::fetchImageList(qint64 roomId, Callback callBack)
{
    return send(Id::QueryBackgroundPics, {{"roomId", roomId}}, std::move(callBack));
}

QString BLAPIManager::deleteImageArray(const QStringList& array, qint64 roomId, Callback callBack)
{
    if (array.isEmpty())
        return QStringLiteral("");
    // Only the list's first name goes as picNames; an empty list returns an empty id without a
    // request.
    return send(Id::DeleteBackgroundPics, {{"roomId", roomId}, {"picNames", array.first()}}, std::move(callBack));
}

QString BLAPIManager::uploadLikeNumberWithRoomID(qint64 roomId, qint64 likeNumber, Callback callback)
{
    return send(Id::CountLikes, {{"roomId", roomId}, {"likes", likeNumber}}, std::move(callback));
}

#pragma once
// A live's operations on the service: creating it with a cover, changing
// its introduction or cover, starting it, counting a listener in,
// cancelling, looking it up, ending it for the host or a listener, and
// reporting its likes. Pages and the router create one per use; each
// operation returns the request id so that the page can stop it.
#include <QImage>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLLiveEnd.h"
#include "BLBusiness/Models/BLRoom.h"

class BLLiveService : public BLCoreService {
public:
    // The value: the answer's body as it came.
    using ResultCallback = BLAnswerCallback<QJsonValue>;
    using RoomCallback = BLAnswerCallback<BLRoom>;
    using LiveEndCallback = BLAnswerCallback<BLLiveEnd>;
    using SuccessCallback = BLAnswerCallback<void>;
    // The value: the body's "list" entry, when the body has one.
    using ListCallback = BLAnswerCallback<QJsonValue>;

    explicit BLLiveService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // The result as it came; the publish page reads the room itself. An
    // answer without data is a failure like any other.
    QString createRoom(const BLRoom& room, const QImage& backGroundImage, ResultCallback callback);
    // A null image keeps the cover; a new one goes as JPEG.
    QString updateLive(qint64 roomId, const QImage& image, const QString& introduce, RoomCallback callback);
    QString startLive(qint64 roomId, RoomCallback callback);
    QString enterLive(qint64 roomId, ResultCallback callback);
    QString cancelLive(qint64 roomId, ResultCallback callback);
    QString queryRoomWithID(qint64 roomId, RoomCallback callback);
    QString anthorEndLive(qint64 roomId, LiveEndCallback callback);
    QString audienceEndLive(qint64 roomId, LiveEndCallback callback);
    QString uploadLikeNumberWithRoomID(qint64 roomId, qint64 LikeNumber, SuccessCallback callback);
    QString uploadImage(const QImage& image, qint64 anchorId, qint64 roomId, ResultCallback callback);
    // The body's "list" entry, when the body has one.
    QString getPictureWithAnchorID(qint64 anchorId, qint64 roomID, ListCallback callback);

    // "房间信息错误": a start or look-up answered without a room.
    static QString roomInfoErrorString();
};

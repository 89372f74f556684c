/*
 * Sends a live's requests through BLAPIManager, each callback passed through answerFor with this
 * service, and turns the results into typed answers with two local helpers. recordAnswer parses a
 * room or end summary from a dictionary body, and bodyAnswer passes the raw data along with the
 * result. Start and look-up give recordAnswer a substitute message for a successful answer with no
 * usable body; the other record calls fall back to the result's message. Likes answer with outcome
 * only, and the picture fetch picks out the body's "list" entry.
 */
#include "BLBusiness/Services/BLLiveService.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLCore/BLLocalization.h"

using BLServiceSupport::answerFor;
using BLServiceSupport::dictionaryBody;

namespace {

// A room or end figures from a successful answer whose body is a
// non-empty dictionary; otherwise a failure with the result's message, or
// with `noRecordMessage` when given and the answer itself succeeded.
template<class T>
std::function<void(BLLiveService*, const BLAPIResult&)> recordAnswer(BLAnswerCallback<T> callback,
                                                                     const QString& noRecordMessage = {})
{
    return [callback = std::move(callback), noRecordMessage](BLLiveService* alive, const BLAPIResult& result) {
        if (!callback)
            return;
        // T::parse builds the record from the dictionary, and answerWithResult wraps it together
        // with the result.
        if (const std::optional<QJsonObject> body = dictionaryBody(result)) {
            callback(BLServiceSupport::answerWithResult(T::parse(*body), result));
            return;
        }
        // The substitute is used only when the request succeeded and a message was given; the
        // default {} is a null QString, meaning none. For example, a successful start with an
        // empty body fails with roomInfoErrorString(), while a successful update with an empty
        // body fails with the result's message.
        const bool replaced = result.isSucceeded() && !noRecordMessage.isNull();
        callback(BLServiceSupport::failedAnswer<T>(result, replaced ? noRecordMessage : result.message()));
    };
}

// The body as it came, whatever the code.
std::function<void(BLLiveService*, const BLAPIResult&)> bodyAnswer(BLLiveService::ResultCallback callback)
{
    return [callback = std::move(callback)](BLLiveService* alive, const BLAPIResult& result) {
        // There is no check of the code, so a failed result still reaches the callback with
        // whatever data it holds.
        if (callback)
            callback(BLServiceSupport::answerWithResult<QJsonValue>(result.data(), result));
    };
}

} // namespace

QString BLLiveService::roomInfoErrorString()
{
    // Localized anew on each call.
    return BLLocalizedString(QStringLiteral("房间信息错误"));
}

QString BLLiveService::createRoom(const BLRoom& room, const QImage& backGroundImage, ResultCallback callback)
{
    return own(BLAPIManager::createRoom(room, backGroundImage,
                                    answerFor<BLLiveService>(this, bodyAnswer(std::move(callback)))));
}

QString BLLiveService::updateLive(qint64 roomId, const QImage& image, const QString& introduce, RoomCallback callback)
{
    // Unlike createRoom, which passes the image as it is, the update sends JPEG data.
    return own(BLAPIManager::updateLive(roomId, BLAPIManager::jpegData(image), introduce,
                                    answerFor<BLLiveService>(this, recordAnswer<BLRoom>(std::move(callback)))));
}

QString BLLiveService::startLive(qint64 roomId, RoomCallback callback)
{
    // A successful start without a room fails here, so BLLiveRoomBackend reports it as not
    // started.
    return own(BLAPIManager::startLive(
        roomId, answerFor<BLLiveService>(this, recordAnswer<BLRoom>(std::move(callback), roomInfoErrorString()))));
}

QString BLLiveService::enterLive(qint64 roomId, ResultCallback callback)
{
    return own(BLAPIManager::lisnerEnterRoom(roomId, answerFor<BLLiveService>(this, bodyAnswer(std::move(callback)))));
}

QString BLLiveService::cancelLive(qint64 roomId, ResultCallback callback)
{
    return own(BLAPIManager::cancelLive(roomId, answerFor<BLLiveService>(this, bodyAnswer(std::move(callback)))));
}

QString BLLiveService::queryRoomWithID(qint64 roomId, RoomCallback callback)
{
    return own(BLAPIManager::queryRoomWithID(
        roomId, answerFor<BLLiveService>(this, recordAnswer<BLRoom>(std::move(callback), roomInfoErrorString()))));
}

QString BLLiveService::anthorEndLive(qint64 roomId, LiveEndCallback callback)
{
    // Host and listener ends parse the same way and differ only by endpoint; neither gives a
    // substitute message.
    return own(BLAPIManager::anthorEndLive(roomId,
                                       answerFor<BLLiveService>(this, recordAnswer<BLLiveEnd>(std::move(callback)))));
}

QString BLLiveService::audienceEndLive(qint64 roomId, LiveEndCallback callback)
{
    return own(BLAPIManager::audienceEndLive(roomId,
                                         answerFor<BLLiveService>(this, recordAnswer<BLLiveEnd>(std::move(callback)))));
}

QString BLLiveService::uploadLikeNumberWithRoomID(qint64 roomId, qint64 LikeNumber, SuccessCallback callback)
{
    return own(BLAPIManager::uploadLikeNumberWithRoomID(
        roomId, LikeNumber,
        answerFor<BLLiveService>(this,
                                 [callback = std::move(callback)](BLLiveService* alive, const BLAPIResult& result) {
                                     // Only the outcome and message return; the body is ignored.
                                     if (callback)
                                         callback(BLServiceSupport::resultAnswer(result, result.message()));
                                 })));
}

QString BLLiveService::uploadImage(const QImage& image, qint64 anchorId, qint64 roomId, ResultCallback callback)
{
    return own(BLAPIManager::uploadImage(image, anchorId, roomId,
                                     answerFor<BLLiveService>(this, bodyAnswer(std::move(callback)))));
}

QString BLLiveService::getPictureWithAnchorID(qint64 anchorId, qint64 roomID, ListCallback callback)
{
    return own(BLAPIManager::getPictureWithAnchorID(
        anchorId, roomID,
        answerFor<BLLiveService>(this,
                                 [callback = std::move(callback)](BLLiveService* alive, const BLAPIResult& result) {
                                     if (!callback)
                                         return;
                                     // The list stays empty when the data is not an object or has
                                     // no "list" key. Only an undefined value is dropped, so
                                     // {"list": null} passes a null value, while {} passes
                                     // nullopt.
                                     std::optional<QJsonValue> list;
                                     if (result.data().isObject()) {
                                         const QJsonValue entry = result.data().toObject().value(QLatin1String("list"));
                                         if (!entry.isUndefined())
                                             list = entry;
                                     }
                                     callback(BLServiceSupport::answerWithResult(list, result));
                                 })));
}

/*
 * Wraps the record write and read endpoints as class operations; both handlers run on the main
 * thread through answerOnMain and call the callback once, when one was given.
 */
#include "BLBusiness/Services/BLRecordService.h"

#include <cmath>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLServiceSupport.h"
#include "BLCore/BLLocalization.h"

QString BLRecordService::recordFormatErrorString()
{
    return BLLocalizedString(QStringLiteral("回放数据格式不完整"));
}

qint64 BLRecordService::totalTimeForDuration(double seconds)
{
    // Zero, negative, NaN and infinite lengths give 0 minutes.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return 0;
    // 120 s gives exactly 2, 121 s gives 3.
    return qint64(std::ceil(float(seconds) / 60.0f));
}

QString BLRecordService::writeRecordMessge(BLRecord record, WriteCallBack callBack)
{
    QJsonObject body{
        {QStringLiteral("actualStartTime"), record.liveRealStartTime()},
        {QStringLiteral("roomId"), record.roomID()},
        {QStringLiteral("bizType"), record.type()},
    };
    // A record without content sends no content key at all.
    if (std::optional<BLReordContent>& content = record.content())
        body.insert(QStringLiteral("content"), content->string());
    return BLAPIManager::writeRecordMessge(
        body, BLServiceSupport::answerOnMain([callBack = std::move(callBack)](const BLAPIResult& result) {
            if (callBack)
                callBack(BLServiceSupport::resultAnswer(result, result.message()));
        }));
}

QString BLRecordService::readRecordMessgeRoomID(qint64 roomID, qint64 type, qint64 totalTime, qint64 cursor,
                                                ReadCallBack callBack)
{
    const QJsonObject query{
        {QStringLiteral("roomId"), roomID},
        {QStringLiteral("bizType"), type},
        {QStringLiteral("pageSize"), totalTime},
        {QStringLiteral("cursor"), cursor * 1000},
    };
    return BLAPIManager::readRecordMessge(
        query, BLServiceSupport::answerOnMain([callBack = std::move(callBack)](const BLAPIResult& result) {
            if (!callBack)
                return;
            if (const std::optional<QJsonObject> body = BLServiceSupport::dictionaryBody(result)) {
                // An answer with no data array still succeeds, with an empty list.
                callBack(BLServiceSupport::valueAnswer(BLRecord::parseWithRecordDictArray(BLServiceSupport::dataArray(*body)),
                                                       result.message()));
                return;
            }
            // A success whose body is no dictionary fails with kCodeUnusableBody and the format
            // text; a failed request keeps its own code and message.
            callBack(BLServiceSupport::failedAnswer<QList<BLRecord>>(
                result, result.isSucceeded() ? recordFormatErrorString() : result.message()));
        }));
}

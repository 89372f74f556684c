#pragma once
// Playback records on the service: the host's client writes one each time
// it shows a picture, and the playback screen reads all records of a live
// before it plays. Class operations; each answers once, on the main thread.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/Models/BLRecord.h"

class BLRecordService {
public:
    using WriteCallBack = BLAnswerCallback<void>;
    using ReadCallBack = BLAnswerCallback<QList<BLRecord>>;

    // Sends the live's real start, the room, the type and the content text,
    // in which the picture is named by its file name (the record's content
    // is changed to that form).
    static QString writeRecordMessge(BLRecord record, WriteCallBack callBack);
    // totalTime: the recording's length in whole minutes (see
    // totalTimeForDuration), sent as the page size; cursor in seconds.
    static QString readRecordMessgeRoomID(qint64 roomID, qint64 type, qint64 totalTime, qint64 cursor,
                                          ReadCallBack callBack);

    // The minutes a recording of this many seconds spans, rounded up at
    // single precision as the playback screen asks for them: 61 s is 2.
    static qint64 totalTimeForDuration(double seconds);

    // "回放数据格式不完整": a read answered without records.
    static QString recordFormatErrorString();
};

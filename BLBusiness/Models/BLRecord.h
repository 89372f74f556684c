#pragma once
// A playback record: something that happened in a live, at a moment after
// its real start, so that a playback can show it again at that moment.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLReordContent.h"

class BLRecord : public BLModelForms<BLRecord> {
public:
    // The only kind this client writes: a picture the host showed.
    static constexpr qint64 kTypePicture = 1;

    // The live's real start in ms; sent as "actualStartTime" when writing.
    BL_MODEL_PROPERTY(qint64, liveRealStartTime, liveRealStartTime, setLiveRealStartTime)
    // Ms after the live's real start, as the service returns it.
    BL_MODEL_PROPERTY(qint64, intervalTime, intervalTime, setIntervalTime)
    BL_MODEL_PROPERTY(qint64, roomID, roomID, setRoomID)
    BL_MODEL_PROPERTY(qint64, anthorUID, anthorUID, setAnthorUID)
    BL_MODEL_PROPERTY(qint64, type, type, setType)
    // Read from an object or from the JSON text of one.
    BL_MODEL_PROPERTY(std::optional<BLReordContent>, content, content, setContent)
    std::optional<BLReordContent>& content() { return m_content; }

    // A new content showing the picture at this address.
    void setContentData(const QString& pictureURL);

    static QList<BLRecord> parseWithRecordDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithRecordModelArray(const QList<BLRecord>& records) { return parseWithModelArray(records); }

    static std::span<const BLModelField<BLRecord>> keyTable();

private:
    qint64 m_liveRealStartTime = 0;
    qint64 m_intervalTime = 0;
    qint64 m_roomID = 0;
    qint64 m_anthorUID = 0;
    qint64 m_type = 0;
    std::optional<BLReordContent> m_content;
};

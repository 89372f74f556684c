/*
 * Holds the figures of a finished live: its room, its host, the buyer, viewer, praise and diamond
 * counts, the coins and the duration text. It is filled from an answer through the key table.
 * isAnthor then compares the host with the session user to tell which side is viewing the figures.
 */
#pragma once
// The figures shown when a live ends.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"

class BLLiveEnd : public BLModelForms<BLLiveEnd> {
public:
    BL_MODEL_PROPERTY(qint64, roomID, roomID, setRoomID)
    BL_MODEL_PROPERTY(qint64, anthorUID, anthorUID, setAnthorUID)
    BL_MODEL_PROPERTY(qint64, boughtUserCount, boughtUserCount, setBoughtUserCount)
    BL_MODEL_PROPERTY(qint64, diamonds, diamonds, setDiamonds)
    BL_MODEL_PROPERTY(qint64, joinedUserCount, joinedUserCount, setJoinedUserCount)
    BL_MODEL_PROPERTY(qint64, icons, icons, setIcons)
    BL_MODEL_PROPERTY(QString, liveTimeString, liveTimeString, setLiveTimeString)
    BL_MODEL_PROPERTY(qint64, praiseCount, praiseCount, setPraiseCount)

    // The signed-in user hosted the live.
    bool isAnthor() const;

    static QList<BLLiveEnd> parseWithLiveEndDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithLiveEndModelArray(const QList<BLLiveEnd>& models) { return parseWithModelArray(models); }

    static std::span<const BLModelField<BLLiveEnd>> keyTable();

private:
    qint64 m_roomID = 0;
    qint64 m_anthorUID = 0;
    qint64 m_boughtUserCount = 0;
    qint64 m_diamonds = 0;
    qint64 m_joinedUserCount = 0;
    qint64 m_icons = 0;
    // Starts as an empty but non-null text, so a written record always carries "costTime", even
    // when nothing was read.
    QString m_liveTimeString = QStringLiteral("");
    qint64 m_praiseCount = 0;
};

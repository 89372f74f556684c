/*
 * Declares the room model read from and written to the service's JSON through the model-forms base
 * and its key table, and the room states that other code branches on. Each field is a plain value
 * with a getter and setter made by the property macro, defaulting to 0, false or a null string,
 * except the introduction, which starts empty. Derived texts and checks are computed on demand
 * from these fields, so nothing needs refreshing after a setter runs.
 */
#pragma once
// A live, from its planning to its playback. Times are milliseconds since
// 1970.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"

class BLRoom : public BLModelForms<BLRoom> {
public:
    // Room states as the router and the room screens act on them.
    enum State : qint64 {
        // roomState is a raw qint64 rather than this enum, so a code missing here still reads in
        // unchanged; BLRoomAnswer::progress orders these values.
        NotStarted = 1,
        Cancelled = 2,
        Expired = 3,
        Living = 4,
        Ended = 10,
        LivingAgain = 11,
        EndedRecorded = 19,
    };

    BL_MODEL_PROPERTY(qint64, roomID, roomID, setRoomID)
    BL_MODEL_PROPERTY(qint64, shortRoomID, shortRoomID, setShortRoomID)
    BL_MODEL_PROPERTY(qint64, anthorUID, anthorUID, setAnthorUID)
    BL_MODEL_PROPERTY(QString, title, title, setTitle)
    BL_MODEL_PROPERTY(QString, introduce, introduce, setIntroduce)
    BL_MODEL_PROPERTY(double, price, price, setPrice)
    BL_MODEL_PROPERTY(qint64, liveStartTime, liveStartTime, setLiveStartTime)
    BL_MODEL_PROPERTY(qint64, liveRealStartTime, liveRealStartTime, setLiveRealStartTime)
    BL_MODEL_PROPERTY(qint64, liveEndTime, liveEndTime, setLiveEndTime)
    BL_MODEL_PROPERTY(QString, backgroundImageURLString, backgroundImageURLString, setBackgroundImageURLString)
    BL_MODEL_PROPERTY(QString, thumbImageURLString, thumbImageURLString, setThumbImageURLString)
    BL_MODEL_PROPERTY(QString, liveTimeString, liveTimeString, setLiveTimeString)
    BL_MODEL_PROPERTY(qint64, roomState, roomState, setRoomState)
    BL_MODEL_PROPERTY(qint64, boughtUserCount, boughtUserCount, setBoughtUserCount)
    BL_MODEL_PROPERTY(qint64, diamonds, diamonds, setDiamonds)
    BL_MODEL_PROPERTY(qint64, joinedUserCount, joinedUserCount, setJoinedUserCount)
    BL_MODEL_PROPERTY(bool, paid, isPaid, setPaid)
    BL_MODEL_PROPERTY(QString, videoUrl, videoUrl, setVideoUrl)
    BL_MODEL_PROPERTY(QString, pushFlow, pushFlow, setPushFlow)
    BL_MODEL_PROPERTY(qint64, praiseCount, praiseCount, setPraiseCount)
    BL_MODEL_PROPERTY(bool, startNow, startNow, setStartNow)
    BL_MODEL_PROPERTY(qint64, onlineUserCount, onlineUserCount, setOnlineUserCount)

    bool isFree() const;
    // "0" when free, else dealPrice().
    QString priceString() const;
    // The price with as few decimals as it needs: "5", "9.9", "0.25".
    static QString dealPrice(double price);
    // The signed-in user hosts this room.
    bool isAnthor() const;
    // The introduction cut to at most 20 UTF-16 units (never inside a
    // character) when longer.
    QString desc() const;
    // The host uid as decimal text, empty when it is 0.
    QString anthorUIDString() const;
    // End minus real start, in milliseconds.
    double livingTime() const;

    // Room-named wrappers over the base's array conversions.
    static QList<BLRoom> parseWithRoomDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithRoomModelArray(const QList<BLRoom>& models) { return parseWithModelArray(models); }

    // JSON keys differ from field names, e.g. liveRealStartTime is "actualTime" and roomState is
    // "status".
    static std::span<const BLModelField<BLRoom>> keyTable();

private:
    qint64 m_roomID = 0;
    qint64 m_shortRoomID = 0;
    qint64 m_anthorUID = 0;
    QString m_title;
    // Starts empty rather than null, so desc() on a fresh room returns an empty string.
    QString m_introduce = QStringLiteral("");
    double m_price = 0;
    qint64 m_liveStartTime = 0;
    qint64 m_liveRealStartTime = 0;
    qint64 m_liveEndTime = 0;
    QString m_backgroundImageURLString;
    QString m_thumbImageURLString;
    QString m_liveTimeString;
    // Holds a State value as a raw integer, 0 until read.
    qint64 m_roomState = 0;
    qint64 m_boughtUserCount = 0;
    qint64 m_diamonds = 0;
    qint64 m_joinedUserCount = 0;
    bool m_paid = false;
    QString m_videoUrl;
    QString m_pushFlow;
    qint64 m_praiseCount = 0;
    bool m_startNow = false;
    qint64 m_onlineUserCount = 0;
};

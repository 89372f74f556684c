#pragma once
// One of a user's lives as a row of the user pages: the room, and the texts
// and flags its cell shows. Built by BLLiveListTableViewModel.
#include "BLBusiness/Models/BLRoom.h"
#include "BLUI/Common/BLTableRowNode.h"

#include <QString>

class BLLiveListRowNode : public BLTableRowNode {
public:
    static constexpr double kHeight = 360.0;

    BLLiveListRowNode() { setHeight(kHeight); }

    const BLRoom& room() const { return m_room; }
    void setRoom(const BLRoom& room) { m_room = room; }
    qint64 roomID() const { return m_roomID; }
    void setRoomID(qint64 roomID) { m_roomID = roomID; }
    // Empty when the room has no cover address.
    QString backgroundImageURL() const { return m_backgroundImageURL; }
    void setBackgroundImageURL(const QString& url) { m_backgroundImageURL = url; }
    qint64 liveState() const { return m_liveState; }
    void setLiveState(qint64 state) { m_liveState = state; }
    bool isFree() const { return m_free; }
    void setFree(bool free) { m_free = free; }
    QString joinedCount() const { return m_joinedCount; }
    void setJoinedCount(const QString& text) { m_joinedCount = text; }
    QString price() const { return m_price; }
    void setPrice(const QString& text) { m_price = text; }
    QString payedCount() const { return m_payedCount; }
    void setPayedCount(const QString& text) { m_payedCount = text; }
    QString time() const { return m_time; }
    void setTime(const QString& text) { m_time = text; }

private:
    BLRoom m_room;
    qint64 m_roomID = 0;
    QString m_backgroundImageURL;
    qint64 m_liveState = 0;
    bool m_free = false;
    QString m_joinedCount;
    QString m_price;
    QString m_payedCount;
    QString m_time;
};

using BLLiveListRowNodePtr = std::shared_ptr<BLLiveListRowNode>;

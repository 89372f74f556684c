#pragma once
// A row of the discovery lists, with every text made when the row is
// built: a room card of the feeds (370 points) or a notice row of the
// upcoming-lives list (96 points, only the host's avatar and name, the
// title and the start time in liveCount). The inherited title is the
// room's title and the action block the row tap; `block` is the avatar
// tap of a card. A row stands for its room: the lists show a room once,
// by its id.
#include "BLUI/Common/BLTableRowNode.h"

#include <QColor>
#include <QString>

#include <functional>

class BLDiscoveryRowNode : public BLTableRowNode {
public:
    qint64 roomId() const { return m_roomId; }
    void setRoomId(qint64 roomId) { m_roomId = roomId; }
    QString coverImageURL() const { return m_coverImageURL; }
    void setCoverImageURL(const QString& url) { m_coverImageURL = url; }
    // The room's state.
    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    bool isFree() const { return m_isFree; }
    void setIsFree(bool isFree) { m_isFree = isFree; }
    // The cover badge's text; a notice row's start time.
    QString liveCount() const { return m_liveCount; }
    void setLiveCount(const QString& text) { m_liveCount = text; }
    QString headImageURL() const { return m_headImageURL; }
    void setHeadImageURL(const QString& url) { m_headImageURL = url; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString price() const { return m_price; }
    void setPrice(const QString& price) { m_price = price; }
    QString boughtCount() const { return m_boughtCount; }
    void setBoughtCount(const QString& text) { m_boughtCount = text; }
    // The state strip's and the avatar ring's colour.
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    QString time() const { return m_time; }
    void setTime(const QString& time) { m_time = time; }
    std::function<void()> block() const { return m_block; }
    void setBlock(std::function<void()> block) { m_block = std::move(block); }

private:
    qint64 m_roomId = 0;
    QString m_coverImageURL;
    qint64 m_type = 0;
    bool m_isFree = false;
    QString m_liveCount;
    QString m_headImageURL;
    QString m_name;
    QString m_price;
    QString m_boughtCount;
    QColor m_color;
    QString m_time;
    std::function<void()> m_block;
};

#pragma once
// A push payload: one JSON object whose "type" says what a tap on the
// notification opens, "content" the notification's text (the page address
// for a web page), and "roomInfo" the room for the room types.
//
//     std::optional<BLRemoteNotification> note = BLRemoteNotification::parse(payload);
//     if (note && note->isLiveRoomRelationship() && note->room()) ...
//
// Parsing tolerates what the mapper does: numeric texts for the type, a
// JSON text for the room; values of the wrong kind keep the defaults.
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLRoom.h"

class BLRemoteNotification : public BLModelForms<BLRemoteNotification> {
public:
    enum JumpType : qint64 {
        // Types 1 to 3 all name a live room.
        FirstLiveRoomType = 1,
        LastLiveRoomType = 3,
        WebPage = 4,
        LoginChanged = 5,
    };

    BL_MODEL_PROPERTY(qint64, jumpType, jumpType, setJumpType)
    BL_MODEL_PROPERTY(QString, content, content, setContent)
    BL_MODEL_PROPERTY(std::optional<BLRoom>, room, room, setRoom)

    // The payload names a live room (jump types 1 to 3).
    bool isLiveRoomRelationship() const;

    static QList<BLRemoteNotification> parseWithRemoteNotificationDictArray(const QJsonArray& array) { return parseWithDictArray(array); }
    static QJsonArray parseWithRemoteNotificationModelArray(const QList<BLRemoteNotification>& models) { return parseWithModelArray(models); }

    static std::span<const BLModelField<BLRemoteNotification>> keyTable();

private:
    qint64 m_jumpType = 0;
    QString m_content = QStringLiteral("");
    std::optional<BLRoom> m_room;
};

#pragma once
// One message of a one-to-one or group chat as the chat message cell keeps
// it. Nothing fills it from the network yet: initWithJSON takes the
// dictionary of a stored chat line and copies nothing from it, so every
// field keeps its default.
#include <QJsonObject>
#include <QString>

class BLChatMessage {
public:
    BLChatMessage() = default;
    explicit BLChatMessage(const QJsonObject& json);
    static BLChatMessage initWithJSON(const QJsonObject& json) { return BLChatMessage(json); }

    qint64 _id = 0;
    qint64 myid = 0;
    qint64 chat_id = 0;
    qint32 chat_type = 0;
    QString content;
    qint64 content_type = 0;
    qint64 sender_type = 0;
    qint64 date = 0;
    bool displayDate = false;
    qint64 session_order = 0;
    QString uuid;
    qint64 sender = 0;
    qint64 status = 0;
    qint32 retryCount = 0;
    bool isPlaying = false;
    bool isReading = false;
    bool isReadingForVioce = false;
    QString contentForAt;
};

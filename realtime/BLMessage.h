#pragma once
// One room message after decoding: sender, type code, structured content
// and the line under which the comment list shows it.
#include <QJsonObject>
#include <QString>

#include <optional>

class BLMessage {
public:
    // Keys of the room message's JSON object.
    static constexpr const char* kKeyType = "t";
    static constexpr const char* kKeyUid = "u";
    static constexpr const char* kKeyName = "n";
    static constexpr const char* kKeyAvatar = "a";
    static constexpr const char* kKeyContent = "c";

    BLMessage() = default;
    // Reads "n", "u", "a", "t" and "c" of the decoded room message; a
    // malformed object gives empty fields, never a failure.
    explicit BLMessage(const QJsonObject& dic);
    static BLMessage initWithDic(const QJsonObject& dic) { return BLMessage(dic); }

    QString senderName;
    QString senderID;
    QString headImageUrl;
    QString contentText;
    // Only an object content: the comment text of a comment is not kept
    // here.
    std::optional<QJsonObject> contentDic;
    qint64 type = 0;
    qint64 showType = 0;
};

#pragma once
// What a stand-in bridge was asked, in order: in memory for tests and the
// automation channel, and as JSON lines in "social.jsonl" of the profile
// folder for whoever watches a running client. Byte fields (images,
// thumbnails) are kept whole in memory and described in the file and in
// JSON by their size, SHA-256 and, when they hold a picture, its pixel
// size. Nothing secret is ever handed to it.
//
// Main thread only.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace sdk::social {

struct BridgeRecord {
    QString service;   // "weibo", "wechat" or "qq"
    QString operation; // "authorize", "share", ...
    QJsonObject fields;
    QHash<QString, QByteArray> bytes;

    // The fields with each byte field described.
    QJsonObject toJson() const;
};

class BridgeRecorder {
public:
    static constexpr const char* kFileName = "social.jsonl";

    BridgeRecorder(QString service, bool toFile);

    void record(const QString& operation, const QJsonObject& fields, const QHash<QString, QByteArray>& bytes = {});
    QList<BridgeRecord> records() const { return m_records; }
    QJsonArray recordsJson() const;
    void clear() { m_records.clear(); }

    // {"size", "sha256", "width"?, "height"?}
    static QJsonObject describeBytes(const QByteArray& bytes);

private:
    static constexpr int kMaxRecords = 200;

    QString m_service;
    bool m_toFile;
    QList<BridgeRecord> m_records;
};

} // namespace sdk::social

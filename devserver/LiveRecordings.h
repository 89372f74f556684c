#pragma once
// Each live's own recording, from the RTMP server's notices. nginx records
// every publish to an .flv file in its record folder and, when one ends,
// posts "/rtmp/record_done" with the file's path and the stream name (the
// room id). A notice is taken only for a path that resolves inside the
// record folder to a regular ".flv" file and a name that is the decimal id
// of an existing room; anything else is refused and logged. The room's
// files so far (a relay that reconnected leaves several) are joined in the
// order they were noticed, remuxed to .m4a in the background and kept in
// the file store; the room's "video" then names it. One remux per room at
// a time: a notice that comes meanwhile runs another one afterwards.
//
// Main thread.
#include "devserver/HttpReply.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QHttpServerRequest;

namespace devserver {

class Database;
class FileStore;

class LiveRecordings : public QObject {
public:
    static constexpr const char* kNoticePath = "/rtmp/record_done";

    LiveRecordings(QString recordDir, Database& db, FileStore& files, QObject* parent = nullptr);

    // The record folder must exist; the notices' table is made when missing.
    bool prepare(QString* error);

    // The answer to one notice (form fields "path" and "name").
    HttpReply recordDone(const QHttpServerRequest& request);

    // The file a notice may name: its canonical path, or nothing.
    std::optional<QString> checkedPath(const QString& path) const;
    // The room a stream name may name: its id, or nothing.
    std::optional<qint64> checkedRoom(const QString& name) const;

    bool isRemuxing(qint64 roomId) const { return m_running.contains(roomId); }

private:
    void remux(qint64 roomId);
    void remuxed(qint64 roomId, const std::optional<QByteArray>& m4a);
    static HttpReply refuse(const QString& reason);

    QString m_recordDir; // canonical
    Database& m_db;
    FileStore& m_files;
    // Rooms with a remux under way, and whether another one must follow.
    QHash<qint64, bool> m_running;
};

} // namespace devserver

#pragma once
// Each live's own recording, from the RTMP server's notices. nginx asks
// "/rtmp/publish" before a stream may start and posts "/rtmp/record_done"
// with the file's path and the stream name (the room id) when a recording
// ends; both addresses carry the notice key ("?key=", see RtmpKeys), and a
// request without it is refused. A publish needs the room's stream key (the
// "key" argument of the push address). A notice is taken only for a path
// that resolves inside the record folder to a regular file of that room's
// own stream ("ROOMID-TIME.flv", as nginx names a unique recording) and a
// name that is the decimal id of an existing room; anything else is refused
// and logged. The room's files so far (a relay that reconnected leaves
// several) are joined in the order they were noticed, remuxed to .m4a in the
// background and kept in the file store; the room's "video" then names it.
// One remux per room at a time (a notice that comes meanwhile runs another
// one afterwards) and at most kMaxRemuxes at once over all rooms: the others
// wait their turn in the order they came. A notice is answered once it is
// stored, before its remux: each room keeps the last notice its stored
// recording holds, and a start resumes every room with a notice newer than
// that (the service stopped or was killed during a remux, or ffmpeg
// failed).
//
// Main thread.
#include "devserver/HttpReply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QHttpServerRequest;

namespace devserver {

class Database;
class FileStore;
class RtmpKeys;

class LiveRecordings : public QObject {
public:
    static constexpr const char* kNoticePath = "/rtmp/record_done";
    static constexpr const char* kPublishPath = "/rtmp/publish";
    static constexpr int kMaxRemuxes = 2;
    // nginx posts a recording's notice as its publish ends: a relayed live
    // that ended this long ago without one gets none.
    static constexpr qint64 kNoticeWaitMs = 10 * 60 * 1000;

    // The fields of nginx's form body a notice is read by; a field given
    // twice makes the body no notice.
    struct Notice {
        QString name;
        QString path;
        QString key; // the publish's "key" argument
    };
    static std::optional<Notice> readNotice(const QByteArray& body);

    LiveRecordings(QString recordDir, Database& db, FileStore& files, const RtmpKeys& keys, QObject* parent = nullptr);

    // The record folder must exist; the notices' tables are made when missing.
    bool prepare(QString* error);
    // Remuxes every room whose notices are newer than its recording.
    void resumeUnfinished();

    // Whether this path is one of the RTMP server's, and its answer.
    static bool handles(const QString& path);
    HttpReply answer(const QHttpServerRequest& request);

    // The file a notice may name for this room: its canonical path, or nothing.
    std::optional<QString> checkedPath(const QString& path, qint64 roomId) const;
    // The room a stream name may name: its id, or nothing.
    std::optional<qint64> checkedRoom(const QString& name) const;

    bool isRemuxing(qint64 roomId) const { return m_running.contains(roomId); }
    // Whether an ended live without a recording is to get one: its remux
    // waits or runs, or it was relayed, ended less than kNoticeWaitMs ago
    // and its notice has not come yet. Not after its remux failed.
    bool awaitsRecording(qint64 roomId, qint64 endMs) const;

private:
    HttpReply recordDone(const Notice& notice);
    HttpReply publish(const Notice& notice);
    void remux(qint64 roomId);
    void startNextRemux();
    void remuxed(qint64 roomId, qint64 lastNotice, const std::optional<QByteArray>& m4a);
    static HttpReply refuse(const char* what, const char* reason, int status = 400);
    static HttpReply accept();

    QString m_recordDir; // canonical
    Database& m_db;
    FileStore& m_files;
    const RtmpKeys& m_keys;
    // Rooms with a remux under way, and whether another one must follow.
    QHash<qint64, bool> m_running;
    // Rooms waiting for a free remux, oldest first, each once.
    QList<qint64> m_waiting;
    // Rooms whose last remux failed (until another one starts).
    QSet<qint64> m_failed;
};

} // namespace devserver

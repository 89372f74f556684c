/*
 * Takes the RTMP server's publish and record-done notices, checks the shared notice key, and
 * records them in the database. prepare() must run first: it canonicalises the record folder and
 * creates the tables. A record-done notice stores the recording's path and queues a remux of the
 * room. At most kMaxRemuxes remuxes run at once. Rooms wait in m_waiting, first in, first out.
 * m_running maps each running room to an "again" flag for notices that arrive during its run.
 * m_failed lists rooms whose last remux gave nothing. resumeUnfinished() requeues rooms with
 * notices newer than their last stored remux.
 */
#include "devserver/LiveRecordings.h"

#include "devserver/ApiError.h"
#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/FormCodec.h"
#include "devserver/RecordingRemux.h"
#include "devserver/RtmpKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QRegularExpression>

namespace devserver {

namespace {

// The fields of a form, or nothing when it is no form or names a field twice.
std::optional<QHash<QString, QString>> formFields(const QByteArray& encoded)
{
    QHash<QString, QString> fields;
    // FormCodec::parse signals a malformed form by throwing ApiError, which is turned into nullopt
    // here.
    try {
        for (const auto& [key, value] : FormCodec::parse(encoded)) {
            if (fields.contains(key))
                return std::nullopt;
            fields.insert(key, value);
        }
    } catch (const ApiError&) {
        return std::nullopt;
    }
    return fields;
}

constexpr const char* kNoticeWhat = "record-done notice";
constexpr const char* kPublishWhat = "publish";

} // namespace

std::optional<LiveRecordings::Notice> LiveRecordings::readNotice(const QByteArray& body)
{
    const auto fields = formFields(body);
    if (!fields)
        return std::nullopt;
    // Fields that are absent come back as empty strings. Later checks reject those.
    return Notice{fields->value("name"), fields->value("path"), fields->value("key")};
}

LiveRecordings::LiveRecordings(QString recordDir, Database& db, FileStore& files, const RtmpKeys& keys,
                               QObject* parent)
    : QObject(parent), m_recordDir(std::move(recordDir)), m_db(db), m_files(files), m_keys(keys)
{
}

bool LiveRecordings::prepare(QString* error)
{
    const QFileInfo folder(m_recordDir);
    if (!folder.isDir()) {
        *error = QStringLiteral("--record-dir %1 is not a folder").arg(m_recordDir);
        return false;
    }
    // checkedPath compares each file's canonical folder with this value, so it must be canonical
    // too.
    m_recordDir = folder.canonicalFilePath();
    m_db.exec("CREATE TABLE IF NOT EXISTS recordings (room_id INTEGER NOT NULL, path TEXT NOT NULL, "
              "noticed_ms INTEGER NOT NULL, UNIQUE(room_id, path))");
    // The last notice (its rowid in recordings) each room's stored
    // recording holds.
    m_db.exec("CREATE TABLE IF NOT EXISTS recordings_remuxed (room_id INTEGER PRIMARY KEY, last_notice INTEGER NOT NULL)");
    // The rooms whose stream nginx was allowed to publish: their recording
    // is on its way once they end.
    m_db.exec("CREATE TABLE IF NOT EXISTS recordings_published (room_id INTEGER PRIMARY KEY)");
    return true;
}

bool LiveRecordings::awaitsRecording(qint64 roomId, qint64 endMs) const
{
    // A room that is queued or remuxing is still awaited, even after the wait window.
    if (m_running.contains(roomId) || m_waiting.contains(roomId))
        return true;
    if (m_failed.contains(roomId) || nowMs() >= endMs + kNoticeWaitMs)
        return false;
    // The room is awaited only if its stream was allowed to publish and no record-done notice has
    // been stored for it yet.
    return m_db.row("SELECT room_id FROM recordings_published WHERE room_id = ?", {roomId})
        && !m_db.row("SELECT room_id FROM recordings WHERE room_id = ?", {roomId});
}

void LiveRecordings::resumeUnfinished()
{
    // Selects rooms that were never remuxed, or that have a notice with a higher rowid than the
    // last one remuxed. They are ordered by their earliest notice, so the queue follows the order
    // the notices came in.
    const QList<QVariantMap> rooms = m_db.rows(
        "SELECT r.room_id FROM recordings r LEFT JOIN recordings_remuxed m ON m.room_id = r.room_id"
        " WHERE m.last_notice IS NULL OR r.rowid > m.last_notice GROUP BY r.room_id ORDER BY MIN(r.rowid)");
    for (const QVariantMap& row : rooms) {
        const qint64 roomId = row.value("room_id").toLongLong();
        qInfo("devserver: room %lld: resuming its recording's remux", roomId);
        remux(roomId);
    }
}

std::optional<QString> LiveRecordings::checkedPath(const QString& path, qint64 roomId) const
{
    if (path.isEmpty() || !path.endsWith(QLatin1String(".flv")))
        return std::nullopt;
    // Links are followed: what counts is where the file really is and what
    // it is called there.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QFileInfo file(canonical);
    // The file must sit directly in the record folder, not in a subfolder of it.
    if (canonical.isEmpty() || !file.isFile() || file.path() != m_recordDir)
        return std::nullopt;
    // The file name must be the room id followed by a dash and digits. For example, "42-17.flv"
    // passes for room 42. "042-17.flv" fails, because the id cannot start with 0.
    static const QRegularExpression unique(QStringLiteral("^([1-9][0-9]{0,17})-[0-9]{1,20}\\.flv$"));
    const QRegularExpressionMatch match = unique.match(file.fileName());
    if (!match.hasMatch() || match.captured(1).toLongLong() != roomId)
        return std::nullopt;
    return canonical;
}

std::optional<qint64> LiveRecordings::checkedRoom(const QString& name) const
{
    // Eighteen digits at most, so toLongLong cannot overflow. No sign and no leading zero are
    // allowed.
    static const QRegularExpression decimal(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (!decimal.match(name).hasMatch())
        return std::nullopt;
    const qint64 roomId = name.toLongLong();
    if (!m_db.row("SELECT id FROM rooms WHERE id = ?", {roomId}))
        return std::nullopt;
    return roomId;
}

HttpReply LiveRecordings::refuse(const char* what, const char* reason, int status)
{
    // The reason only goes to the log. Every refusal has the same body.
    qWarning("devserver: %s refused: %s", what, reason);
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "refused\n";
    return reply;
}

HttpReply LiveRecordings::accept()
{
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "ok\n";
    return reply;
}

bool LiveRecordings::handles(const QString& path)
{
    return path == QLatin1String(kNoticePath) || path == QLatin1String(kPublishPath);
}

HttpReply LiveRecordings::answer(const QHttpServerRequest& request)
{
    const bool isPublish = request.url().path() == QLatin1String(kPublishPath);
    const char* what = isPublish ? kPublishWhat : kNoticeWhat;
    if (request.method() != QHttpServerRequest::Method::Post)
        return refuse(what, "not a POST");
    // The notice key comes from the query string. A query that is no form, or that names a field
    // twice, is refused with 403.
    const auto query = formFields(request.url().query(QUrl::FullyEncoded).toLatin1());
    if (!query || !m_keys.isNoticeKey(query->value("key").toLatin1()))
        return refuse(what, "not the RTMP server's key", 403);
    const std::optional<Notice> notice = readNotice(request.body());
    if (!notice)
        return refuse(what, "the body is no form");
    return isPublish ? publish(*notice) : recordDone(*notice);
}

HttpReply LiveRecordings::publish(const Notice& notice)
{
    const std::optional<qint64> roomId = checkedRoom(notice.name);
    if (!roomId)
        return refuse(kPublishWhat, "the stream name is no room's id", 403);
    if (!m_keys.isStreamKey(*roomId, notice.key.toLatin1()))
        return refuse(kPublishWhat, "not the room's stream key", 403);
    // INSERT OR IGNORE makes repeated publish notices for a room harmless.
    m_db.exec("INSERT OR IGNORE INTO recordings_published (room_id) VALUES (?)", {*roomId});
    return accept();
}

HttpReply LiveRecordings::recordDone(const Notice& notice)
{
    const std::optional<qint64> roomId = checkedRoom(notice.name);
    if (!roomId)
        return refuse(kNoticeWhat, "the stream name is no room's id");
    const std::optional<QString> path = checkedPath(notice.path, *roomId);
    if (!path)
        return refuse(kNoticeWhat, "the path is no recording of that room's stream");
    // The UNIQUE(room_id, path) constraint ignores a repeated notice for the same file. The room
    // is still queued for a remux.
    m_db.exec("INSERT OR IGNORE INTO recordings (room_id, path, noticed_ms) VALUES (?, ?, ?)",
              {*roomId, *path, QDateTime::currentMSecsSinceEpoch()});
    remux(*roomId);
    return accept();
}

void LiveRecordings::remux(qint64 roomId)
{
    // A room already remuxing is flagged to run again once it finishes, so it picks up this
    // notice. Otherwise it is queued, once only.
    if (m_running.contains(roomId))
        m_running[roomId] = true;
    else if (!m_waiting.contains(roomId))
        m_waiting.append(roomId);
    startNextRemux();
}

void LiveRecordings::startNextRemux()
{
    while (m_running.size() < kMaxRemuxes && !m_waiting.isEmpty()) {
        const qint64 roomId = m_waiting.takeFirst();
        QStringList inputs;
        // Rows are ordered by rowid, so this ends as the highest notice the inputs cover.
        qint64 lastNotice = 0;
        for (const QVariantMap& row :
             m_db.rows("SELECT rowid, path FROM recordings WHERE room_id = ? ORDER BY rowid", {roomId})) {
            inputs.append(row.value("path").toString());
            lastNotice = row.value("rowid").toLongLong();
        }
        // false means no further run is wanted yet. m_failed is cleared so awaitsRecording treats
        // the room as pending again.
        m_running.insert(roomId, false);
        m_failed.remove(roomId);
        // The callback carries lastNotice, so its completion records exactly which notices this
        // job covered.
        auto* job = new RecordingRemux(
            inputs, [this, roomId, lastNotice](std::optional<QByteArray> m4a) { remuxed(roomId, lastNotice, m4a); },
            this);
        job->start();
    }
}

void LiveRecordings::remuxed(qint64 roomId, qint64 lastNotice, const std::optional<QByteArray>& m4a)
{
    // A missing or empty result counts as failure.
    if (m4a && !m4a->isEmpty()) {
        const QString name = m_files.storeFile(*m4a, QStringLiteral("m4a"));
        m_db.transaction([&] {
            m_db.exec("UPDATE rooms SET video = ? WHERE id = ?", {name, roomId});
            // MAX keeps last_notice from going down when a job with fewer notices reports later.
            m_db.exec("INSERT INTO recordings_remuxed (room_id, last_notice) VALUES (?, ?) ON CONFLICT(room_id)"
                      " DO UPDATE SET last_notice = MAX(last_notice, excluded.last_notice)",
                      {roomId, lastNotice});
        });
        qInfo("devserver: room %lld has its recording", roomId);
    } else {
        m_failed.insert(roomId);
    }
    // take() frees the slot. If it returns true, a notice came during the run, so the room is
    // queued again.
    const bool again = m_running.take(roomId);
    if (again)
        m_waiting.append(roomId);
    startNextRemux();
}

} // namespace devserver

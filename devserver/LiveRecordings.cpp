#include "devserver/LiveRecordings.h"

#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/FormCodec.h"
#include "devserver/RecordingRemux.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QRegularExpression>

namespace devserver {

namespace {

QString field(const QList<QPair<QString, QString>>& fields, const char* name)
{
    for (const auto& [key, value] : fields)
        if (key == QLatin1String(name))
            return value;
    return {};
}

} // namespace

LiveRecordings::LiveRecordings(QString recordDir, Database& db, FileStore& files, QObject* parent)
    : QObject(parent), m_recordDir(std::move(recordDir)), m_db(db), m_files(files)
{
}

bool LiveRecordings::prepare(QString* error)
{
    const QFileInfo folder(m_recordDir);
    if (!folder.isDir()) {
        *error = QStringLiteral("--record-dir %1 is not a folder").arg(m_recordDir);
        return false;
    }
    m_recordDir = folder.canonicalFilePath();
    m_db.exec("CREATE TABLE IF NOT EXISTS recordings (room_id INTEGER NOT NULL, path TEXT NOT NULL, "
              "noticed_ms INTEGER NOT NULL, UNIQUE(room_id, path))");
    return true;
}

std::optional<QString> LiveRecordings::checkedPath(const QString& path) const
{
    if (path.isEmpty() || !path.endsWith(QLatin1String(".flv")))
        return std::nullopt;
    // Links are followed: what counts is where the file really is.
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() || !canonical.endsWith(QLatin1String(".flv")))
        return std::nullopt;
    if (!canonical.startsWith(m_recordDir + QLatin1Char('/')))
        return std::nullopt;
    return canonical;
}

std::optional<qint64> LiveRecordings::checkedRoom(const QString& name) const
{
    static const QRegularExpression decimal(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (!decimal.match(name).hasMatch())
        return std::nullopt;
    const qint64 roomId = name.toLongLong();
    if (!m_db.row("SELECT id FROM rooms WHERE id = ?", {roomId}))
        return std::nullopt;
    return roomId;
}

HttpReply LiveRecordings::refuse(const QString& reason)
{
    qWarning("devserver: record-done notice refused: %s", qPrintable(reason));
    HttpReply reply;
    reply.status = 400;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "refused\n";
    return reply;
}

HttpReply LiveRecordings::recordDone(const QHttpServerRequest& request)
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return refuse(QStringLiteral("not a POST"));
    const auto fields = FormCodec::parse(request.body());
    const std::optional<qint64> roomId = checkedRoom(field(fields, "name"));
    if (!roomId)
        return refuse(QStringLiteral("the stream name is no room's id"));
    const std::optional<QString> path = checkedPath(field(fields, "path"));
    if (!path)
        return refuse(QStringLiteral("the path is no .flv file inside the record folder"));
    m_db.exec("INSERT OR IGNORE INTO recordings (room_id, path, noticed_ms) VALUES (?, ?, ?)",
              {*roomId, *path, QDateTime::currentMSecsSinceEpoch()});
    remux(*roomId);
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = "ok\n";
    return reply;
}

void LiveRecordings::remux(qint64 roomId)
{
    if (m_running.contains(roomId)) {
        m_running[roomId] = true;
        return;
    }
    QStringList inputs;
    for (const QVariantMap& row : m_db.rows("SELECT path FROM recordings WHERE room_id = ? ORDER BY rowid", {roomId}))
        inputs.append(row.value("path").toString());
    m_running.insert(roomId, false);
    auto* job = new RecordingRemux(inputs, [this, roomId](std::optional<QByteArray> m4a) { remuxed(roomId, m4a); },
                                   this);
    job->start();
}

void LiveRecordings::remuxed(qint64 roomId, const std::optional<QByteArray>& m4a)
{
    if (m4a && !m4a->isEmpty()) {
        const QString name = m_files.storeFile(*m4a, QStringLiteral("m4a"));
        m_db.exec("UPDATE rooms SET video = ? WHERE id = ?", {name, roomId});
        qInfo("devserver: room %lld has its recording", roomId);
    }
    const bool again = m_running.take(roomId);
    if (again)
        remux(roomId);
}

} // namespace devserver

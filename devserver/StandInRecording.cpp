/*
 * Supplies the file name of a short tone recording, made once and reused. name() tries its cached
 * value, then the name kept in the settings table if the file store still holds that file, and
 * only then runs generate() and records the new name. generate() has ffmpeg write the tone into a
 * temporary folder and returns its bytes.
 */
#include "devserver/StandInRecording.h"

#include "devserver/ChildProcesses.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace devserver {

namespace {
constexpr int kFfmpegTimeoutMs = 20000;
constexpr int kSeconds = 4;
constexpr int kFrequency = 440;
} // namespace

StandInRecording::StandInRecording(Database& db, FileStore& files) : m_db(db), m_files(files) {}

QString StandInRecording::name()
{
    // An empty name is cached as well, so after one failed attempt this object never runs ffmpeg
    // again.
    if (m_name)
        return *m_name;
    const auto stored = m_db.row("SELECT value FROM settings WHERE key = 'stand_in_recording'");
    // A stored name whose file is gone is ignored; the fresh tone's name then replaces it in the
    // settings.
    if (stored && m_files.contains(stored->value("value").toString())) {
        m_name = stored->value("value").toString();
        return *m_name;
    }
    const auto bytes = generate(kSeconds, kFrequency);
    if (!bytes) {
        m_name = QString();
        return *m_name;
    }
    m_name = m_files.storeFile(*bytes, QStringLiteral("m4a"));
    m_db.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('stand_in_recording', ?)", {*m_name});
    return *m_name;
}

std::optional<QByteArray> StandInRecording::generate(int seconds, int frequency)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qInfo("devserver: ffmpeg not found; ended lives get no recording");
        return std::nullopt;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    const QString output = folder.filePath(QStringLiteral("tone.m4a"));
    QProcess process;
    endWithService(process);
    process.setProgram(ffmpeg);
    process.setArguments({"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000").arg(frequency).arg(seconds),
                          "-ac", "2", "-c:a", "aac", "-b:a", "32k", "-movflags", "+faststart", "-y", output});
    process.start();
    // A timeout, crash or nonzero exit all count as failure; the process is killed and waited for
    // so that it does not outlive the call.
    if (!process.waitForFinished(kFfmpegTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        qWarning("devserver: ffmpeg could not make the stand-in recording");
        return std::nullopt;
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace devserver

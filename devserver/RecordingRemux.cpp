/*
 * Drives one ffmpeg run. start writes the concat list into the object's temporary folder, starts
 * the child and arms the single-shot time-out. The time-out, a FailedToStart error or
 * processFinished each lead to finish. m_finished lets finish run once: done is called at most
 * once, then the object schedules its own deletion.
 */
#include "devserver/RecordingRemux.h"

#include "devserver/ChildProcesses.h"

#include <QFile>
#include <QStandardPaths>

namespace devserver {

RecordingRemux::RecordingRemux(QStringList inputs, Done done, QObject* parent, int timeoutMs)
    : QObject(parent), m_inputs(std::move(inputs)), m_done(std::move(done)), m_timeoutMs(timeoutMs)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qWarning("devserver: remuxing a recording took too long; stopped");
        // Disconnected first, so the finished signal from the kill does not also reach
        // processFinished.
        m_process.disconnect(this);
        m_process.kill();
        // Waits at most two seconds for the killed child.
        m_process.waitForFinished(2000);
        finish(std::nullopt);
    });
    endWithService(m_process);
    connect(&m_process, &QProcess::finished, this, [this] { processFinished(); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start ends here; a process that started reports through finished.
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
}

RecordingRemux::~RecordingRemux()
{
    // No signal reaches this object while it is being destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QByteArray RecordingRemux::concatList(const QStringList& inputs)
{
    QByteArray list;
    for (const QString& input : inputs) {
        // Inside single quotes only the quote itself needs escaping.
        QString quoted = input;
        // Example: a'b becomes the line file 'a'\''b'.
        quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
        list += "file '" + quoted.toUtf8() + "'\n";
    }
    return list;
}

QStringList RecordingRemux::arguments(const QString& listFile, const QString& output)
{
    return {"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", listFile,
            "-map", "0:a", "-c", "copy", "-movflags", "+faststart", "-f", "mp4", "-y", output};
}

void RecordingRemux::start()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // No ffmpeg, a temporary folder that could not be made, or no inputs all end at once with
    // nothing.
    if (ffmpeg.isEmpty() || !m_folder.isValid() || m_inputs.isEmpty()) {
        qWarning("devserver: ffmpeg is missing; a recording was not remuxed");
        return finish(std::nullopt);
    }
    const QString listFile = m_folder.filePath(QStringLiteral("inputs.txt"));
    QFile list(listFile);
    if (!list.open(QIODevice::WriteOnly) || list.write(concatList(m_inputs)) < 0)
        return finish(std::nullopt);
    list.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The output lands in the same temporary folder, read back in processFinished before the
    // folder goes with the object.
    m_process.start(ffmpeg, arguments(listFile, m_folder.filePath(QStringLiteral("recording.m4a"))));
    // The time-out counts from the child's start, not from construction.
    m_timeout.start(m_timeoutMs);
}

void RecordingRemux::processFinished()
{
    m_timeout.stop();
    // A crash or nonzero exit logs ffmpeg's merged output and reports nothing.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        qWarning("devserver: ffmpeg could not remux a recording: %s", m_process.readAll().trimmed().constData());
        return finish(std::nullopt);
    }
    QFile output(m_folder.filePath(QStringLiteral("recording.m4a")));
    if (!output.open(QIODevice::ReadOnly))
        return finish(std::nullopt);
    finish(output.readAll());
}

void RecordingRemux::finish(std::optional<QByteArray> m4a)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    if (m_done)
        m_done(std::move(m4a));
    // The callback has already run, so the object can go.
    deleteLater();
}

} // namespace devserver

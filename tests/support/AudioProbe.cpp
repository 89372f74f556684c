/*
 * Runs ffprobe on a recording and reads its JSON output into an AudioProbe; probeAudio writes the
 * bytes to a temporary file and hands that file's path to probeAudioFile.
 */
#include "support/AudioProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace bltest {

AudioProbe probeAudioFile(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                              "stream=codec_name,sample_rate,channels,bit_rate:format=duration", "-of", "json", path});
    // Waits at most 30 seconds; a process that does not finish in time gives an empty probe.
    if (!ffprobe.waitForFinished(30000))
        return {};
    const QJsonObject all = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    const QJsonObject stream = all.value("streams").toArray().first().toObject();
    // ffprobe gives the sample rate, bit rate and duration as JSON strings and channels as a
    // number; a missing field becomes 0 or empty.
    return {stream.value("codec_name").toString(), stream.value("sample_rate").toString().toInt(),
            stream.value("channels").toInt(), all.value("format").toObject().value("duration").toString().toDouble(),
            stream.value("bit_rate").toString().toInt()};
}

AudioProbe probeAudio(const QByteArray& bytes)
{
    // The folder and its file are removed when this function returns, after the probe has run.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("probe.m4a"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    return probeAudioFile(path);
}

} // namespace bltest

#pragma once
// Joins a live's FLV recordings, in the order given, into one AAC .m4a
// without re-encoding: one ffmpeg child with fixed arguments (the concat
// demuxer over a list file of our own, "-c copy"), killed after a
// time-out, when this object goes, and by the kernel when the service
// ends (ChildProcesses.h). It runs in the background; the done callback gets the bytes,
// or nothing when ffmpeg is missing, fails or takes too long.
//
//     auto* remux = new RecordingRemux({first, second}, [](std::optional<QByteArray> m4a) { ... }, parent);
//     remux->start();     // deletes itself after the callback
//
// Main thread (the thread of its parent).
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>

namespace devserver {

class RecordingRemux : public QObject {
public:
    static constexpr int kTimeoutMs = 120000;
    using Done = std::function<void(std::optional<QByteArray> m4a)>;

    RecordingRemux(QStringList inputs, Done done, QObject* parent = nullptr, int timeoutMs = kTimeoutMs);
    ~RecordingRemux() override;

    void start();

    // The concat demuxer's list: one quoted "file" line per input.
    static QByteArray concatList(const QStringList& inputs);
    static QStringList arguments(const QString& listFile, const QString& output);

private:
    void finish(std::optional<QByteArray> m4a);
    void processFinished();

    QStringList m_inputs;
    Done m_done;
    int m_timeoutMs;
    QTemporaryDir m_folder;
    QProcess m_process;
    QTimer m_timeout;
    bool m_finished = false;
};

} // namespace devserver

#pragma once
// Lines from a file descriptor (standard input) on the main thread, read
// without blocking as they arrive, and the termination signals (SIGTERM,
// SIGINT) turned into a main-thread event. Nothing blocks the event loop
// and no reader thread is left behind at exit.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace bmpeer {

class LineInput : public QObject {
    Q_OBJECT
public:
    // A line longer than this is dropped whole (its end included).
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit LineInput(int fd, QObject* parent = nullptr);

signals:
    void lineRead(const QByteArray& line);
    void closed();

private:
    void readAvailable();

    int m_fd;
    QByteArray m_pending;
    bool m_skippingLongLine = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace bmpeer

#pragma once
// One bmpeer process of a test: started with its arguments, fed commands on
// its standard input, its JSON lines collected as they come, and stopped
// (exactly this process) when the test is done with it.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace e2etest {

using namespace std::chrono_literals;

class PeerProcess {
public:
    using Predicate = std::function<bool(const QJsonObject& line)>;

    static constexpr auto kDefaultWait = 20s;

    explicit PeerProcess(QString name);
    ~PeerProcess();

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool start(const QStringList& arguments);
    // One command line on the peer's standard input.
    void command(const QString& line);
    // SIGTERM to this process.
    void terminate();

    // The first line (from the start of the run) that the predicate takes.
    std::optional<QJsonObject> waitFor(const Predicate& predicate, std::chrono::milliseconds timeout = kDefaultWait);
    std::optional<QJsonObject> waitForKind(const QString& kind, std::chrono::milliseconds timeout = kDefaultWait);
    // Waits until the predicate has taken `count` lines.
    bool waitForCount(const Predicate& predicate, int count, std::chrono::milliseconds timeout = kDefaultWait);
    // Waits for the process to end; its exit code, or nullopt when it did
    // not end in time or crashed.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kDefaultWait);

    QList<QJsonObject> lines() const { return m_lines; }
    QList<QJsonObject> linesWhere(const Predicate& predicate) const;
    bool isRunning() const;
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString name() const { return m_name; }
    QString standardError() const { return QString::fromUtf8(m_stderr); }
    // Everything it printed, for failure messages.
    std::string transcript() const;

    // The "message" lines of room messages received from others.
    static Predicate receivedFrom(const QString& uid, const QString& type);
    static Predicate ofKind(const QString& kind);

private:
    void readLines();

    QString m_name;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_partial;
    QList<QJsonObject> m_lines;
    QByteArray m_stderr;
};

} // namespace e2etest

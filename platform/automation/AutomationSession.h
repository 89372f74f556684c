#pragma once
// One connection to the automation channel: lines in, answers out. Each
// line is one JSON request; the requests of a connection run one after
// another, each once the one before has been answered, so answers leave
// in the order the requests came. A line that cannot be read (not JSON,
// too long) is answered in its turn with id null; the connection stays
// open. At most kMaximumQueued requests wait; beyond that the session
// stops reading until they are done, so a flood fills the socket, not the
// memory.
//
// Owned by the server; it deletes itself when the peer goes, and what its
// requests were waiting for stops with it. Main thread only.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

class QLocalSocket;

namespace platform {

class AutomationSession : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaximumLineBytes = 64 * 1024;
    static constexpr int kMaximumQueued = 64;

    AutomationSession(QLocalSocket* socket, QObject* parent);
    ~AutomationSession() override;

private:
    struct Pending {
        QJsonValue id;
        QJsonObject request;
        bool started = false;
        bool answered = false;
        QJsonObject answer;
    };

    void readLines();
    void discardRestOfLine();
    void takeLine(const QByteArray& line);
    void queueFailure(const QJsonValue& id, const QString& error);
    void runNext();
    void answer(Pending* pending, const QJsonObject& results, const QString& error);
    void writeAnswered();

    QLocalSocket* m_socket;
    QList<Pending*> m_queue;
    bool m_discarding = false;
    bool m_running = false;
};

} // namespace platform

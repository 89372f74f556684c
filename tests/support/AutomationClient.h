#pragma once
// A test's end of the automation channel: connects to a client's socket,
// sends requests (numbering them) and waits for their answers while the
// event loop runs, so it works against a channel in the same process as
// well as in another one.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QString>

#include <chrono>
#include <optional>

namespace bltest {

class AutomationClient {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{20000};

    bool connectTo(const QString& path, std::chrono::milliseconds timeout = kDefaultWait);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void disconnect() { m_socket.abort(); }

    // Sends the request with the next id and waits for the answer of that
    // id; an answer {"ok": false, "error": "no answer"} when none came.
    QJsonObject call(QJsonObject request, std::chrono::milliseconds timeout = kDefaultWait);
    QJsonObject call(const QString& command, QJsonObject arguments = {},
                     std::chrono::milliseconds timeout = kDefaultWait);
    // The next id call() will use.
    int nextId() const { return m_nextId; }

    // Bytes as they are, for malformed input.
    void sendRaw(const QByteArray& bytes);
    // The next answer line not yet taken, in arrival order.
    std::optional<QJsonObject> nextAnswer(std::chrono::milliseconds timeout = kDefaultWait);

private:
    void readAnswers();

    QLocalSocket m_socket;
    QByteArray m_partial;
    QList<QJsonObject> m_answers;
    int m_nextId = 1;
};

} // namespace bltest

/*
 * Sends newline-terminated JSON requests over a local socket and collects newline-terminated
 * answers. readAnswers keeps a partial line in m_partial and queues whole ones in m_answers;
 * call() takes the queued answer with its id, and nextAnswer() takes the oldest. Every wait polls
 * through waitUntil until its timeout.
 */
#include "support/AutomationClient.h"

#include "support/TestSupport.h"

#include <QJsonDocument>

namespace bltest {

bool AutomationClient::connectTo(const QString& path, std::chrono::milliseconds timeout)
{
    // The client may not listen yet: try again until it does.
    return waitUntil(
        [&] {
            if (isConnected())
                return true;
            // Drops a failed or half-open attempt before trying again; each try waits at most 200
            // ms.
            m_socket.abort();
            m_socket.connectToServer(path);
            return m_socket.waitForConnected(200);
        },
        timeout);
}

QJsonObject AutomationClient::call(QJsonObject request, std::chrono::milliseconds timeout)
{
    // Each call takes a fresh id even when no answer comes, so a late answer stays queued.
    const int id = m_nextId++;
    request.insert(QStringLiteral("id"), id);
    sendRaw(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            readAnswers();
            for (qsizetype i = 0; i < m_answers.size(); ++i) {
                if (m_answers[i].value(QStringLiteral("id")).toInt() == id) {
                    // Answers with other ids stay queued for nextAnswer or a later call.
                    found = m_answers.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        timeout);
    if (found)
        return *found;
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no answer")}};
}

QJsonObject AutomationClient::call(const QString& command, QJsonObject arguments, std::chrono::milliseconds timeout)
{
    // An argument already named "cmd" is replaced by the command.
    arguments.insert(QStringLiteral("cmd"), command);
    return call(arguments, timeout);
}

void AutomationClient::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

std::optional<QJsonObject> AutomationClient::nextAnswer(std::chrono::milliseconds timeout)
{
    waitUntil(
        [&] {
            readAnswers();
            return !m_answers.isEmpty();
        },
        timeout);
    if (m_answers.isEmpty())
        return std::nullopt;
    return m_answers.takeFirst();
}

void AutomationClient::readAnswers()
{
    // One read may bring half a line or several lines: {"id":1} followed by a newline and {"i
    // queues one answer and keeps {"i until the rest arrives.
    m_partial += m_socket.readAll();
    qsizetype newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        const QJsonDocument line = QJsonDocument::fromJson(m_partial.left(newline));
        m_partial.remove(0, newline + 1);
        // A line that is not a JSON object is still queued, so arrival order and answer counts
        // hold.
        m_answers.append(line.isObject() ? line.object()
                                         : QJsonObject{{QStringLiteral("unreadable"), true}});
    }
}

} // namespace bltest

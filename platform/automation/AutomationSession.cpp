/*
 * Reads newline-ended JSON lines from one socket into a queue of Pending entries and runs the
 * first unstarted entry through AutomationCommands. Answers are written only from the front of the
 * queue. Lines that cannot be read enter the queue already answered, so their replies still leave
 * in turn. m_running keeps one command in flight, and m_discarding marks that the rest of an
 * overlong line is being skipped. Reading pauses once kMaximumQueued entries wait and resumes
 * after each answer.
 */
#include "platform/automation/AutomationSession.h"

#include "platform/automation/AutomationCommands.h"
#include "platform/automation/AutomationRequest.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace platform {

namespace {

// Enough for a few long lines; past it the socket is left to fill.
constexpr qint64 kReadBufferBytes = 4 * AutomationSession::kMaximumLineBytes;

} // namespace

AutomationSession::AutomationSession(QLocalSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    socket->setParent(this);
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QLocalSocket::readyRead, this, &AutomationSession::readLines);
    connect(socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    // Reads, on the first loop turn, bytes that arrived before readyRead was connected.
    QTimer::singleShot(0, this, &AutomationSession::readLines);
}

AutomationSession::~AutomationSession()
{
    qDeleteAll(m_queue);
}

void AutomationSession::readLines()
{
    // With 64 entries waiting, the loop stops reading and unread bytes stay in the socket.
    while (m_queue.size() < kMaximumQueued) {
        if (m_discarding) {
            discardRestOfLine();
            if (m_discarding)
                return;
            continue;
        }
        if (!m_socket->canReadLine()) {
            // A line past the limit with no end in sight: it is refused
            // now and its rest skipped as it comes.
            if (m_socket->bytesAvailable() > kMaximumLineBytes)
                queueFailure(QJsonValue::Null, QStringLiteral("line longer than 64 KiB"));
            else
                break;
            m_discarding = true;
            continue;
        }
        QByteArray line = m_socket->readLine(kMaximumLineBytes + 2);
        // A line without a newline within this read was cut at the limit. It is refused and its
        // rest is skipped.
        if (!line.endsWith('\n')) {
            queueFailure(QJsonValue::Null, QStringLiteral("line longer than 64 KiB"));
            m_discarding = true;
            continue;
        }
        takeLine(line);
    }
    runNext();
}

void AutomationSession::discardRestOfLine()
{
    while (m_socket->bytesAvailable() > 0) {
        // Skipping ends at the first newline, so the next line starts clean. An empty chunk means
        // nothing more is buffered yet, and skipping resumes on the next read.
        const QByteArray chunk = m_socket->readLine(kMaximumLineBytes);
        if (chunk.endsWith('\n')) {
            m_discarding = false;
            return;
        }
        if (chunk.isEmpty())
            return;
    }
}

void AutomationSession::takeLine(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    // Blank lines get no answer at all.
    if (trimmed.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        queueFailure(QJsonValue::Null, QStringLiteral("not JSON: %1").arg(parseError.errorString()));
        return;
    }
    if (!document.isObject()) {
        queueFailure(QJsonValue::Null, QStringLiteral("not a JSON object"));
        return;
    }
    auto* pending = new Pending;
    pending->request = document.object();
    pending->id = pending->request.value(QStringLiteral("id"));
    // An absent id becomes null, so every answer carries "id".
    if (pending->id.isUndefined())
        pending->id = QJsonValue::Null;
    m_queue.append(pending);
}

void AutomationSession::queueFailure(const QJsonValue& id, const QString& error)
{
    auto* pending = new Pending;
    pending->id = id;
    m_queue.append(pending);
    // The entry is already answered, so it is written when it reaches the front, keeping replies
    // in request order.
    answer(pending, {}, error);
}

void AutomationSession::runNext()
{
    if (m_running)
        return;
    // Writes the answered front entries, including failures queued while reading, before anything
    // new starts.
    writeAnswered();
    if (m_queue.isEmpty() || m_queue.first()->started)
        return;
    Pending* pending = m_queue.first();
    pending->started = true;
    m_running = true;
    // The callback can come after the session is deleted, by which time the queue and pending are
    // freed. The QPointer check stops it from touching them.
    QPointer<AutomationSession> self(this);
    // The session is the context, so timers and polls parented to it end when the peer
    // disconnects.
    AutomationRequest request(pending->request, this, [self, pending](const AutomationAnswer& result) {
        if (!self)
            return;
        self->answer(pending, result.results, result.error);
        self->m_running = false;
        self->writeAnswered();
        // The next request starts at the next turn of the loop, not inside
        // whatever event answered this one.
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            self->runNext();
            // Resumes reading that paused at the queue limit.
            self->readLines();
        });
    });
    AutomationCommands::run(request);
}

void AutomationSession::answer(Pending* pending, const QJsonObject& results, const QString& error)
{
    // On error the results are dropped, giving for example {"id": 7, "ok": false, "error": "..."}.
    QJsonObject answer = error.isEmpty() ? results : QJsonObject();
    answer.insert(QStringLiteral("id"), pending->id);
    answer.insert(QStringLiteral("ok"), error.isEmpty());
    if (!error.isEmpty())
        answer.insert(QStringLiteral("error"), error);
    pending->answer = answer;
    pending->answered = true;
}

void AutomationSession::writeAnswered()
{
    while (!m_queue.isEmpty() && m_queue.first()->answered) {
        Pending* done = m_queue.takeFirst();
        // Compact JSON plus a newline keeps one answer to a line.
        m_socket->write(QJsonDocument(done->answer).toJson(QJsonDocument::Compact) + '\n');
        delete done;
    }
    m_socket->flush();
}

} // namespace platform

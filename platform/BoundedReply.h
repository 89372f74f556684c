#pragma once
// Reads one network answer as it arrives, up to a bound, so that an answer
// without end (or far too long) costs the bound and no more. Every answer
// the client reads whole goes through it, the API's included:
//
//   QNetworkReply* reply = manager.get(request);
//   auto* answer = platform::BoundedReply::attach(reply, 64 * 1024);
//   connect(answer, &platform::BoundedReply::finished, ..., [reply, answer] {
//       if (answer->tooLarge()) ...               // stopped past the bound
//       else if (reply->error() == QNetworkReply::NoError) use(answer->body());
//   });
//
// Attached right after the request is issued, in the same turn of the main
// loop, it keeps the network thread from holding more than kReadAheadBytes
// that the main thread has not taken (ReadAheadLimit). What arrives is
// moved into the body a piece a turn: taken at once, piece after piece
// would run in one pass of the loop, and nothing else would run until the
// whole answer was in. A reader given a claim asks it before the body
// grows, so what is counted is what arrived, never what was announced.
// Past the bound (counted or announced), or when the claim is refused, the
// reply is aborted and the body let go. "finished" comes once: when the
// reply has finished and all it brought is in the body, or when the reading
// stopped. The reader is the reply's child and goes with it. Main thread
// only, like the reply.
#include <QByteArray>
#include <QObject>

#include <functional>
#include <utility>

class QNetworkReply;

namespace platform {

class BoundedReply : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kReadAheadBytes = 256 * 1024;

    // Asked before the body grows to `bytes` in all; false stops the
    // reading. It may be asked until the reply goes.
    using Claim = std::function<bool(qint64 bytes)>;

    // Why the reading stopped before the answer's end, if it did.
    enum class Refusal {
        None,
        TooLarge,   // larger than the bound, or said to be
        NotClaimed, // the claim refused the bytes that arrived
    };

    static BoundedReply* attach(QNetworkReply* reply, qint64 maxBytes, Claim claim = {});

    // What arrived so far; whole once "finished" came without a refusal
    // and the reply without error.
    const QByteArray& body() const { return m_body; }
    // Hands the body over (a finished answer is kept by its reader).
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    Refusal refusal() const { return m_refusal; }
    bool tooLarge() const { return m_refusal == Refusal::TooLarge; }
    bool isFinished() const { return m_finished; }

signals:
    void finished();

private:
    BoundedReply(QNetworkReply* reply, qint64 maxBytes, Claim claim);
    void takeSoon();
    // Moves one piece into the body and goes on while more waits; finishes
    // once the reply has finished and nothing waits.
    void readOn();
    bool takePiece();
    void makeRoom(qsizetype needed);
    void replyFinished();
    // The bytes received, and the length the answer announced; past the
    // bound the reading stops, and false.
    bool withinBound(qint64 received, qint64 total);
    void stop(Refusal refusal);
    void finish();

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    Claim m_claim;
    QByteArray m_body;
    Refusal m_refusal = Refusal::None;
    bool m_takeScheduled = false;
    bool m_replyFinished = false;
    bool m_finished = false;
};

} // namespace platform

#pragma once
// Reads one network answer as it arrives, up to a bound, so that an answer
// without end (or far too long) costs the bound and no more:
//
//   QNetworkReply* reply = manager.get(request);
//   auto* answer = platform::BoundedReply::attach(reply, 64 * 1024);
//   connect(reply, &QNetworkReply::finished, ..., [reply, answer] {
//       if (answer->tooLarge()) ...               // stopped past the bound
//       else if (reply->error() == QNetworkReply::NoError) use(answer->body());
//   });
//
// Attached right after the request is issued, in the same turn of the main
// loop, it keeps the network thread from holding more than kReadAheadBytes
// that the main thread has not taken (ReadAheadLimit).
// What arrives is moved into the body at once; past the bound (counted or
// announced) the reply is aborted, and its "finished" follows with
// OperationCanceledError. The reader is the reply's child and goes with it.
// Main thread only, like the reply.
#include <QByteArray>
#include <QObject>

class QNetworkReply;

namespace platform {

class BoundedReply : public QObject {
public:
    static constexpr qint64 kReadAheadBytes = 256 * 1024;

    static BoundedReply* attach(QNetworkReply* reply, qint64 maxBytes);

    // What arrived so far; whole once the reply has finished without error.
    const QByteArray& body();
    // The answer was stopped because it was, or said it would be, larger
    // than the bound.
    bool tooLarge() const { return m_tooLarge; }

private:
    BoundedReply(QNetworkReply* reply, qint64 maxBytes);
    void take();
    void progress(qint64 received, qint64 total);
    void stop();

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_tooLarge = false;
};

} // namespace platform

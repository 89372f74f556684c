#include "platform/BoundedReply.h"

#include "platform/Dispatch.h"
#include "platform/ReadAheadLimit.h"

#include <QNetworkReply>

#include <algorithm>

namespace platform {

BoundedReply* BoundedReply::attach(QNetworkReply* reply, qint64 maxBytes, Claim claim)
{
    return new BoundedReply(reply, maxBytes, std::move(claim));
}

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maxBytes, Claim claim)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes), m_claim(std::move(claim))
{
    // Without a read buffer the network thread reads the socket as fast as
    // it can and queues every piece for the main thread, however long the
    // answer and however busy the main thread.
    ReadAheadLimit::apply(reply, kReadAheadBytes);
    // Checked as bytes arrive, before they are taken, and as the reply says
    // how far it has come (its progress comes late, and never more than
    // every so often).
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (withinBound(m_body.size() + m_reply->bytesAvailable(), announced))
            takeSoon();
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { withinBound(received, total); });
    connect(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
}

void BoundedReply::takeSoon()
{
    // The network thread hands on the next piece as soon as this one is
    // taken: the next is taken a turn later.
    if (m_takeScheduled || m_refusal != Refusal::None)
        return;
    m_takeScheduled = true;
    dispatch::mainNextTurn(this, [this] {
        m_takeScheduled = false;
        readOn();
    });
}

void BoundedReply::readOn()
{
    if (m_finished || !takePiece())
        return;
    if (m_reply->bytesAvailable() > 0)
        takeSoon();
    else if (m_replyFinished)
        finish();
}

bool BoundedReply::takePiece()
{
    const qint64 piece = std::min(m_reply->bytesAvailable(), kReadAheadBytes);
    if (piece <= 0)
        return true;
    const qsizetype at = m_body.size();
    if (m_claim && !m_claim(at + piece)) {
        stop(Refusal::NotClaimed);
        return false;
    }
    makeRoom(at + qsizetype(piece));
    // Straight into the body: one copy of each byte, and never a long one.
    m_body.resize(at + qsizetype(piece));
    const qint64 read = m_reply->read(m_body.data() + at, piece);
    m_body.resize(at + qsizetype(std::max<qint64>(read, 0)));
    return true;
}

// Unclaimed, an answer of announced length within the bound gets it in
// one allocation. Claimed, the body doubles as bytes come, never past the
// length announced: an answer that announces much and sends little holds
// about what it sent, which is what its claim counts.
void BoundedReply::makeRoom(qsizetype needed)
{
    if (needed <= m_body.capacity())
        return;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const bool lengthKnown = announced >= needed && announced <= m_maxBytes;
    qint64 room = std::max<qint64>(needed, 2 * qint64(m_body.capacity()));
    if (lengthKnown)
        room = m_claim ? std::min(room, announced) : announced;
    m_body.reserve(qsizetype(room));
}

void BoundedReply::replyFinished()
{
    m_replyFinished = true;
    if (m_refusal != Refusal::None)
        finish();
    else
        readOn();
}

bool BoundedReply::withinBound(qint64 received, qint64 total)
{
    if (received <= m_maxBytes && total <= m_maxBytes)
        return true;
    stop(Refusal::TooLarge);
    return false;
}

void BoundedReply::stop(Refusal refusal)
{
    if (m_refusal != Refusal::None || m_finished)
        return;
    m_refusal = refusal;
    m_body = QByteArray();
    // An aborted reply finishes at once, and this reader with it.
    if (m_reply->isRunning())
        m_reply->abort();
    finish();
}

void BoundedReply::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A finished answer is often kept for long (a picture while it is
    // decoded): in a buffer of its own size, not of the last doubling.
    m_body.squeeze();
    emit finished();
}

} // namespace platform

#include "platform/BoundedReply.h"

#include "platform/ReadAheadLimit.h"

#include <QNetworkReply>

#include <algorithm>

namespace platform {

BoundedReply* BoundedReply::attach(QNetworkReply* reply, qint64 maxBytes)
{
    return new BoundedReply(reply, maxBytes);
}

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes)
{
    // Without a read buffer the network thread reads the socket as fast as
    // it can and queues every piece for the main thread, however long the
    // answer and however busy the main thread.
    ReadAheadLimit::apply(reply, kReadAheadBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { progress(received, total); });
}

const QByteArray& BoundedReply::body()
{
    take();
    // A finished answer is kept, often for long (a picture while it is
    // decoded): in a buffer of its own size, not of the last doubling.
    if (m_reply->isFinished())
        m_body.squeeze();
    return m_body;
}

void BoundedReply::take()
{
    if (m_tooLarge)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_body.size() + available > m_maxBytes) {
        stop();
        return;
    }
    // One allocation for an answer of announced length within the bound.
    if (m_body.isEmpty()) {
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > 0 && announced <= m_maxBytes)
            m_body.reserve(qsizetype(announced));
    }
    const qsizetype at = m_body.size();
    m_body.resize(at + qsizetype(available));
    const qint64 read = m_reply->read(m_body.data() + at, available);
    m_body.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

void BoundedReply::progress(qint64 received, qint64 total)
{
    if (received > m_maxBytes || total > m_maxBytes)
        stop();
}

void BoundedReply::stop()
{
    if (m_tooLarge)
        return;
    m_tooLarge = true;
    m_body.clear();
    m_body.squeeze();
    if (m_reply->isRunning())
        m_reply->abort();
}

} // namespace platform

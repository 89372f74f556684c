#include "platform/ReadAheadLimit.h"

#include <QNetworkReply>

namespace platform {

void ReadAheadLimit::apply(QNetworkReply* reply, qint64 bytes)
{
    new ReadAheadLimit(reply, bytes);
}

ReadAheadLimit::ReadAheadLimit(QNetworkReply* reply, qint64 bytes) : QObject(reply), m_reply(reply), m_bytes(bytes)
{
    reply->setReadBufferSize(bytes);
    // Qt warns of a signal a reply does not have; only HTTP replies have it.
    if (reply->metaObject()->indexOfSignal("startHttpRequest()") >= 0)
        connect(reply, SIGNAL(startHttpRequest()), this, SLOT(exchangeStarted()), Qt::DirectConnection);
}

void ReadAheadLimit::exchangeStarted()
{
    // Called as the reply asks its network thread to start, before the
    // network thread hears of it: set now, the size would reach it first and
    // be dropped. Queued, it follows the start.
    QMetaObject::invokeMethod(
        this, [this] { m_reply->setReadBufferSize(m_bytes); }, Qt::QueuedConnection);
}

} // namespace platform

/*
 * Builds the addresses handed out to clients from the HTTP base and RTMP port set by setBase.
 */
#include "devserver/PublicUrls.h"

#include "devserver/RtmpKeys.h"

#include <QUrl>

namespace devserver {

void PublicUrls::setBase(const QString& httpBase, int rtmpPort)
{
    m_base = httpBase;
    m_host = QUrl(httpBase).host();
    m_rtmpPort = rtmpPort;
}

QString PublicUrls::file(const QString& name) const
{
    // An empty name gives an empty address instead of the bare files directory.
    return name.isEmpty() ? QString() : filesBase() + name;
}

QString PublicUrls::link(const QString& stored) const
{
    return stored.startsWith(QLatin1Char('/')) ? m_base + stored : stored;
}

QString PublicUrls::pushFlow(qint64 roomId) const
{
    // QUrl gives an IPv6 host without brackets, so "::1" becomes "[::1]" before the port is added.
    const QString host = m_host.contains(QLatin1Char(':')) ? "[" + m_host + "]" : m_host;
    const QString address = QStringLiteral("rtmp://%1:%2/live/%3").arg(host).arg(m_rtmpPort).arg(roomId);
    // Without RtmpKeys set, the push address carries no key.
    return m_rtmpKeys ? address + QStringLiteral("?key=") + m_rtmpKeys->streamKey(roomId) : address;
}

} // namespace devserver

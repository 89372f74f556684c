/*
 * Checks push addresses with QUrl and shortens them for logs. An address is acceptable only if it
 * parses strictly, has a host and has an rtmp or rtmps scheme in any letter case.
 */
#include "realtime/publisher/PushAddress.h"

#include <QUrl>

namespace PushAddress {

bool isAcceptable(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps")) && !url.host().isEmpty();
}

QString redacted(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("<invalid address>");
    QString path = url.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        path = path.left(slash) + QStringLiteral("/…");
    QString text = url.scheme() + QStringLiteral("://") + url.host();
    // port() is -1 when the address gives no port, so only an explicit port is printed.
    if (url.port() > 0)
        text += QLatin1Char(':') + QString::number(url.port());
    return text + path;
}

} // namespace PushAddress

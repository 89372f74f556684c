/*
 * Picks and checks the service address. It also keeps the shared user id and signature behind a
 * mutex, so any thread can set, clear or copy them.
 */
#include "sdk/net/RealtimeServer.h"

#include "platform/Loopback.h"

namespace sdk::net {

bool isUsableServerUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("wss"))
        return true;
    return url.scheme() == QLatin1String("ws") && platform::isLoopbackHost(url.host());
}

QUrl realtimeServerUrl(const QUrl& apiRoot)
{
    const QByteArray configured = qgetenv(kServerEnvironmentKey);
    // A set variable is returned as given, skipping the scheme mapping below.
    if (!configured.isEmpty())
        return QUrl(QString::fromUtf8(configured));
    QUrl url;
    if (apiRoot.scheme() == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));
    else if (apiRoot.scheme() == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else
        return QUrl();
    url.setHost(apiRoot.host());
    if (apiRoot.port() != -1)
        url.setPort(apiRoot.port());
    return url;
}

QUrl hubUrl(const QUrl& server, const char* path)
{
    QUrl url = server;
    url.setPath(QString::fromLatin1(path));
    // Query and fragment are dropped, so the hub address holds only scheme, host, port and the
    // given path.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void SessionCredentials::set(const QString& uid, const QString& signature)
{
    std::lock_guard lock(m_mutex);
    m_value = Value{uid, signature};
}

void SessionCredentials::clear()
{
    std::lock_guard lock(m_mutex);
    m_value.reset();
}

std::optional<SessionCredentials::Value> SessionCredentials::get() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

} // namespace sdk::net

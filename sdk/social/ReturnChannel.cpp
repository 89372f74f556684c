#include "sdk/social/ReturnChannel.h"

#include "platform/Dispatch.h"
#include "platform/UrlEntry.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

namespace sdk::social {

namespace {

constexpr const char* kHost = "response";
constexpr const char* kIdKey = "id";
constexpr const char* kStatusKey = "status";

// Four 32-bit words from the system generator, hex-encoded, so every id is 32 lowercase hex
// characters.
QString newRequestId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

// The pattern allows at most seven digits and a leading minus, so toInt cannot overflow. The range
// check then trims to ±kMaxStatus: "-3" gives -3, while "1000001" passes the pattern but is
// refused.
std::optional<int> statusOf(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,7}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const int status = text.toInt();
    if (status < -ReturnChannel::kMaxStatus || status > ReturnChannel::kMaxStatus)
        return std::nullopt;
    return status;
}

} // namespace

ReturnChannel::ReturnChannel(QString schemePrefix) : m_prefix(std::move(schemePrefix)) {}

void ReturnChannel::setAppId(const QString& appId)
{
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    // Schemes compare without case; QUrl keeps them in lower case.
    m_scheme = idPattern.match(appId).hasMatch() ? (m_prefix + appId).toLower() : QString();
}

// Each open past the limit drops the oldest id. For example, the 65th open forgets the first,
// whose URL is then no longer claimed.
QString ReturnChannel::open()
{
    const QString id = newRequestId();
    m_open.append(id);
    while (m_open.size() > kMaxOpenRequests)
        m_open.removeFirst();
    return id;
}

void ReturnChannel::close(const QString& requestId)
{
    m_open.removeAll(requestId);
}

QUrl ReturnChannel::returnUrl(const QString& requestId, int status) const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(QString::fromLatin1(kHost));
    QUrlQuery query;
    query.addQueryItem(QString::fromLatin1(kIdKey), requestId);
    query.addQueryItem(QString::fromLatin1(kStatusKey), QString::number(status));
    url.setQuery(query);
    return url;
}

std::optional<ReturnChannel::Answer> ReturnChannel::claim(const QUrl& url)
{
    // Any part beyond scheme, host and query (a path, user, port or fragment) makes the URL
    // unclaimable.
    if (m_scheme.isEmpty() || !url.isValid() || url.scheme() != m_scheme || url.host() != QLatin1String(kHost)
        || !url.path().isEmpty() || !url.userInfo().isEmpty() || url.port() != -1 || url.hasFragment())
        return std::nullopt;
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // Items are compared by position, so "status=0&id=x" is refused, and a repeated or extra key
    // fails the count of two.
    if (items.size() != 2 || items[0].first != QLatin1String(kIdKey) || items[1].first != QLatin1String(kStatusKey))
        return std::nullopt;
    const QString& requestId = items[0].second;
    const std::optional<int> status = statusOf(items[1].second);
    if (!status || !m_open.contains(requestId))
        return std::nullopt;
    // Closing before returning is what makes each id claimable only once.
    close(requestId);
    return Answer{requestId, *status};
}

void ReturnChannel::deliver(const QUrl& url) const
{
    if (m_sink) {
        m_sink(url);
        return;
    }
    // Without a sink, the URL reaches the URL entry on a later turn of the main queue, after the
    // sending call has returned.
    platform::dispatch::mainAsync([url] { platform::UrlEntry::shared().openURL(url); });
}

} // namespace sdk::social

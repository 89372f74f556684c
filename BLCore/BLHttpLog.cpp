#include "BLCore/BLHttpLog.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

#include "BLCore/BLHttpAccessToken.h"
#include "BLCore/NSDictionary+BL.h"

namespace BLHttpLog {

namespace {

constexpr qsizetype kMaxLoggedChars = 4096;

const QSet<QString>& requestSecretKeys()
{
    static const QSet<QString> keys{QStringLiteral("code"), QStringLiteral("receipt"),
                                    QStringLiteral("accessToken"), QStringLiteral("txSign"),
                                    QStringLiteral("x-auth-token")};
    return keys;
}

const QSet<QString>& answerSecretKeys()
{
    static const QSet<QString> keys{QStringLiteral("txSign"), QStringLiteral("accessToken"),
                                    QStringLiteral("receipt"), QStringLiteral("token"),
                                    QStringLiteral("x-auth-token")};
    return keys;
}

QString cut(const QString& text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    return text.left(kMaxLoggedChars) + QStringLiteral("…(%1 chars)").arg(text.size());
}

QJsonValue masked(const QJsonValue& value, const QSet<QString>& secrets, int depth);

QJsonObject maskedObject(const QJsonObject& object, const QSet<QString>& secrets, int depth)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (secrets.contains(it.key()))
            out.insert(it.key(), BLHttpAccessToken::logDigest(BLDictionary::textForm(it.value())));
        else
            out.insert(it.key(), masked(it.value(), secrets, depth + 1));
    }
    return out;
}

QJsonValue masked(const QJsonValue& value, const QSet<QString>& secrets, int depth)
{
    // Deep nesting is cut rather than walked: the log needs no more.
    constexpr int kMaxDepth = 16;
    if (depth > kMaxDepth)
        return QStringLiteral("…");
    if (value.isObject())
        return maskedObject(value.toObject(), secrets, depth);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(masked(element, secrets, depth + 1));
        return out;
    }
    return value;
}

} // namespace

QString requestFields(const QJsonObject& fields)
{
    return cut(QString::fromUtf8(
        QJsonDocument(maskedObject(fields, requestSecretKeys(), 0)).toJson(QJsonDocument::Compact)));
}

QString answerBody(const QByteArray& body)
{
    return answerBody(body, QJsonDocument::fromJson(body));
}

QString answerBody(const QByteArray& body, const QJsonDocument& document)
{
    if (document.isObject())
        return cut(QString::fromUtf8(
            QJsonDocument(maskedObject(document.object(), answerSecretKeys(), 0)).toJson(QJsonDocument::Compact)));
    if (document.isArray())
        return cut(QString::fromUtf8(
            QJsonDocument(masked(document.array(), answerSecretKeys(), 0).toArray()).toJson(QJsonDocument::Compact)));
    return cut(QString::fromUtf8(body.left(kMaxLoggedChars * 4)));
}

QString headerFields(const QList<QNetworkReply::RawHeaderPair>& headers)
{
    QStringList parts;
    for (const auto& [name, value] : headers) {
        const QString key = QString::fromLatin1(name);
        // Header names ignore case, so the secret names are matched so too.
        const bool secret = std::any_of(answerSecretKeys().begin(), answerSecretKeys().end(),
                                        [&key](const QString& name) { return key.compare(name, Qt::CaseInsensitive) == 0; });
        const QString shown = secret
            ? BLHttpAccessToken::logDigest(QString::fromLatin1(value))
            : QString::fromLatin1(value);
        parts << key + QStringLiteral(": ") + shown;
    }
    return cut(parts.join(QStringLiteral("; ")));
}

QString address(const QString& url)
{
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return cut(url);
    QUrlQuery query(url.mid(mark + 1));
    auto items = query.queryItems(QUrl::FullyEncoded);
    for (auto& [key, value] : items) {
        if (requestSecretKeys().contains(key))
            value = BLHttpAccessToken::logDigest(value);
    }
    QUrlQuery shown;
    shown.setQueryItems(items);
    return cut(url.left(mark + 1) + shown.toString(QUrl::FullyEncoded));
}

} // namespace BLHttpLog

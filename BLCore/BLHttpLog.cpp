#include "BLCore/BLHttpLog.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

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

constexpr std::array<std::string_view, 6> kAnswerSecretKeys{"txSign", "accessToken", "receipt", "token",
                                                            "x-auth-token", "x-device-key"};

const QSet<QString>& answerSecretKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> names;
        for (const std::string_view key : kAnswerSecretKeys)
            names.insert(QString::fromLatin1(key.data(), qsizetype(key.size())));
        return names;
    }();
    return keys;
}

bool isAnswerSecret(std::string_view key)
{
    return std::find(kAnswerSecretKeys.begin(), kAnswerSecretKeys.end(), key) != kAnswerSecretKeys.end();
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

// Copies the text of an answer for the log with the value of every secret
// key masked, without parsing the whole answer: it copies only as much as
// the log keeps. Strings are followed exactly, so a key is found wherever
// it stands; a secret value that does not end runs to the end of the text
// and is masked whole. Any text is taken, JSON or not.
class MaskedAnswerCopy {
public:
    explicit MaskedAnswerCopy(std::string_view text) : m_text(text) { m_out.reserve(std::size_t(2 * kMaxLoggedChars)); }

    void copy()
    {
        std::size_t at = 0;
        while (at < m_text.size() && !isCut()) {
            if (m_text[at] != '"') {
                const std::size_t plain = std::min(m_text.find('"', at), m_text.size());
                put(m_text.substr(at, plain - at));
                at = plain;
                continue;
            }
            const std::size_t stringEnd = endOfString(at);
            put(m_text.substr(at, stringEnd - at));
            const std::size_t colon = skipSpace(stringEnd);
            if (colon < m_text.size() && m_text[colon] == ':' && isSecretKey(m_text.substr(at, stringEnd - at))) {
                const std::size_t value = skipSpace(colon + 1);
                const std::size_t valueEnd = endOfValue(value);
                put(m_text.substr(stringEnd, value - stringEnd));
                putDigest(m_text.substr(value, valueEnd - value));
                at = valueEnd;
            } else {
                at = stringEnd;
            }
        }
    }

    // Whether there is more than the log keeps.
    bool isCut() const { return m_chars > kMaxLoggedChars; }
    QString text() const { return QString::fromUtf8(m_out.data(), qsizetype(m_out.size())); }

private:
    // Just past the string opening at `at` (the end of the text when it
    // never closes).
    std::size_t endOfString(std::size_t at) const
    {
        for (std::size_t i = at + 1; i < m_text.size(); ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '"')
                return i + 1;
        }
        return m_text.size();
    }

    std::size_t skipSpace(std::size_t at) const
    {
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t' || m_text[at] == '\n' || m_text[at] == '\r'))
            ++at;
        return at;
    }

    // Just past the value starting at `at`: a string, an object or array
    // to its matching close, or anything else up to the next separator.
    std::size_t endOfValue(std::size_t at) const
    {
        if (at >= m_text.size())
            return at;
        if (m_text[at] == '"')
            return endOfString(at);
        if (m_text[at] != '{' && m_text[at] != '[')
            return std::min(m_text.find_first_of(",}] \t\n\r", at), m_text.size());
        int depth = 0;
        for (std::size_t i = at; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '"') {
                i = endOfString(i) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return m_text.size();
    }

    // A key, quotes included, that names a secret; escapes in it are
    // read as JSON reads them.
    static bool isSecretKey(std::string_view quoted)
    {
        if (quoted.size() < 2 || quoted.back() != '"')
            return false;
        const std::string_view key = quoted.substr(1, quoted.size() - 2);
        if (key.find('\\') == std::string_view::npos)
            return isAnswerSecret(key);
        const QJsonValue decoded = valueOf(quoted);
        return decoded.isString() && answerSecretKeys().contains(decoded.toString());
    }

    static QJsonValue valueOf(std::string_view text)
    {
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray("[") + QByteArray(text.data(), qsizetype(text.size())) + QByteArray("]"));
        return document.isArray() ? document.array().at(0) : QJsonValue(QJsonValue::Undefined);
    }

    void putDigest(std::string_view value)
    {
        const QJsonValue decoded = valueOf(value);
        const QString secret = decoded.isUndefined() ? QString::fromUtf8(value.data(), qsizetype(value.size()))
                                                     : BLDictionary::textForm(decoded);
        const QByteArray digest = BLHttpAccessToken::logDigest(secret).toUtf8();
        put("\"");
        put(std::string_view(digest.constData(), std::size_t(digest.size())));
        put("\"");
    }

    // Appends UTF-8 text and counts its characters as QString does (two
    // for one beyond the basic plane).
    void put(std::string_view text)
    {
        // Enough bytes for more characters than the log keeps, whatever
        // the characters: a long value needs no more.
        constexpr std::size_t kEnoughBytes = 4 * std::size_t(kMaxLoggedChars);
        text = text.substr(0, kEnoughBytes - std::min(kEnoughBytes, m_out.size()));
        m_out.append(text);
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            m_chars += (byte & 0xC0) != 0x80 ? 1 : 0;
            m_chars += byte >= 0xF0 ? 1 : 0;
        }
    }

    const std::string_view m_text;
    std::string m_out;
    qsizetype m_chars = 0;
};

} // namespace

QString requestFields(const QJsonObject& fields)
{
    return cut(QString::fromUtf8(
        QJsonDocument(maskedObject(fields, requestSecretKeys(), 0)).toJson(QJsonDocument::Compact)));
}

QString answerBody(const QByteArray& body)
{
    MaskedAnswerCopy copy(std::string_view(body.constData(), std::size_t(body.size())));
    copy.copy();
    if (!copy.isCut())
        return copy.text();
    return copy.text().left(kMaxLoggedChars) + QStringLiteral("…(an answer of %1 bytes)").arg(body.size());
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

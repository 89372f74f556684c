/*
 * Decodes and encodes form-urlencoded pairs. parse() splits on "&" in place, splits each piece at
 * its first "=", and passes both sides through decodeComponent(). That function turns "+" and %XY
 * escapes into bytes and only then decodes the bytes as UTF-8. Every malformed input throws the
 * same bad-input ApiError.
 */
#include "devserver/FormCodec.h"

#include "devserver/ApiError.h"

#include <QStringDecoder>
#include <QUrl>

namespace devserver {

namespace {

ApiError malformed()
{
    // Every parse failure gives this one bad-input error, so callers cannot tell which rule was
    // broken.
    return ApiError(Code::BadInput, QStringLiteral("请求格式错误"));
}

} // namespace

int FormCodec::hexValue(char c)
{
    // Upper- and lowercase hex digits are both accepted.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString FormCodec::decodeComponent(const QByteArray& component)
{
    QByteArray bytes;
    bytes.reserve(component.size());
    for (qsizetype i = 0; i < component.size(); ++i) {
        const char c = component.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // An escape needs two more bytes: "%4" at the end throws, while "%41" is read.
            if (i + 2 >= component.size())
                throw malformed();
            const int high = hexValue(component.at(i + 1));
            const int low = hexValue(component.at(i + 2));
            if (high < 0 || low < 0)
                throw malformed();
            // Bytes are gathered first and decoded as UTF-8 afterwards, so a multi-byte character
            // split over several escapes decodes whole. For example, "a%20b+c" becomes "a b c".
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Stateless: a sequence cut short at the end is an error, not held back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw malformed();
    return text;
}

QList<QPair<QString, QString>> FormCodec::parse(const QByteArray& encoded)
{
    // Walked in place: a body of separators alone allocates nothing, and
    // empty pieces count against the limit like fields.
    QList<QPair<QString, QString>> fields;
    // Pieces include empty ones, so "&&&" counts three against kMaxFields.
    int pieces = 0;
    for (qsizetype start = 0; start < encoded.size();) {
        qsizetype end = encoded.indexOf('&', start);
        if (end < 0)
            end = encoded.size();
        if (++pieces > kMaxFields)
            throw malformed();
        const QByteArrayView piece = QByteArrayView(encoded).sliced(start, end - start);
        start = end + 1;
        if (piece.isEmpty())
            continue;
        // Only the first "=" splits, so "a=b=c" yields key "a" and value "b=c".
        const qsizetype eq = piece.indexOf('=');
        const QString key = decodeComponent((eq < 0 ? piece : piece.first(eq)).toByteArray());
        // A piece without "=" yields a null value. "a=1&b" gives (a,"1") and (b,"").
        const QString value = eq < 0 ? QString() : decodeComponent(piece.sliced(eq + 1).toByteArray());
        // The value is decoded before this check, so a bad escape in it throws even when the key
        // is empty, as in "=x".
        if (key.isEmpty())
            throw malformed();
        fields.append({key, value});
    }
    return fields;
}

QByteArray FormCodec::encode(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& [key, value] : fields) {
        if (!out.isEmpty())
            out.append('&');
        // Spaces become %20 rather than "+", which parse() also reads back as a space.
        out.append(QUrl::toPercentEncoding(key));
        // Every pair gets "=", even with an empty value.
        out.append('=');
        out.append(QUrl::toPercentEncoding(value));
    }
    return out;
}

} // namespace devserver

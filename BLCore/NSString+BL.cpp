/*
 * String helpers that mostly turn text into UTF-8 bytes and back. Hashing and Base64 encode the
 * UTF-8 form, while the Base64 and percent decoders build raw bytes first and then pass them
 * through strictUtf8, so any bad byte sequence gives an absent result. The file-local helpers
 * check surrogate pairing and read hex digits. The remaining functions stand alone: JSON parsing,
 * trimming, digit tests, text measuring, date texts through BLDate and cutting at grapheme
 * boundaries.
 */
#include "BLCore/NSString+BL.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cmath>

#include "BLCore/BLLocalization.h"
#include "BLCore/NSData+BL.h"
#include "BLCore/NSDate+BL.h"

namespace BLString {

namespace {

// Counts from this value up are shown in ten-thousands by stringWithCount.
constexpr qint64 kCountThreshold = 100000;
constexpr float kTenThousand = 10000.0f;
constexpr const char* kSystemFontFamily = "Noto Sans CJK SC";
// Beyond this a double no longer names a date Qt can show.
constexpr double kMaxTextDateMilliseconds = 8.64e15;

// Only U+0030 to U+0039 count; QChar::isDigit would also accept digits of other scripts.
bool isLatinDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A QString with an unpaired surrogate has no UTF-8 form on the platform.
bool hasUtf8Form(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Gives the value of one hex digit in either case, or -1 so the caller can reject the escape.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless keeps nothing between calls, so a sequence cut off at the end of the bytes counts
    // as an error instead of being held for a later chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any malformed or incomplete sequence sets the error, and the partly decoded text is dropped.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString md5String(const QString& text)
{
    // toUtf8 cannot fail, so without this check an unpaired surrogate would be hashed as
    // substituted bytes.
    if (!hasUtf8Form(text))
        return {};
    QByteArray bytes = text.toUtf8();
    // For example "ab\0cd" is hashed as the two bytes of "ab".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return BLData::md5String(bytes);
}

QString shaString(const QString& text)
{
    // toHex writes lower-case digits, which gives the 40-character form.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString base64EncodeToString(const QString& text)
{
    return QString::fromLatin1(base64EncodeToData(text));
}

QByteArray base64EncodeToData(const QString& text)
{
    // toBase64 with default options uses the standard alphabet with padding.
    return text.toUtf8().toBase64();
}

std::optional<QByteArray> base64DecodeToData(const QString& text)
{
    // Strict: whole quads, only the alphabet, padding only at the end.
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        // Characters above ASCII are rejected before toLatin1, which could not keep them as they
        // are.
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    // AbortOnBase64DecodingErrors makes the decoder report failure instead of skipping characters
    // outside the alphabet.
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QString> base64DecodeToString(const QString& text)
{
    const auto bytes = base64DecodeToData(text);
    if (!bytes)
        return std::nullopt;
    // Valid Base64 of bytes that are not UTF-8 is absent here, even though base64DecodeToData
    // succeeds on it.
    return strictUtf8(*bytes);
}

QString urlEncode(const QString& text)
{
    // Qt leaves exactly the unreserved characters and writes upper-case hex.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

std::optional<QString> urlDecode(const QString& text)
{
    // Literal characters are copied as their own UTF-8, and each %XX adds one raw byte. A
    // multi-byte character may therefore be spelled as several escapes, and only the final
    // strictUtf8 joins and checks them.
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            bytes.append(QString(c).toUtf8());
            continue;
        }
        // Two hex digits must follow the percent sign: a trailing "%4" is rejected here, and "%G1"
        // fails the digit test below.
        if (i + 2 >= n)
            return std::nullopt;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example "%41" gives high 4 and low 1, which is byte 65.
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return strictUtf8(bytes);
}

std::optional<QJsonValue> dictionary(const QString& text)
{
    QJsonParseError error;
    // The text is parsed from its UTF-8 form, and any parse error gives an absent result.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    // A document that is neither an object nor an array is also absent.
    return std::nullopt;
}

bool isContain(const QString& text, const QString& part)
{
    // An empty part would be reported as found by QString::contains, so it is rejected first.
    return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

QString trimStringReturnEmptyStringIfNil(const QString& text)
{
    // The result is a non-null empty string, even for a null input.
    if (text.isEmpty())
        return QStringLiteral("");
    return text.trimmed();
}

QString trimAllSpaceForString(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    QString copy = text;
    // Only U+0020 is removed; tabs and other white space survive except at the two ends, which
    // trimmed cuts.
    copy.remove(QLatin1Char(' '));
    return copy.trimmed();
}

bool isNSStringPureNumber(const QString& text)
{
    // For example " -42 " passes, while "+", "4 2" and "42a" fail. The digit run has no length
    // limit, so values too large for any integer type still pass.
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && isLatinDigit(text.at(i)))
        ++i;
    if (i == digitsStart)
        return false;
    // The scanner's end test skips the white space it skips anyway.
    while (i < n && text.at(i).isSpace())
        ++i;
    return i == n;
}

QString extractNumberFromString(const QString& text)
{
    QString digits;
    // For example "a1-b23" gives "123", and a text without digits gives an empty string.
    for (const QChar c : text) {
        if (isLatinDigit(c))
            digits.append(c);
    }
    return digits;
}

bool isValidateMobileNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Built once; anchoredPattern requires the whole text to match, so a longer text that contains
    // a valid number fails.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((^(13\d|15[^4,\D]|17[13678]|18\d)\d{8}|170[^346,\D]\d{7})$)")));
    return pattern.match(text).hasMatch();
}

QSizeF sizeWithSystemFontOfSize(const QString& text, double fontSize, double maxWidth)
{
    // Fonts need the GUI application; without one there is nothing to measure.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // A zero, negative or non-finite size gives an empty size instead of measuring.
    if (!std::isfinite(fontSize) || fontSize <= 0)
        return {};
    QFont font(QString::fromLatin1(kSystemFontFamily));
    font.setStyleHint(QFont::SansSerif);
    // The size is rounded to whole pixels and clamped to 1..4096: 12.4 gives 12 and 0.3 gives 1.
    font.setPixelSize(qBound(1, static_cast<int>(std::lround(fontSize)), 4096));
    const QFontMetricsF metrics(font);
    constexpr double kUnbounded = 1.0e7;
    // A missing, zero, negative or non-finite width means no wrapping limit. The height is always
    // the large bound, so only the width wraps.
    const double width = (std::isfinite(maxWidth) && maxWidth > 0) ? maxWidth : kUnbounded;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, kUnbounded),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return bounds.size();
}

std::optional<QDateTime> dateFromStringWithFormatter(const QString& text, const QString& pattern)
{
    return BLDate::dateFromString(text, pattern);
}

QString trimTransferString(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const char16_t c = result.at(i).unicode();
        if (c == u'\r' || c == u'\n' || c == u'\\' || c == u'\t' || c == u'\v')
            result.remove(i, 1);
    }
    return result;
}

QString stringWithTime(double milliseconds, const QString& pattern)
{
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > kMaxTextDateMilliseconds)
        return {};
    // floor moves toward earlier times: -1.5 becomes -2 ms, and 1.9 becomes 1 ms.
    const auto ms = static_cast<qint64>(std::floor(milliseconds));
    return BLDate::stringWithFormatter(QDateTime::fromMSecsSinceEpoch(ms), pattern);
}

QString timeStringForTimeInterval(qint64 seconds)
{
    // Each field: "00" below one unit, else its count, with a leading "0"
    // below ten units; the hour count may take more than two digits.
    const auto field = [](qint64 amount, qint64 unit) {
        if (amount < unit)
            return QStringLiteral("00");
        const QString count = QString::number(amount / unit);
        // An amount of at most 10 * unit - 1 is a count below ten, which gets a leading zero.
        return amount <= 10 * unit - 1 ? QLatin1Char('0') + count : count;
    };
    // For example 3725 s gives hours "01" (count 1), then 125 left gives minutes "02" and 5 gives
    // seconds "05", so "01:02:05". 36000 s gives "10:00:00" with no leading zero on the hours.
    const qint64 minutes = seconds % 3600;
    return field(seconds, 3600) + QLatin1Char(':') + field(minutes, 60) + QLatin1Char(':') + field(minutes % 60, 1);
}

QString stringWithCount(qint64 count)
{
    // For example 99999 stays "99999", while 123456 becomes 12.3456 and prints "12.3" followed by
    // the localized unit.
    if (count < kCountThreshold)
        return QString::number(count);
    // Single precision on purpose: the texts must read as they always have.
    const float tenThousands = static_cast<float>(count) / kTenThousand;
    return QString::asprintf("%.1f", static_cast<double>(tenThousands)) + BLLocalizedString(QStringLiteral("万"));
}

QString cutAtCharacterBoundary(const QString& text, int length)
{
    // A text that fits is returned unchanged.
    if (text.size() <= length)
        return text;
    if (length <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(length);
    // For example "a😀" (three units) cut at 2 lands inside the surrogate pair, steps back to 1 and
    // gives "a".
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    // The position is clamped at 0 before use.
    return text.left(std::max<qsizetype>(0, finder.position()));
}

} // namespace BLString

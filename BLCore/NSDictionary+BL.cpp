/*
 * Reads typed values out of JSON dictionaries by first turning each entry into the text the
 * platform would print for it, then parsing numbers or booleans from that text. textForm is the
 * shared step: stringForKey, the number readers and boolForKey all go through it, and isMissing
 * adds the empty-and-"<null>" rule on top.
 */
#include "BLCore/NSDictionary+BL.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace BLDictionary {

namespace {

const QString kNullText = QStringLiteral("<null>");
// Doubles below this are whole numbers the platform prints without a point.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isMissing(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return true;
    // A string holding "" or the literal text "<null>" counts as missing, just like JSON null; an
    // empty array does not, since its text is "[]".
    const QString text = textForm(value);
    return text.isEmpty() || text == kNullText;
}

} // namespace

QString textForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        // A value built from a 64-bit integer keeps that integer, so it prints exactly even beyond
        // 2^53.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return QString::number(value.toInteger());
        const double d = value.toDouble();
        // Whole doubles print without a point, e.g. 3.0 gives "3"; fractional or very large ones
        // use the shortest round-trip form, e.g. 0.1 gives "0.1" and 1e20 gives "1e+20".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < kExactIntegerLimit)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null:
        return kNullText;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString stringForKey(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    if (value.isUndefined())
        return QStringLiteral("");
    const QString text = textForm(value);
    // A string entry whose text is "<null>" also reads as "", not only JSON null.
    return text == kNullText ? QStringLiteral("") : text;
}

qint64 leadingInteger(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulate towards the sign so that the minimum is reachable.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < n && isAsciiDigit(text.at(i)); ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (negative) {
            // Integer division rounds toward zero, which for negatives is the ceiling, so the
            // bound is exact: "-9223372036854775808" reaches the minimum without overflow, and one
            // more digit clamps to it.
            if (value < (kMin + digit) / 10)
                return kMin;
            value = value * 10 - digit;
        } else {
            // "9223372036854775808" would pass the maximum, so the maximum is returned instead;
            // digits after the first non-digit are never read, e.g. "12ab3" gives 12.
            if (value > (kMax - digit) / 10)
                return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

double leadingDouble(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    // Digits on both sides of the point are counted together, so ".5" reads as 0.5, while "-." and
    // "+" read as 0.
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isAsciiDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isAsciiDigit(text.at(j)))
            ++j;
        // An exponent is taken only when digits follow it, so "1e" reads as 1 and "-12.5e3x" as
        // -12500.
        if (j > expStart)
            end = j;
    }
    // QString::toDouble reads the C locale whatever the process locale is.
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    if (ok)
        return value;
    // Out of range: the sign decides which infinity.
    return text.at(start) == QLatin1Char('-') ? -std::numeric_limits<double>::infinity()
                                                : std::numeric_limits<double>::infinity();
}

qint64 longlongForKey(const QJsonObject& dict, const QString& key)
{
    return leadingInteger(stringForKey(dict, key));
}

qint64 intForKey(const QJsonObject& dict, const QString& key)
{
    // Returns the same 64-bit value as longlongForKey, with no narrowing.
    return longlongForKey(dict, key);
}

double doubleForKey(const QJsonObject& dict, const QString& key)
{
    return leadingDouble(stringForKey(dict, key));
}

bool boolForKey(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    if (value.isUndefined())
        return false;
    // Booleans print as "1"/"0" and whole numbers as digits, so true, 1 and 1.0 read true, while 2
    // and "on" read false; lower-casing makes "YES" true.
    const QString text = textForm(value).toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
}

std::optional<QJsonValue> objectForKeyIgnoreNull(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    if (isMissing(value))
        return std::nullopt;
    return value;
}

std::optional<QJsonArray> arrayForKey(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    // Any non-array entry, null or an object included, reads as absent.
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

QString string(const QJsonObject& dict)
{
    // Indented, unlike the compact text textForm gives for nested objects.
    return QString::fromUtf8(QJsonDocument(dict).toJson(QJsonDocument::Indented));
}

} // namespace BLDictionary

/*
 * Converts single JSON values into the integer, double, boolean, text and object types of model
 * fields. A value that cannot be read returns nothing, and the caller then keeps the field as it
 * was. Texts may stand in for numbers and booleans, and in them "true"/"yes", "false"/"no" and
 * null-like words are recognised first. Integers keep their exact value when the JSON text gives
 * them exactly. Other numbers are clamped into range.
 */
#include "BLBusiness/Models/BLModelMapper.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

#include "BLCore/NSDictionary+BL.h"

namespace BLModelMapper::detail {

namespace {

enum class Word { None, True, False, Null };

// Trims and lowercases first, so " YES " counts as true; an empty or blank text counts as null.
Word wordOf(const QString& text)
{
    const QString lower = text.trimmed().toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("yes"))
        return Word::True;
    if (lower == QLatin1String("false") || lower == QLatin1String("no"))
        return Word::False;
    if (lower.isEmpty() || lower == QLatin1String("nil") || lower == QLatin1String("null")
        || lower == QLatin1String("<null>"))
        return Word::Null;
    return Word::None;
}

qint64 clampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // This literal rounds to 2^63 as a double, so the >= test also catches 2^63 itself, which is
    // beyond qint64's range.
    constexpr double kMax = 9223372036854775807.0;
    if (value >= kMax)
        return std::numeric_limits<qint64>::max();
    if (value <= -kMax)
        return std::numeric_limits<qint64>::min();
    // Truncates toward zero: 3.7 gives 3, and -3.7 gives -3.
    return qint64(value);
}

} // namespace

std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        // Integers of the JSON text are kept exact by the parser; only a
        // number with a fraction or beyond 64 bits goes through the double.
        constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
        // The smallest qint64 is used as the not-an-integer mark. A JSON value of exactly that
        // number then goes through the double and is clamped back to the same minimum.
        const qint64 exact = value.toInteger(kNotInteger);
        if (exact != kNotInteger)
            return exact;
        // For example, 2.9 gives 2, and 1e20 gives the qint64 maximum.
        return clampToInteger(value.toDouble());
    }
    if (value.isString()) {
        const QString text = value.toString();
        switch (wordOf(text)) {
        case Word::True:
            return 1;
        case Word::False:
            return 0;
        case Word::Null:
            return std::nullopt;
        case Word::None:
            return BLDictionary::leadingInteger(text);
        }
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        const QString text = value.toString();
        switch (wordOf(text)) {
        case Word::True:
            return 1.0;
        case Word::False:
            return 0.0;
        case Word::Null:
            return std::nullopt;
        case Word::None: {
            const double number = BLDictionary::leadingDouble(text);
            // Rejecting infinities and NaN leaves the field unchanged rather than storing a value
            // no JSON number could hold.
            if (!std::isfinite(number))
                return std::nullopt;
            return number;
        }
        }
    }
    return std::nullopt;
}

std::optional<bool> boolValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    // Any nonzero number is true, 0.5 included.
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        const QString text = value.toString();
        switch (wordOf(text)) {
        case Word::True:
            return true;
        case Word::False:
            return false;
        case Word::Null:
            return std::nullopt;
        case Word::None:
            // A text that is no known word is true when its leading number is nonzero.
            return BLDictionary::leadingDouble(text) != 0.0;
        }
    }
    return std::nullopt;
}

std::optional<QString> textValue(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text.size() <= kMaxTextLength)
            return text;
        // Never half of a surrogate pair. A copy of the kept part, not a
        // truncation: that would keep the whole buffer of the long text.
        const bool splitsPair = text.at(kMaxTextLength - 1).isHighSurrogate();
        // With 5000 units and a high surrogate at index 4095, only 4095 units are kept.
        return text.first(splitsPair ? kMaxTextLength - 1 : kMaxTextLength);
    }
    // Arrays, objects and null give no text, so the field keeps its value.
    if (value.isDouble() || value.isBool())
        return BLDictionary::textForm(value);
    return std::nullopt;
}

std::optional<QJsonObject> objectValue(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        // A text that is not JSON, or that holds an array, gives no object.
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (document.isObject())
            return document.object();
    }
    return std::nullopt;
}

} // namespace BLModelMapper::detail

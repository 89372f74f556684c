#pragma once
// Typed reading of values out of server dictionaries. An entry counts as
// missing when absent, JSON null, or when its text form is "" or "<null>".
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace BLDictionary {

// The platform's description of a value: a string itself, a number its
// decimal text, a boolean "1"/"0", null "<null>", an array or object its
// compact JSON text; an absent value "".
QString textForm(const QJsonValue& value);

// "" when absent or "<null>", else the text form.
QString stringForKey(const QJsonObject& dict, const QString& key);
// Leading integer of stringForKey: white space, sign, digits; 0 when no
// digit comes first; clamped to the 64-bit limits.
qint64 longlongForKey(const QJsonObject& dict, const QString& key);
qint64 intForKey(const QJsonObject& dict, const QString& key);
// Leading decimal number of stringForKey; 0 when none.
double doubleForKey(const QJsonObject& dict, const QString& key);
// True exactly when the lower-cased text form is "1", "true" or "yes".
bool boolForKey(const QJsonObject& dict, const QString& key);
// The entry, or absent when it is missing by the rule above.
std::optional<QJsonValue> objectForKeyIgnoreNull(const QJsonObject& dict, const QString& key);
// The entry when it is an array.
std::optional<QJsonArray> arrayForKey(const QJsonObject& dict, const QString& key);
// Pretty-printed JSON text.
QString string(const QJsonObject& dict);

// Leading-number reading shared with the other value helpers.
qint64 leadingInteger(const QString& text);
double leadingDouble(const QString& text);

} // namespace BLDictionary

#pragma once
// XML property lists (version 1.0), the form in which the platform writes a
// dictionary or an array to a file, so that any property-list reader opens
// what we write and we open what it writes.
//
// Values map as the platform maps them: dictionaries, arrays, strings,
// booleans, integers (whole numbers within 64 bits) and reals. A list has no
// null: a null in a dictionary is left out (readers treat a missing key and
// a null alike), a null in an array is skipped. On reading, <data> becomes
// its base64 text and <date> its ISO 8601 text.
#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace platform::PropertyList {

QByteArray toXml(const QJsonValue& root);

// The root value; none when the bytes are not a well-formed XML property
// list.
std::optional<QJsonValue> fromXml(const QByteArray& xml);

} // namespace platform::PropertyList

/*
 * Each predicate asks QJsonValue for its kind and, for the valid forms, also for a non-empty
 * string, array or object. The overloads on QString, char pointer, QJsonArray and QJsonObject test
 * emptiness only, and a null char pointer is not valid.
 */
#include "BLCore/NSObject+BL.h"

namespace BLObject {

bool isNumber(const QJsonValue& value) { return value.isDouble() || value.isBool(); }
bool isString(const QJsonValue& value) { return value.isString(); }
bool isValidString(const QJsonValue& value) { return value.isString() && !value.toString().isEmpty(); }
bool isArray(const QJsonValue& value) { return value.isArray(); }
bool isValidArray(const QJsonValue& value) { return value.isArray() && !value.toArray().isEmpty(); }
bool isDictionary(const QJsonValue& value) { return value.isObject(); }
bool isValidDictionary(const QJsonValue& value) { return value.isObject() && !value.toObject().isEmpty(); }

bool isValidString(const QString& text) { return !text.isEmpty(); }
bool isValidString(const char* text) { return text && *text; }
bool isValidArray(const QJsonArray& array) { return !array.isEmpty(); }
bool isValidDictionary(const QJsonObject& dict) { return !dict.isEmpty(); }

} // namespace BLObject

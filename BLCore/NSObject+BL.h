#pragma once
// Kind and validity tests on JSON values. An absent value (Undefined) and
// JSON null are "no object": every test on them is false. A JSON boolean
// counts as a number, as the platform's JSON reader makes it one.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace BLObject {

bool isNumber(const QJsonValue& value);
bool isString(const QJsonValue& value);
bool isValidString(const QJsonValue& value); // a string of at least one character
bool isArray(const QJsonValue& value);
bool isValidArray(const QJsonValue& value); // an array with at least one element
bool isDictionary(const QJsonValue& value);
bool isValidDictionary(const QJsonValue& value); // an object with at least one entry

bool isValidString(const QString& text);
bool isValidString(const char* text);
bool isValidArray(const QJsonArray& array);
bool isValidDictionary(const QJsonObject& dict);

} // namespace BLObject

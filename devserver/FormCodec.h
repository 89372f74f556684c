#pragma once
// Reads application/x-www-form-urlencoded text (form bodies and URL queries).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace devserver {

class FormCodec {
public:
    static constexpr int kMaxFields = 64;

    // Pairs in their order. "+" is a space; a bad escape, text that is not
    // UTF-8, an empty key or too many fields throw ApiError (bad input).
    static QList<QPair<QString, QString>> parse(const QByteArray& encoded);

    // The inverse, escaping everything but unreserved characters (used to
    // build signed payment parameters and by tests).
    static QByteArray encode(const QList<QPair<QString, QString>>& fields);

    // The value of a hexadecimal digit, or -1 (also for chunk sizes).
    static int hexValue(char c);

private:
    static QString decodeComponent(const QByteArray& component);
};

} // namespace devserver

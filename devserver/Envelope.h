#pragma once
// The JSON envelope of every API answer: {"h": {"code", "msg", "time"}, "b": body}.
#include "devserver/HttpReply.h"

#include <QJsonValue>
#include <QString>

namespace devserver {

class Envelope {
public:
    static QByteArray encode(int code, const QString& message, const QJsonValue& body);
    // The same bytes for a body already encoded as compact JSON.
    static QByteArray encodeWithBody(int code, const QString& message, QByteArrayView encodedBody);

    // An envelope answer; the HTTP status stays 200 for everything the client
    // should read as an answer of the service (refusals included).
    static HttpReply reply(int code, const QString& message, const QJsonValue& body = QJsonValue(),
                           int httpStatus = 200);
};

} // namespace devserver

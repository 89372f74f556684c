/*
 * Builds the JSON envelope of API answers: a header of code, message and current time in
 * milliseconds, plus an optional body. reply() wraps the bytes in an HttpReply with the chosen
 * HTTP status.
 */
#include "devserver/Envelope.h"

#include "devserver/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

QByteArray Envelope::encode(int code, const QString& message, const QJsonValue& body)
{
    QJsonObject header{{"code", code}, {"msg", message}, {"time", nowMs()}};
    QJsonObject envelope{{"h", header}};
    // Only an undefined value leaves "b" out. The default QJsonValue() is null and is written as
    // "b":null.
    if (!body.isUndefined())
        envelope.insert("b", body);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

QByteArray Envelope::encodeWithBody(int code, const QString& message, QByteArrayView encodedBody)
{
    // Keys in the order QJsonObject writes them: "b" before "h".
    const QJsonObject header{{"code", code}, {"msg", message}, {"time", nowMs()}};
    // The body bytes are spliced in unparsed. The "time" field is read anew on every call, so a
    // stored body still gets a current header.
    return "{\"b\":" + encodedBody.toByteArray() + ",\"h\":" + QJsonDocument(header).toJson(QJsonDocument::Compact) + '}';
}

HttpReply Envelope::reply(int code, const QString& message, const QJsonValue& body, int httpStatus)
{
    HttpReply reply;
    reply.status = httpStatus;
    reply.body = encode(code, message, body);
    return reply;
}

} // namespace devserver

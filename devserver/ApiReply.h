#pragma once
// What an endpoint answers: the envelope's code, message and body, plus any
// answer headers (the session token of a login).
#include "devserver/ApiError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace devserver {

struct ApiReply {
    ApiReply() : body(QJsonObject()) {}
    ApiReply(const QJsonObject& object) : body(object) {}
    // A success whose body is already encoded (compact JSON).
    static ApiReply encoded(QByteArray json)
    {
        ApiReply reply;
        reply.encodedBody = std::move(json);
        return reply;
    }

    int code = Code::Ok;
    QString message = QStringLiteral("成功");
    QJsonValue body;
    // When set, the body as compact JSON text; it takes the place of body.
    QByteArray encodedBody;
    QList<QPair<QByteArray, QByteArray>> headers;
    // When set, the answer comes later, as HttpReply::later says: work that
    // must not hold up the service's thread (decoding pictures) answers so.
    std::function<void(std::function<void(ApiReply)>)> later;
};

} // namespace devserver

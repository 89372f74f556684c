#pragma once
// What an endpoint answers: the envelope's code, message and body, plus any
// answer headers (the session token of a login).
#include "devserver/ApiError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace devserver {

struct ApiReply {
    ApiReply() : body(QJsonObject()) {}
    ApiReply(const QJsonObject& object) : body(object) {}

    int code = Code::Ok;
    QString message = QStringLiteral("成功");
    QJsonValue body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

} // namespace devserver

#pragma once
// One HTTP answer as the front end writes it.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace devserver {

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Held back this long before it is written (a development fault).
    int delayMs = 0;
};

} // namespace devserver

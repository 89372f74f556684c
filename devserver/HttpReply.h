#pragma once
// One HTTP answer as the front end writes it, now or later.
#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace devserver {

struct HttpReply {
    using Answer = std::function<void(HttpReply)>;

    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Held back this long before it is written (a development fault).
    int delayMs = 0;
    // When set, the answer comes later: the front end calls this once with
    // the function that takes the answer, which is then called at most once
    // on the service's thread (never when the service stops first).
    std::function<void(Answer)> later;
};

// The reason phrase of an HTTP status the service answers with.
QByteArray reasonPhrase(int status);

// The bytes of an answer on the link, the one way every answer is written
// (the front end's, and the link guard's refusals); with close, it says the
// link closes after it.
QByteArray encodeReply(const HttpReply& reply, bool close);

} // namespace devserver

#pragma once
// The answer of a loopback test server that serves one file as a player
// asks for it: the whole file, or the single byte range of a "Range:
// bytes=a-b" or "bytes=a-" header (206), or 416 for a range past the end.
//
//     server.setHandler([&](const bltest::RecordedRequest& r) { return bltest::rangeReply(bytes, "audio/mp4", r); });
#include "support/LoopbackHttpServer.h"

#include <QRegularExpression>

namespace bltest {

inline CannedReply rangeReply(const QByteArray& bytes, const QByteArray& contentType, const RecordedRequest& request)
{
    CannedReply reply;
    reply.headers = {{"Content-Type", contentType}, {"Accept-Ranges", "bytes"}};
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const auto match = range.match(QString::fromLatin1(request.header("range")));
    if (!match.hasMatch()) {
        reply.body = bytes;
        return reply;
    }
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).isEmpty() ? bytes.size() - 1
                                                     : qMin<qint64>(match.captured(2).toLongLong(), bytes.size() - 1);
    if (first > last) {
        reply.status = 416;
        reply.reason = "Range Not Satisfiable";
        return reply;
    }
    reply.status = 206;
    reply.reason = "Partial Content";
    reply.headers.append(
        {"Content-Range", QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(bytes.size()).toLatin1()});
    reply.body = bytes.mid(first, last - first + 1);
    return reply;
}

} // namespace bltest

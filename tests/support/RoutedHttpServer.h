#pragma once
// The shared loopback test server with a fixed answer per path: the page
// and image tests only need "this path answers that", and count how often
// a path was asked for.
#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QString>

namespace bltest {

class RoutedHttpServer {
public:
    struct Route {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };

    RoutedHttpServer()
    {
        m_server.setHandler([this](const RecordedRequest& request) {
            const Route route = m_routes.value(request.path, Route{404, "text/plain", "not found"});
            CannedReply reply;
            reply.status = route.status;
            reply.headers = {{"Content-Type", route.contentType}};
            reply.body = route.body;
            return reply;
        });
    }

    bool isListening() const { return m_server.port() != 0; }
    quint16 port() const { return m_server.port(); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    const QList<RecordedRequest>& requests() const { return m_server.requests(); }
    void route(const QString& path, Route route) { m_routes.insert(path, std::move(route)); }
    int requestCount(const QString& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : m_server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

private:
    LoopbackHttpServer m_server;
    QHash<QString, Route> m_routes;
};

} // namespace bltest

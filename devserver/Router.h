#pragma once
// The path table of the API and of the development controls: decodes the
// request, resolves the session, applies armed faults and access rules, runs
// the endpoint and wraps every outcome, refusals included, in the envelope.
#include "devserver/ApiReply.h"
#include "devserver/ApiRequest.h"
#include "devserver/HttpReply.h"

#include <QHash>
#include <QHttpServerRequest>
#include <functional>

namespace devserver {

class FaultInjector;
class Sessions;

class Router {
public:
    enum class Access { Public, User };
    using Handler = std::function<ApiReply(ApiRequest&)>;

    static constexpr qsizetype kMaxBodyBytes = 12 * 1024 * 1024;

    Router(Sessions& sessions, FaultInjector& faults);

    void add(const QString& path, QHttpServerRequest::Method method, Access access, Handler handler);
    bool handles(const QString& path) const { return m_routes.contains(path); }
    QStringList paths() const { return m_routes.keys(); }

    HttpReply dispatch(const QHttpServerRequest& request);

    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    struct Route {
        QHttpServerRequest::Method method;
        Access access;
        Handler handler;
    };

    ApiRequest decode(const QHttpServerRequest& request, const QString& path, qint64 user) const;
    // The envelope of an endpoint's answer; one that comes later, later.
    static HttpReply toHttp(ApiReply reply);
    HttpReply answer(const QHttpServerRequest& request, const QString& path);
    HttpReply run(const QHttpServerRequest& request, const QString& path, const Route& route);

    Sessions& m_sessions;
    FaultInjector& m_faults;
    QHash<QString, Route> m_routes;
    bool m_verbose = false;
};

// Header lookup without regard to case.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name);

} // namespace devserver

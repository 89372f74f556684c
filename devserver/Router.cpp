/*
 * Router turns each HTTP request into exactly one envelope reply. dispatch times and logs the
 * call, and answer looks up the exact path and checks its method. Then either a fault armed for
 * that path stands in for the endpoint, or run checks the body size and session before decode
 * builds the ApiRequest the handler receives. ApiError becomes an envelope with its own code and
 * message, and any other std::exception becomes an internal error. Replies an endpoint finishes
 * later are wrapped by toHttp when they arrive.
 */
#include "devserver/Router.h"

#include "devserver/Envelope.h"
#include "devserver/FaultInjector.h"
#include "devserver/FormCodec.h"
#include "devserver/Sessions.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QUrl>

namespace devserver {

namespace {

void checkFileName(const MultipartPart& part)
{
    if (!part.fileName)
        return;
    const QString& name = *part.fileName;
    // Only parts that carry a file name are checked; any path separator, any ".." anywhere (so
    // "a..b.png" is refused too) or more than 255 characters rejects the whole request as bad
    // input.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || name.size() > 255)
        throw ApiError(Code::BadInput, QStringLiteral("文件名错误"));
}

} // namespace

QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    // The first matching header wins, and an absent header gives an empty array, which callers
    // treat the same as an empty value.
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Router::Router(Sessions& sessions, FaultInjector& faults) : m_sessions(sessions), m_faults(faults) {}

void Router::add(const QString& path, QHttpServerRequest::Method method, Access access, Handler handler)
{
    // Each path maps to exactly one route with one method; registering a path twice is a
    // programming error caught only in debug builds.
    Q_ASSERT(!m_routes.contains(path));
    m_routes.insert(path, Route{method, access, std::move(handler)});
}

ApiRequest Router::decode(const QHttpServerRequest& request, const QString& path, qint64 user) const
{
    QList<QPair<QString, QString>> pairs;
    QList<MultipartPart> files;
    // GET takes its fields from the still-encoded query so FormCodec does the percent-decoding;
    // any other method reads the body.
    if (request.method() == QHttpServerRequest::Method::Get) {
        pairs = FormCodec::parse(request.url().query(QUrl::FullyEncoded).toLatin1());
    } else {
        const QByteArray body = request.body();
        const QByteArray contentType = headerValue(request, "content-type");
        // Parameters after the first ';' are dropped and case is ignored, so "Multipart/Form-Data;
        // boundary=x" compares as "multipart/form-data" while the full header still supplies the
        // boundary.
        const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
        if (mediaType == "multipart/form-data") {
            const auto boundary = Multipart::boundaryOf(contentType);
            if (!boundary)
                throw ApiError(Code::BadInput, QStringLiteral("上传格式错误"));
            // File parts go to the file list and every other part becomes a text field, so one
            // form can carry both.
            for (MultipartPart& part : Multipart::parse(body, *boundary)) {
                if (part.fileName) {
                    checkFileName(part);
                    files.append(std::move(part));
                } else {
                    // A stateless decoder reports invalid UTF-8 through hasError instead of
                    // silently substituting, and any such part rejects the request.
                    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    QString value = decoder.decode(part.data);
                    if (decoder.hasError())
                        throw ApiError(Code::BadInput, QStringLiteral("上传格式错误"));
                    pairs.append({part.name, value});
                }
            }
        } else if (mediaType == "application/x-www-form-urlencoded" || (mediaType.isEmpty() && body.isEmpty())) {
            // Also reached when a non-GET request has neither a content type nor a body, which
            // then yields no fields; a body without a recognised type falls to the next branch.
            pairs = FormCodec::parse(body);
        } else {
            // Anything else, including a body sent with no content type, is refused as an
            // unsupported media type.
            throw ApiError(Code::UnsupportedMedia, QStringLiteral("不支持的请求格式"));
        }
    }
    QHash<QString, QString> fields;
    for (const auto& [key, value] : pairs) {
        // A key given twice is refused rather than letting one value win; this also covers a
        // multipart text field repeating a name.
        if (fields.contains(key))
            throw ApiError(Code::BadInput, QStringLiteral("参数重复：%1").arg(key));
        fields.insert(key, value);
    }
    // The token and device key are read here as raw header values even when empty; user is the id
    // already resolved by run, 0 when no session matched.
    return ApiRequest(path, std::move(fields), std::move(files), headerValue(request, "x-auth-token"), user,
                      ApiRequest::addressText(request.remoteAddress()), headerValue(request, "x-device-key"));
}

HttpReply Router::answer(const QHttpServerRequest& request, const QString& path)
{
    // The route is found before the method is checked, so an unknown path answers 404 whatever its
    // method, and a known path with the wrong method answers 405.
    const auto route = m_routes.constFind(path);
    if (route == m_routes.constEnd())
        return Envelope::reply(Code::NotFound, QStringLiteral("接口不存在"), QJsonValue(), 404);
    if (request.method() != route->method)
        return Envelope::reply(Code::MethodNotAllowed, QStringLiteral("请求方法错误"), QJsonValue(), 405);
    // A fault is consumed only once the path and method are valid, so rejected requests never use
    // up an armed fault.
    const std::optional<FaultInjector::Fault> fault = m_faults.take(path);
    // A fault with a code replaces the endpoint entirely; a fault without one lets the endpoint
    // run normally and only adds its delay below.
    HttpReply reply = fault && fault->code ? Envelope::reply(*fault->code, fault->message, fault->body)
                                           : run(request, path, *route);
    if (fault)
        reply.delayMs = fault->delayMs;
    return reply;
}

HttpReply Router::run(const QHttpServerRequest& request, const QString& path, const Route& route)
{
    // The size check comes before session lookup and decoding, so an oversized body is never
    // parsed.
    if (request.body().size() > kMaxBodyBytes)
        return Envelope::reply(Code::TooLarge, QStringLiteral("请求内容太大"));

    try {
        // userFor is called for every request, public ones included, so public handlers still
        // learn who is signed in.
        const qint64 user = m_sessions.userFor(headerValue(request, "x-auth-token"));
        // Only User routes demand a session; this refusal comes before decoding, so a signed-out
        // caller sees the token error even when their input is also malformed.
        if (route.access == Access::User && user == 0)
            return Envelope::reply(Code::TokenError, QStringLiteral("登录已过期，请重新登录"));
        // Decoding errors thrown here and ApiErrors from the handler both land in the first catch
        // below.
        ApiRequest apiRequest = decode(request, path, user);
        return toHttp(route.handler(apiRequest));
    } catch (const ApiError& error) {
        return Envelope::reply(error.code(), error.message());
    } catch (const std::exception& error) {
        // Unexpected exceptions are logged with the path but the client gets only a generic
        // internal error.
        qWarning("devserver: %s failed: %s", qPrintable(path), error.what());
        return Envelope::reply(Code::Internal, QStringLiteral("服务器内部错误"));
    }
}

HttpReply Router::toHttp(ApiReply reply)
{
    HttpReply http;
    // A deferred reply keeps nothing else from the ApiReply: the endpoint's later callback is
    // wrapped so its eventual ApiReply is converted by this same function before reaching the HTTP
    // answer, which allows a deferred reply to defer again.
    if (reply.later) {
        http.later = [later = std::move(reply.later)](HttpReply::Answer answer) {
            later([answer = std::move(answer)](ApiReply done) { answer(toHttp(std::move(done))); });
        };
        return http;
    }
    // A pre-encoded body, when present, is spliced into the envelope as is; otherwise the JSON
    // body value is encoded.
    http.body = reply.encodedBody.isEmpty() ? Envelope::encode(reply.code, reply.message, reply.body)
                                            : Envelope::encodeWithBody(reply.code, reply.message, reply.encodedBody);
    http.headers = reply.headers;
    return http;
}

HttpReply Router::dispatch(const QHttpServerRequest& request)
{
    QElapsedTimer timer;
    timer.start();
    const QString path = request.url().path();
    HttpReply reply = answer(request, path);
    // Any method that is not GET is logged as "POST"; elapsed time covers routing and the handler
    // but not work a deferred reply does afterwards.
    if (m_verbose)
        qInfo("devserver: %s %s -> %d (%lld ms)", request.method() == QHttpServerRequest::Method::Get ? "GET" : "POST",
              qPrintable(path), reply.status, static_cast<long long>(timer.elapsed()));
    return reply;
}

} // namespace devserver

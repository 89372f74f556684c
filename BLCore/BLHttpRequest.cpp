/*
 * Sends one GET, form POST or multipart upload through a shared QNetworkAccessManager on the main
 * thread, and reports the outcome to the delegate once. Each send builds the headers, starts a
 * reply, and attaches a bounded reader that claims every arriving piece from the shared answer
 * budget. A main-thread task restarted on any progress times the exchange out. Every signal
 * connection goes to m_context, so detachReply can cut them all at once. requestFinished and
 * requestFailed are the only two endings, and m_answered lets just one of them reach the delegate.
 * A large answer is parsed on a worker and handed back on the main thread.
 */
#include "BLCore/BLHttpRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include <spdlog/spdlog.h>

#include "BLCore/BLDeviceInfo.h"
#include "BLCore/BLHttpAccessToken.h"
#include "BLCore/BLHttpLog.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSString+BL.h"
#include "platform/ApplicationNetwork.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/BoundedReply.h"

namespace {

using PairList = QList<QPair<QString, QString>>;

// The client's standard form encoding: nested objects as key[sub], arrays
// as key[], keys in sorted order (QJsonObject keeps them sorted).
void appendPairs(PairList& out, const QString& key, const QJsonValue& value)
{
    // Example: {"a":{"b":1},"c":[2,3],"d":null} gives a[b]=1, c[]=2 and c[]=3, while d is dropped.
    // A nested array repeats the suffix, as in c[][].
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            appendPairs(out, key.isEmpty() ? it.key() : key + QLatin1Char('[') + it.key() + QLatin1Char(']'), it.value());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            appendPairs(out, key + QStringLiteral("[]"), element);
    } else if (!value.isNull() && !value.isUndefined()) {
        // Only strings, numbers and bools reach this line, and stringFromObj turns each of them
        // into text.
        out.append({key, BLHttpRequest::stringFromObj(value)});
    }
}

PairList pairsOf(const QJsonObject& fields)
{
    PairList pairs;
    // The key starts empty, so the top-level keys stand without brackets.
    appendPairs(pairs, QString(), QJsonValue(fields));
    return pairs;
}

QString methodName(BLHttpMethod method)
{
    switch (method) {
    case BLHttpMethod::GET:
        return QStringLiteral("GET");
    case BLHttpMethod::POST:
        return QStringLiteral("POST");
    case BLHttpMethod::UPLOAD:
        return QStringLiteral("UPLOAD");
    }
    // This line is reached only when the method holds a value outside the enum.
    return QStringLiteral("?");
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

BLHttpRequest::BLHttpRequest(QString httpServer, QString httpHostName, BLHttpMethod httpMethod, QString passKey,
                             BLHttpRequestData httpRequestData, QString requestId, BLHttpRequestDelegate* delegate)
    : m_httpServer(std::move(httpServer))
    , m_httpHostName(std::move(httpHostName))
    , m_httpMethod(httpMethod)
    , m_passKey(std::move(passKey))
    , m_httpRequestData(std::move(httpRequestData))
    , m_requestId(std::move(requestId))
    , m_delegate(delegate)
{
}

// Destroying a request stops any exchange still under way. Only an answer above
// kMainThreadParseBytes is handed to a worker; a smaller one goes with the members here.
BLHttpRequest::~BLHttpRequest()
{
    // At process exit the application, and with it every reply (and maybe
    // the logger), may be gone already; then there is nothing to cancel.
    if (!QCoreApplication::instance())
        return;
    spdlog::debug("【网络】http request released, request id = {}", m_requestId.toStdString());
    stopAsyncRequest();
    // Letting go of a large answer, its document above all, is work in
    // proportion to its size: a worker does it.
    if (m_answerBody.size() > kMainThreadParseBytes) {
        // The claim moves along with the body, so its bytes stay counted until the worker has
        // freed them.
        QThreadPool::globalInstance()->start([body = std::move(m_answerBody), document = std::move(m_answerDocument),
                                              reading = std::move(m_answerReading),
                                              claim = std::move(m_answerClaim)]() mutable {
            document.reset();
            reading.reset();
            body.clear();
            claim.reset();
        });
    }
}

namespace {

platform::ApplicationNetwork& sharedNetwork()
{
    // A function-local static, made once on first use.
    static platform::ApplicationNetwork network;
    return network;
}

} // namespace

QNetworkAccessManager& BLHttpRequest::networkAccessManager()
{
    // Callers must be on the main thread.
    Q_ASSERT(platform::dispatch::isMainThread());
    QNetworkAccessManager& manager = sharedNetwork().manager();
    // Set on each use, so that a manager made again after a quit is set up
    // the same.
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Replies are deleted by detachReply itself. UserVerifiedRedirectPolicy holds every redirect
    // until replyRedirected emits redirectAllowed.
    manager.setAutoDeleteReplies(false);
    return manager;
}

void BLHttpRequest::releaseNetworkAccessManager()
{
    Q_ASSERT(platform::dispatch::isMainThread());
    sharedNetwork().release();
}

// Strings come back as they are, and numbers and bools in textForm. Arrays, objects and null give
// an empty string, which buildGetURLStr then skips.
QString BLHttpRequest::stringFromObj(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return BLDictionary::textForm(value);
    return {};
}

QString BLHttpRequest::getCommonHttpHead() const
{
    // With no server the head is empty, and send refuses it as an unsupported URL.
    if (m_httpServer.isEmpty()) {
        spdlog::error("http host error");
        return {};
    }
    // The server, "v" with kApiVersion, and passKey are joined with no separator between them.
    return m_httpServer + QStringLiteral("v%1").arg(QLatin1String(kApiVersion)) + m_passKey;
}

QString BLHttpRequest::getUA()
{
    // Each value is inserted as it stands, and the pairs are joined with '&'.
    return QStringLiteral("os=%1").arg(BLDeviceInfo::getOSVersionString())
        + QStringLiteral("&imei=%1").arg(BLDeviceInfo::openUDID())
        + QStringLiteral("&m=%1").arg(BLDeviceInfo::getDeviceModel())
        + QStringLiteral("&s=%1").arg(BLDeviceInfo::getScreenSize())
        + QStringLiteral("&c=1")
        + QStringLiteral("&vc=%1").arg(BLHttpSettings::bundleVersion())
        + QStringLiteral("&vn=%1").arg(BLHttpSettings::bundleShortVersion())
        + QStringLiteral("&n=%1").arg(BLHttpSettings::bundleDisplayName());
}

QString BLHttpRequest::buildGetURLStr() const
{
    const QString head = getCommonHttpHead();
    QString query;
    const QJsonObject& fields = m_httpRequestData.fields;
    // Only top-level fields are sent. Keys go unencoded and values are URL-encoded. A field whose
    // text is empty, such as an object, an array or "", is left out.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        const QString value = stringFromObj(it.value());
        if (value.isEmpty())
            continue;
        query += it.key() + QLatin1Char('=') + BLString::urlEncode(value) + QLatin1Char('&');
    }
    // The '&' that follows the last pair is dropped.
    if (query.endsWith(QLatin1Char('&')))
        query.chop(1);
    // Example: {"a":"x","b":2} gives head?a=x&b=2. With no fields left the head is returned
    // without a '?'.
    return query.isEmpty() ? head : QStringLiteral("%1?%2").arg(head, query);
}

QJsonObject BLHttpRequest::getHttpUploadRequestData() const
{
    QJsonObject fields = m_httpRequestData.fields;
    // Files go as parts of their own, so their key is removed from the plain fields.
    fields.remove(QLatin1String(BLHttpRequestData::kMultipartFileKey));
    return fields;
}

QByteArray BLHttpRequest::formBody(const QJsonObject& fields)
{
    QByteArray body;
    // Unlike GET, nested fields are flattened through pairsOf, both keys and values are encoded,
    // and empty strings are kept.
    for (const auto& [key, value] : pairsOf(fields)) {
        if (!body.isEmpty())
            body += '&';
        body += BLString::urlEncode(key).toUtf8() + '=' + BLString::urlEncode(value).toUtf8();
    }
    return body;
}

QNetworkRequest BLHttpRequest::managerWithTimeOut(std::chrono::milliseconds timeout) const
{
    QNetworkRequest request;
    // A token given in the request data overrides the stored one, even an empty one, which sends
    // no token header. value_or still reads the stored token, since its argument is always
    // evaluated.
    const QString token = m_httpRequestData.accessToken.value_or(BLHttpAccessToken::accessToken());
    if (!token.isEmpty())
        request.setRawHeader(kAuthTokenHeader, token.toUtf8());
    // These come after the token, so a header here with the token header's name replaces it,
    // because setRawHeader overwrites.
    for (const auto& [name, value] : m_httpRequestData.headers)
        request.setRawHeader(name, value);
    request.setRawHeader("_c", "1");
    const QString ua = getUA();
    request.setRawHeader("ua", ua.toUtf8());
    if (!m_httpHostName.isEmpty())
        request.setRawHeader("host", m_httpHostName.toUtf8());
    // The time-out is ours (armTimeout), driven by the shared scheduler; Qt's
    // own transfer time-out stays off so there is one source of truth.
    request.setTransferTimeout(0);
    // The token appears in the log only as its digest.
    spdlog::info("http request token {}, ua {}, timeout {} ms", BLHttpAccessToken::logDigest(token).toStdString(),
                 ua.toStdString(), timeout.count());
    return request;
}

void BLHttpRequest::startAsyncRequest()
{
    Q_ASSERT(platform::dispatch::isMainThread());
    // Once a reply is under way or an ending has been reported, further starts do nothing. A
    // request stopped before its answer may start again.
    if (m_reply || m_answered)
        return;
    m_startRequestTime = double(platform::Clock::shared().nowMs());
    switch (m_httpMethod) {
    case BLHttpMethod::GET:
        handleHttpGet();
        return;
    case BLHttpMethod::POST:
        handleHttpPost();
        return;
    case BLHttpMethod::UPLOAD:
        handleHttpUpload();
        return;
    }
    // An unknown method sends nothing, but its caller still hears once.
    requestFailed(BLHttpError::unsupportedURL());
}

void BLHttpRequest::stopAsyncRequest()
{
    // Clearing m_parsing makes a pending worker result be dropped when it arrives.
    m_parsing = false;
    detachReply();
    // After an answer the body stays, so the delegate can still read it. Before an answer, the
    // body and the claim are released.
    if (!m_answered)
        releaseAnswer();
}

void BLHttpRequest::releaseAnswer()
{
    m_answerBody = QByteArray();
    // The bytes return to the budget only when the last holder of the claim lets it go, and a
    // parsing worker holds one.
    m_answerClaim.reset();
}

void BLHttpRequest::handleHttpGet()
{
    const QString address = buildGetURLStr();
    // Secret query parameters are masked in the logged address.
    spdlog::info("get url = {}", BLHttpLog::address(address).toStdString());
    send(address, BLHttpSettings::timeouts().get,
         [](QNetworkAccessManager& manager, const QNetworkRequest& request) { return manager.get(request); });
}

void BLHttpRequest::handleHttpPost()
{
    const QJsonObject& fields = m_httpRequestData.fields;
    spdlog::info("http request post data {}", BLHttpLog::requestFields(fields).toStdString());
    // The body is built once and captured by value.
    const QByteArray body = formBody(fields);
    send(getCommonHttpHead(), BLHttpSettings::timeouts().post,
         [body](QNetworkAccessManager& manager, QNetworkRequest request) {
             // The content type is set on the lambda's own copy of the request.
             request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
             return manager.post(request, body);
         });
}

void BLHttpRequest::handleHttpUpload()
{
    const QJsonObject fields = getHttpUploadRequestData();
    spdlog::info("http request post data {}", BLHttpLog::requestFields(fields).toStdString());
    const QList<BLHttpUploadModel> parts = m_httpRequestData.multipartFile;
    send(getCommonHttpHead(), BLHttpSettings::timeouts().upload,
         [fields, parts](QNetworkAccessManager& manager, const QNetworkRequest& request) {
             // After the post the multipart is parented to the reply, so it goes when the reply
             // goes.
             auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
             for (const auto& [key, value] : pairsOf(fields)) {
                 QHttpPart part;
                 part.setRawHeader("Content-Disposition",
                                   QStringLiteral("form-data; name=\"%1\"").arg(key).toUtf8());
                 part.setBody(value.toUtf8());
                 multipart->append(part);
             }
             for (const BLHttpUploadModel& model : parts) {
                 QHttpPart part;
                 if (model.type() == BLHttpUploadModel::Data) {
                     part.setRawHeader("Content-Disposition",
                                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                           .arg(model.name(), model.fileName())
                                           .toUtf8());
                     part.setHeader(QNetworkRequest::ContentTypeHeader, model.mimeType().toUtf8());
                     part.setBody(model.data());
                 } else if (model.type() == BLHttpUploadModel::LocalFile) {
                     // The file is a child of the multipart, so it is deleted with it even when
                     // its part is skipped.
                     auto* file = new QFile(model.localPostFile(), multipart);
                     if (!file->open(QIODevice::ReadOnly)) {
                         spdlog::error("【网络】upload file cannot be read, part {} skipped", model.name().toStdString());
                         // An unreadable file drops only its own part; the upload goes on with the
                         // others.
                         continue;
                     }
                     const QFileInfo info(model.localPostFile());
                     part.setRawHeader("Content-Disposition",
                                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                           .arg(model.name(), info.fileName())
                                           .toUtf8());
                     part.setHeader(QNetworkRequest::ContentTypeHeader,
                                    QMimeDatabase().mimeTypeForFile(info).name().toUtf8());
                     part.setBodyDevice(file);
                 } else {
                     // Parts of any other type are skipped.
                     continue;
                 }
                 multipart->append(part);
             }
             QNetworkReply* reply = manager.post(request, multipart);
             multipart->setParent(reply);
             return reply;
         });
}

void BLHttpRequest::send(const QString& address, std::chrono::milliseconds timeout,
                         const std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>& issue)
{
    // The address is kept for the log and for the redirect origin check, and the time-out for
    // armTimeout.
    m_address = address;
    m_timeout = timeout;
    const QUrl url(address);
    // Failing here reports to the delegate from inside startAsyncRequest itself, before anything
    // is sent.
    if (address.isEmpty() || !url.isValid()) {
        requestFailed(BLHttpError::unsupportedURL());
        return;
    }
    if (!BLHttpSettings::isAllowedAddress(url)) {
        spdlog::error("【网络】refused to send over an insecure or unsupported address: {}",
                      BLHttpLog::address(address).toStdString());
        // A plain http address fails as secureConnectionRequired, and any other scheme as
        // unsupportedURL.
        requestFailed(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                          ? BLHttpError::secureConnectionRequired()
                          : BLHttpError::unsupportedURL());
        return;
    }
    QNetworkRequest request = managerWithTimeOut(timeout);
    request.setUrl(url);
    // The token actually sent is kept, so requestFinished can tell whether this request carried
    // one.
    m_sentAccessToken = QString::fromUtf8(request.rawHeader(kAuthTokenHeader));

    // Each send starts with a fresh claim, and any earlier answer's bytes are given back first.
    releaseAnswer();
    m_answerClaim = std::make_shared<BLHttpAnswerBudget::Claim>();
    m_context = std::make_unique<QObject>();
    m_reply = issue(networkAccessManager(), request);
    // The answer is read as it arrives, within its bound, each piece
    // claimed from the budget of the answers held at once as it comes.
    std::weak_ptr<BLHttpAnswerBudget::Claim> claim = m_answerClaim;
    m_answer = platform::BoundedReply::attach(m_reply, BLHttpSettings::maxAnswerBytes(), [claim](qint64 bytes) {
        const auto held = claim.lock();
        return held && held->growTo(bytes);
    });
    // Only the bounded reader's finished signal leads to answerRead. The reply's own finished
    // signal just stops the timer.
    QObject::connect(m_answer, &platform::BoundedReply::finished, m_context.get(), [this] { answerRead(); });
    QObject::connect(m_reply, &QNetworkReply::finished, m_context.get(), [this] { cancelTimeout(); });
    QObject::connect(m_reply, &QNetworkReply::redirected, m_context.get(), [this](const QUrl& target) { replyRedirected(target); });
    // The time-out counts idle time, like the platform's: any progress
    // starts it again.
    QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_context.get(), [this] { armTimeout(); });
    QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_context.get(), [this] { armTimeout(); });
    armTimeout();
}

void BLHttpRequest::armTimeout()
{
    // Re-arming cancels the previous task, so only one countdown runs at a time.
    if (m_timeoutTask)
        platform::dispatch::cancel(m_timeoutTask);
    // The task may outlive this request on a scheduler that was swapped
    // meanwhile, so it checks that the request is still there.
    std::weak_ptr<int> alive = m_alive;
    m_timeoutTask = platform::dispatch::mainAfter(m_timeout, [this, alive] {
        if (!alive.lock())
            return;
        // The id is cleared before timeoutFired, since this task has already run and must not be
        // cancelled again.
        m_timeoutTask = 0;
        timeoutFired();
    });
}

void BLHttpRequest::timeoutFired()
{
    // With no reply, an answer or a failure has already ended the exchange.
    if (!m_reply)
        return;
    // The reply is detached before the failure is reported, so the abort's signals no longer reach
    // this request.
    detachReply();
    requestFailed(BLHttpError::timedOut());
}

void BLHttpRequest::cancelTimeout()
{
    if (m_timeoutTask) {
        platform::dispatch::cancel(m_timeoutTask);
        m_timeoutTask = 0;
    }
}

void BLHttpRequest::detachReply()
{
    cancelTimeout();
    if (m_context) {
        // Cut the connections now; the receiver itself goes later, since this
        // may run inside one of its own slots.
        if (m_reply)
            QObject::disconnect(m_reply, nullptr, m_context.get(), nullptr);
        if (m_answer)
            QObject::disconnect(m_answer, nullptr, m_context.get(), nullptr);
        // Ownership passes to Qt's event loop, and m_context is left empty.
        m_context.release()->deleteLater();
    }
    m_answer = nullptr;
    // m_reply is cleared before the abort. A reply that Qt has already deleted shows as null
    // through the QPointer and is skipped.
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr).data()) {
        reply->abort();
        reply->deleteLater();
    }
}

void BLHttpRequest::replyRedirected(const QUrl& target)
{
    if (!m_reply)
        return;
    // The session token goes with every request, so only a redirect within
    // the same origin is followed.
    if (sameOrigin(QUrl(m_address), target)) {
        // Under UserVerifiedRedirectPolicy this signal lets the manager follow the redirect.
        emit m_reply->redirectAllowed();
        return;
    }
    // Example: a 302 "Found" to another host fails as BadServerResponse with httpStatus 302.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    detachReply();
    requestFailed(BLHttpError::badStatus(status, reason));
}

void BLHttpRequest::answerRead()
{
    // A late signal after detachReply finds no reply and is ignored.
    if (!m_reply || !m_answer)
        return;
    QNetworkReply* reply = m_reply;
    cancelTimeout();
    if (m_answer->refusal() != platform::BoundedReply::Refusal::None) {
        // A refusal is either the answer passing its own bound or the shared budget refusing the
        // claim, and each is reported with its own code.
        const bool tooLarge = m_answer->tooLarge();
        if (!tooLarge)
            spdlog::warn("【网络】answers under way hold {} bytes: this one is refused", BLHttpAnswerBudget::bytesHeld());
        detachReply();
        requestFailed(tooLarge ? BLHttpError::make(BLHttpError::DataLengthExceedsMaximum) : BLHttpError::answerNotHeld());
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs both no transport error and a 2xx status. takeBody moves the body out of the
    // reader.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
        m_answerBody = m_answer->takeBody();
        requestFinished(*reply);
        return;
    }
    // Example: a 500 becomes badStatus. A refused connection, which has no status, goes to
    // fromReply and becomes CannotConnectToHost.
    BLHttpError error = status > 0 && (status < 200 || status > 299)
        ? BLHttpError::badStatus(status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
        : BLHttpError::fromReply(*reply);
    detachReply();
    requestFailed(error);
}

void BLHttpRequest::markEnd()
{
    m_endRequestTime = double(platform::Clock::shared().nowMs());
    // The duration is in milliseconds, truncated to qint32.
    m_duration = qint32(m_endRequestTime - m_startRequestTime);
}

void BLHttpRequest::requestFinished(QNetworkReply& reply)
{
    markEnd();
    const QByteArray body = m_answerBody;
    // Cached results are cleared, so answerDocument and the reading reflect this body.
    m_answerDocument.reset();
    m_answerReading.reset();
    m_answerAccessToken = QString::fromUtf8(reply.rawHeader(kAuthTokenHeader));
    m_answerDeviceKey = reply.rawHeader(kDeviceKeyHeader);
    // The headers and tokens are read before detachReply aborts the reply and schedules its
    // deletion.
    const auto headers = reply.rawHeaderPairs();
    detachReply();
    // m_answered is set after the detach, so a later stopAsyncRequest keeps the body.
    m_answered = true;

    // A token from the answer is adopted only while none is stored.
    if (BLHttpAccessToken::accessToken().isEmpty()) {
        spdlog::info("all header fields for response {}", BLHttpLog::headerFields(headers).toStdString());
        // Only an answer to a request that was itself sent without a token
        // may bring the first one: an answer to a request of an earlier
        // session must not sign the client in again.
        if (!headers.isEmpty() && !m_answerAccessToken.isEmpty() && m_sentAccessToken.isEmpty())
            BLHttpAccessToken::saveAccessToken(m_answerAccessToken);
    }
    spdlog::info("\n======== 【网络】answer ({} ms) ========\n{} {}\n{}\n========================================",
                 m_duration, methodName(m_httpMethod).toStdString(), BLHttpLog::address(m_address).toStdString(),
                 BLHttpLog::answerBody(body).toStdString());
    // The off-main path applies only above kMainThreadParseBytes and only with a delegate. Smaller
    // bodies are delivered at once.
    const bool large = body.size() > kMainThreadParseBytes && m_delegate;
    const bool parses = large && m_delegate->httpRequestReadsDocument(*this, m_requestId);
    BLHttpAnswerReading reading = large ? m_delegate->httpRequestReadingOffMain(*this, m_requestId) : BLHttpAnswerReading();
    // If the delegate wants neither a document nor a reading, it hears synchronously here.
    if (!parses && !reading) {
        if (m_delegate)
            m_delegate->httpRequestFinishWithData(*this, body, m_requestId);
        return;
    }
    // A large answer is parsed and read on a worker, so that the main thread
    // never stalls on it; the delegate hears it with the document and the
    // reading ready, unless the request was stopped or went meanwhile.
    m_parsing = true;
    std::weak_ptr<int> alive = m_alive;
    QThreadPool::globalInstance()->start([this, alive, body, parses, reading = std::move(reading),
                                          claim = m_answerClaim] {
        auto document = std::make_shared<QJsonDocument>(parses ? QJsonDocument::fromJson(body) : QJsonDocument());
        auto read = std::make_shared<std::any>(reading ? reading(body, *document) : std::any());
        platform::dispatch::mainAsync([this, alive, body, parses, document, read] {
            // If the request was destroyed or stopped meanwhile, the result is dropped and the
            // delegate hears nothing.
            if (!alive.lock() || !m_parsing)
                return;
            m_parsing = false;
            // The document is kept only when it was parsed; otherwise answerDocument parses lazily
            // on first use.
            if (parses)
                m_answerDocument = std::move(*document);
            m_answerReading = std::move(*read);
            if (m_delegate)
                m_delegate->httpRequestFinishWithData(*this, body, m_requestId);
        });
    });
}

const QJsonDocument& BLHttpRequest::answerDocument() const
{
    // The body is parsed once on first call and cached. A body that is not JSON gives a null
    // document.
    if (!m_answerDocument)
        m_answerDocument = QJsonDocument::fromJson(m_answerBody);
    return *m_answerDocument;
}

void BLHttpRequest::requestFailed(const BLHttpError& error)
{
    // Only the first ending counts; a later failure is ignored.
    if (m_answered)
        return;
    m_answered = true;
    // A failed request gives its bytes back at once.
    releaseAnswer();
    markEnd();
    spdlog::error("\n======== 【网络】failure ({} ms) ========\n{} {}\ncode {}: {}\n========================================",
                  m_duration, methodName(m_httpMethod).toStdString(), BLHttpLog::address(m_address).toStdString(),
                  error.code, error.localizedDescription.toStdString());
    if (m_delegate)
        m_delegate->httpRequestFailedWithError(*this, error, m_requestId);
}

/*
 * Files each request under an id built from its pass key and plain fields, so equal GETs share one
 * exchange while each caller waits as its own waiter, known by a ticket "id|serial". A start files
 * the exchange and waiter under m_mutex, hands any replaced exchange to discard(), and posts the
 * start to the main thread, where it runs only if that request is still filed. As the delegate of
 * every BLHttpRequest, the manager takes the answered exchange out of m_httpRequestDic, then hands
 * each waiter bound to its number a response shaped for it. Stopping removes waiters by ticket or
 * by id, and drops an exchange only once nobody waits on it.
 */
#include "BLCore/BLHttpRequestManager.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <algorithm>
#include <mutex>
#include <utility>

#include <spdlog/spdlog.h>

#include "BLCore/BLHttpLog.h"
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/NSString+BL.h"
#include "platform/Dispatch.h"

// A function-local static: one manager for the process, built on first use.
BLHttpRequestManager& BLHttpRequestManager::instance()
{
    static BLHttpRequestManager manager;
    return manager;
}

// Only string, number and boolean fields count; arrays, objects and nulls are dropped. Example:
// pass key "user/info" with {"id":5,"tags":[1]} keeps {"id":5} and gives "user/info_" plus
// BLString::md5String of the text {"id":5}. With nothing kept, the id is the pass key alone, so
// requests that differ only in nested fields share an id.
QString BLHttpRequestManager::generateRequestIDWithPassKey(const QString& passKey, const QJsonObject& requestData)
{
    QJsonObject kept;
    for (auto it = requestData.begin(); it != requestData.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString() || value.isDouble() || value.isBool())
            kept.insert(it.key(), value);
    }
    if (kept.isEmpty())
        return passKey;
    // QJsonObject keeps its keys sorted, so equal parameter sets always give
    // the same text.
    const QByteArray text = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    if (text.isEmpty())
        return passKey;
    return QStringLiteral("%1_%2").arg(passKey, BLString::md5String(QString::fromUtf8(text)));
}

std::optional<QJsonObject> BLHttpRequestManager::jsonObjectFromData(const QByteArray& data)
{
    return jsonObjectFromDocument(QJsonDocument::fromJson(data));
}

// Only a non-empty object counts: an array, a scalar, unparsable bytes (a null document) or {} all
// give nullopt, which a waiter reading JSON hears as notJsonError().
std::optional<QJsonObject> BLHttpRequestManager::jsonObjectFromDocument(const QJsonDocument& document)
{
    if (!document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    if (object.isEmpty())
        return std::nullopt;
    return object;
}

BLHttpError BLHttpRequestManager::notJsonError()
{
    return BLHttpError{BLHttpError::NotJson, BLLocalizedString(QStringLiteral("请求返回的数据不是json数据")), 0};
}

// The configured API root, with an empty host name.
QString BLHttpRequestManager::startWithHttpMethod(BLHttpMethod method, const QString& passKey,
                                                  const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                                  BLHttpStartOptions options)
{
    return startWithHttpServer(BLHttpSettings::apiRoot(), QString(), method, passKey, requestData,
                               std::move(resultBlock), options);
}

namespace {

// Splits a ticket into request id and waiter serial; every reader of a ticket uses lastIndexOf,
// because the id may itself contain '|' while the serial is digits only.
constexpr QChar kTicketSeparator = QLatin1Char('|');

// Once an application runs, its quit stops every request: no callback may
// outlive it and meet statics already destroyed at exit.
void stopAllWhenTheApplicationQuits(BLHttpRequestManager* manager)
{
    // Checked before call_once: a start made before any application exists connects nothing and
    // leaves the flag unused, so a later start can still connect the hook.
    static std::once_flag watched;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    std::call_once(watched, [application, manager] {
        // The application is the connection's context, so the hook lasts exactly as long as the
        // application.
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [manager] { manager->stopAllRequests(); });
    });
}

} // namespace

// "user/info_ab|7" gives "user/info_ab"; a bare id without a separator comes back unchanged.
QString BLHttpRequestManager::requestIdOfTicket(const QString& ticket)
{
    const qsizetype separator = ticket.lastIndexOf(kTicketSeparator);
    return separator < 0 ? ticket : ticket.left(separator);
}

// A GET keeps the shared id so equal reads join one exchange; a write gets "#n" from
// m_writeSerial, e.g. "order/create_ab#3", so no two writes share an id.
QString BLHttpRequestManager::requestIdFor(BLHttpMethod method, const QString& passKey,
                                           const BLHttpRequestData& requestData)
{
    const QString requestId = generateRequestIDWithPassKey(passKey, requestData.fields);
    if (method == BLHttpMethod::GET)
        return requestId;
    // Two writes are two writes, even with equal fields: neither may cut the
    // other on the wire or answer its caller.
    return QStringLiteral("%1#%2").arg(requestId).arg(++m_writeSerial);
}

QString BLHttpRequestManager::startWithHttpServer(const QString& httpServer, const QString& httpHostName,
                                                  BLHttpMethod method, const QString& passKey,
                                                  const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                                  BLHttpStartOptions options)
{
    // Without a pass key nothing is filed and the caller gets an empty ticket.
    if (passKey.isEmpty())
        return {};
    const QString requestId = requestIdFor(method, passKey, requestData);
    auto request = std::make_shared<BLHttpRequest>(httpServer, httpHostName, method, passKey, requestData,
                                                   requestId, this);
    // Called on every start, so the quit hook is connected by the first start made after an
    // application exists.
    stopAllWhenTheApplicationQuits(this);
    // The serial names this caller's waiter; the exchange number names the network exchange the
    // waiter is bound to and whose answer it hears.
    const quint64 serial = ++m_waiterSerial;
    const quint64 exchange = ++m_exchangeSerial;
    std::shared_ptr<BLHttpRequest> replaced = file(requestId, Exchange{request, exchange},
                                                   Waiter{serial, exchange, std::move(resultBlock), options.readsBody,
                                                          std::move(options.read)});
    // The replaced exchange is stopped outside the lock; its waiters were already moved to the new
    // exchange by file().
    if (replaced) {
        spdlog::info("【网络】request id = {} started again, the earlier exchange gives way", requestId.toStdString());
        discard(std::move(replaced));
    }
    // The network access manager lives on the main thread: the start always
    // goes there, after the caller has its id, and only while the request
    // is still the one filed under its id.
    std::weak_ptr<BLHttpRequest> weak = request;
    platform::dispatch::mainAsync([this, weak, requestId] {
        const std::shared_ptr<BLHttpRequest> filed = weak.lock();
        if (filed && isFiled(requestId, filed.get()))
            filed->startAsyncRequest();
    });
    // The ticket, e.g. "user/info_ab|12"; stopHttpRequestWithRequestId() and isWaiting() split it
    // again at the last '|'.
    return requestId + kTicketSeparator + QString::number(serial);
}

std::shared_ptr<BLHttpRequest> BLHttpRequestManager::file(const QString& requestId, Exchange exchange, Waiter waiter)
{
    std::lock_guard lock(m_mutex);
    QList<Waiter>& waiters = m_httpRequestResultBlockDic[requestId];
    std::shared_ptr<BLHttpRequest> replaced;
    auto running = m_httpRequestDic.find(requestId);
    if (running != m_httpRequestDic.end()) {
        // The callers of the replaced exchange wait for this one's answer;
        // those of an answer going out right now keep theirs.
        for (Waiter& earlier : waiters) {
            // Example: waiters A (exchange 4) and B (exchange 3) while 4 runs and 5 replaces it: A
            // moves to 5; B stays on 3, whose answer is already being handed out, since
            // takeAnsweredExchange() removed 3 from m_httpRequestDic before answering.
            if (earlier.exchange == running->number)
                earlier.exchange = exchange.number;
        }
        // Handed back so the caller can stop it after the lock is released; the insert below puts
        // the new exchange in its place.
        replaced = std::exchange(running->request, nullptr);
    }
    waiters.append(std::move(waiter));
    m_httpRequestDic.insert(requestId, std::move(exchange));
    return replaced;
}

// A bare id stops every caller of that id; a ticket stops just that caller.
void BLHttpRequestManager::stopHttpRequestWithRequestId(const QString& requestId)
{
    if (requestId.isEmpty())
        return;
    spdlog::info("stop request id = {}", requestId.toStdString());
    const qsizetype separator = requestId.lastIndexOf(kTicketSeparator);
    if (separator < 0)
        discard(takeAllWaiters(requestId));
    else
        discard(takeWaiter(requestId.left(separator), requestId.mid(separator + 1).toULongLong()));
}

std::shared_ptr<BLHttpRequest> BLHttpRequestManager::takeWaiter(const QString& requestId, quint64 serial)
{
    std::lock_guard lock(m_mutex);
    auto waiters = m_httpRequestResultBlockDic.find(requestId);
    if (waiters == m_httpRequestResultBlockDic.end())
        return nullptr;
    // Only the waiter with that serial goes; an unknown serial removes nothing, and the exchange
    // check below still runs.
    waiters->removeIf([serial](const Waiter& waiter) { return waiter.serial == serial; });
    if (waiters->isEmpty())
        m_httpRequestResultBlockDic.erase(waiters);
    return takeExchangeIfUnheard(requestId);
}

std::shared_ptr<BLHttpRequest> BLHttpRequestManager::takeAllWaiters(const QString& requestId)
{
    std::lock_guard lock(m_mutex);
    m_httpRequestResultBlockDic.remove(requestId);
    return takeExchangeIfUnheard(requestId);
}

// Expects m_mutex to be held by its caller (takeWaiter, takeAllWaiters). The exchange is taken out
// only when no waiter is bound to its number and it is a GET; a filed entry without a request is
// just erased.
std::shared_ptr<BLHttpRequest> BLHttpRequestManager::takeExchangeIfUnheard(const QString& requestId)
{
    auto running = m_httpRequestDic.find(requestId);
    if (running == m_httpRequestDic.end())
        return nullptr;
    const quint64 number = running->number;
    // Waiters still bound to an older exchange whose answer is going out do not keep this one
    // running.
    const QList<Waiter> waiters = m_httpRequestResultBlockDic.value(requestId);
    if (std::any_of(waiters.cbegin(), waiters.cend(), [number](const Waiter& waiter) { return waiter.exchange == number; }))
        return nullptr;
    // A write goes on to its end unheard: cut off, the service might have
    // done it or not, and nobody would know which.
    if (running->request && running->request->httpMethod() != BLHttpMethod::GET)
        return nullptr;
    std::shared_ptr<BLHttpRequest> request = std::move(running->request);
    m_httpRequestDic.erase(running);
    return request;
}

// False for a bare id without a separator; true only while that caller is filed, i.e. has neither
// heard nor been stopped.
bool BLHttpRequestManager::isWaiting(const QString& ticket) const
{
    const qsizetype separator = ticket.lastIndexOf(kTicketSeparator);
    if (separator < 0)
        return false;
    const quint64 serial = ticket.mid(separator + 1).toULongLong();
    std::lock_guard lock(m_mutex);
    const QList<Waiter> waiters = m_httpRequestResultBlockDic.value(ticket.left(separator));
    return std::any_of(waiters.cbegin(), waiters.cend(), [serial](const Waiter& waiter) { return waiter.serial == serial; });
}

// Both tables are swapped out under the lock, so new starts file into empty tables; the stops run
// outside it. The waiters are destroyed on return without their blocks being called, so none of
// these callers hears anything, writes included.
void BLHttpRequestManager::stopAllRequests()
{
    QHash<QString, Exchange> exchanges;
    QHash<QString, QList<Waiter>> waiters;
    {
        std::lock_guard lock(m_mutex);
        exchanges.swap(m_httpRequestDic);
        waiters.swap(m_httpRequestResultBlockDic);
    }
    if (!exchanges.isEmpty())
        spdlog::info("【网络】stopping {} requests", exchanges.size());
    // Cancelled here and now: the callbacks and the exchanges go before the
    // caller returns, not in a later turn of a loop that may never run.
    for (Exchange& exchange : exchanges) {
        if (exchange.request)
            exchange.request->stopAsyncRequest();
    }
}

int BLHttpRequestManager::runningRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_httpRequestDic.size());
}

// Pointer identity: a start posted for an exchange that was replaced meanwhile finds the newer
// request filed and does nothing.
bool BLHttpRequestManager::isFiled(const QString& requestId, const BLHttpRequest* request) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_httpRequestDic.constFind(requestId);
    return it != m_httpRequestDic.constEnd() && it->request.get() == request;
}

// A null request, as from a stop that leaves the exchange running, is ignored.
void BLHttpRequestManager::discard(std::shared_ptr<BLHttpRequest> request)
{
    if (!request)
        return;
    // On the main thread the exchange is stopped at once; the posted task below stops it again and
    // keeps it alive until it is released.
    if (platform::dispatch::isMainThread())
        request->stopAsyncRequest();
    // Released on the main thread, later: the request may be on the stack
    // right now (its own answer path), and its reply belongs to the main
    // thread.
    platform::dispatch::mainAsync([request = std::move(request)]() mutable {
        request->stopAsyncRequest();
        request.reset();
    });
}

// Erasing the entry here means a start made while this answer is being handed out files a fresh
// exchange, while the waiters of this one still hear it.
std::optional<BLHttpRequestManager::Exchange> BLHttpRequestManager::takeAnsweredExchange(const QString& requestId,
                                                                                         const BLHttpRequest* request)
{
    std::lock_guard lock(m_mutex);
    auto running = m_httpRequestDic.find(requestId);
    // An answer of a request that was replaced meanwhile must not take the
    // place of the one that replaced it.
    if (running == m_httpRequestDic.end() || running->request.get() != request)
        return std::nullopt;
    Exchange exchange = std::move(*running);
    m_httpRequestDic.erase(running);
    return exchange;
}

// A waiter that does not take the body reads the parsed JSON.
bool BLHttpRequestManager::anyWaiterReadsJson(const QString& requestId, quint64 exchange) const
{
    std::lock_guard lock(m_mutex);
    const QList<Waiter> waiters = m_httpRequestResultBlockDic.value(requestId);
    return std::any_of(waiters.cbegin(), waiters.cend(), [exchange](const Waiter& waiter) {
        return waiter.exchange == exchange && !waiter.readsBody;
    });
}

// Waiters of the exchange are taken in filing order; each call takes the first one still there.
std::optional<BLHttpRequestManager::Waiter> BLHttpRequestManager::takeNextWaiter(const QString& requestId,
                                                                                 quint64 exchange)
{
    std::lock_guard lock(m_mutex);
    auto waiters = m_httpRequestResultBlockDic.find(requestId);
    if (waiters == m_httpRequestResultBlockDic.end())
        return std::nullopt;
    const auto next = std::find_if(waiters->begin(), waiters->end(),
                                   [exchange](const Waiter& waiter) { return waiter.exchange == exchange; });
    if (next == waiters->end())
        return std::nullopt;
    Waiter waiter = std::move(*next);
    waiters->erase(next);
    if (waiters->isEmpty())
        m_httpRequestResultBlockDic.erase(waiters);
    return waiter;
}

// An error goes to every waiter unchanged. With an object present, a body reader gets the bytes
// and a JSON reader an empty body. The read comes from the worker's ahead-of-time result for this
// serial when there is one, else runs now, on the calling thread.
BLHttpResponse BLHttpRequestManager::responseFor(const Waiter& waiter, const BLHttpResponse& response,
                                                const QByteArray& data, const ReadAhead* ahead)
{
    if (response.error)
        return response;
    if (!waiter.readsBody && !response.json) {
        BLHttpResponse failure;
        failure.error = notJsonError();
        return failure;
    }
    BLHttpResponse heard = response;
    heard.body = waiter.readsBody ? data : QByteArray();
    if (!waiter.read)
        return heard;
    // The default iterator is never compared: the line below checks ahead first.
    const auto read = ahead ? ahead->constFind(waiter.serial) : ReadAhead::const_iterator();
    heard.read = ahead && read != ahead->cend() ? *read : waiter.read(heard);
    return heard;
}

void BLHttpRequestManager::answer(const QString& requestId, quint64 exchange, const BLHttpResponse& response,
                                  const QByteArray& data, const ReadAhead* ahead)
{
    // One caller at a time, each taken out before it hears: a callback may
    // stop another caller of the same answer, or start the same request
    // again, and neither changes who is still to hear this answer.
    while (std::optional<Waiter> waiter = takeNextWaiter(requestId, exchange)) {
        // A waiter without a block is still taken out, so the loop ends.
        if (waiter->block)
            waiter->block(responseFor(*waiter, response, data, ahead));
    }
}

// Called by the request itself; an exchange no longer filed under this request (replaced or
// stopped meanwhile) is ignored.
void BLHttpRequestManager::httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data,
                                                     const QString& requestId)
{
    std::optional<Exchange> exchange = takeAnsweredExchange(requestId, &request);
    if (!exchange)
        return;
    // discard() releases the request in a later main-thread task, so request stays usable for the
    // rest of this call.
    discard(std::move(exchange->request));
    BLHttpResponse response;
    response.answerAccessToken = request.answerAccessToken();
    response.answerDeviceKey = request.answerDeviceKey();
    // Parsed only when some waiter reads JSON; body-only callers never pay for answerDocument().
    if (anyWaiterReadsJson(requestId, exchange->number)) {
        response.json = jsonObjectFromDocument(request.answerDocument());
        if (!response.json)
            spdlog::error("HTTP Respond not json: requestId = {} \n jsonValue = {}", requestId.toStdString(),
                          BLHttpLog::answerBody(data).toStdString());
    }
    // any_cast on a pointer gives null when the reading holds no ReadAhead (a small answer, or
    // nobody reading off the main thread), and each reader then runs in responseFor().
    answer(requestId, exchange->number, response, data, std::any_cast<ReadAhead>(&request.answerReading()));
}

// Nullopt once the request is no longer the one filed under its id.
std::optional<quint64> BLHttpRequestManager::exchangeNumberOf(const QString& requestId,
                                                              const BLHttpRequest& request) const
{
    std::lock_guard lock(m_mutex);
    const auto running = m_httpRequestDic.constFind(requestId);
    if (running == m_httpRequestDic.cend() || running->request.get() != &request)
        return std::nullopt;
    return running->number;
}

bool BLHttpRequestManager::httpRequestReadsDocument(const BLHttpRequest& request, const QString& requestId) const
{
    const std::optional<quint64> exchange = exchangeNumberOf(requestId, request);
    return exchange && anyWaiterReadsJson(requestId, *exchange);
}

BLHttpAnswerReading BLHttpRequestManager::httpRequestReadingOffMain(const BLHttpRequest& request,
                                                                    const QString& requestId) const
{
    // A request no longer filed gets no reading, and its answer will be ignored anyway.
    const std::optional<quint64> exchange = exchangeNumberOf(requestId, request);
    if (!exchange)
        return {};
    QList<Waiter> readers;
    {
        std::lock_guard lock(m_mutex);
        for (const Waiter& waiter : m_httpRequestResultBlockDic.value(requestId)) {
            if (waiter.exchange == *exchange && waiter.read)
                readers.append(Waiter{waiter.serial, waiter.exchange, {}, waiter.readsBody, waiter.read});
        }
    }
    if (readers.isEmpty())
        return {};
    // Whoever of them still waits when the reading is done hears what it
    // read; a caller that started meanwhile started another exchange.
    return [readers](const QByteArray& body, const QJsonDocument& document) {
        BLHttpResponse response;
        response.json = jsonObjectFromDocument(document);
        ReadAhead ahead;
        for (const Waiter& reader : readers) {
            // A JSON reader without an object will hear notJsonError(), so nothing is read for it.
            if (reader.readsBody || response.json)
                ahead.insert(reader.serial, responseFor(reader, response, body, nullptr).read);
        }
        return std::any(std::move(ahead));
    };
}

// Every waiter still bound to this exchange hears the same error, with no body, JSON or read.
void BLHttpRequestManager::httpRequestFailedWithError(BLHttpRequest& request, const BLHttpError& error,
                                                      const QString& requestId)
{
    std::optional<Exchange> exchange = takeAnsweredExchange(requestId, &request);
    if (!exchange)
        return;
    discard(std::move(exchange->request));
    BLHttpResponse response;
    response.error = error;
    answer(requestId, exchange->number, std::move(response), QByteArray());
}

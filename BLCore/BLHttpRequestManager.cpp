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

BLHttpRequestManager& BLHttpRequestManager::instance()
{
    static BLHttpRequestManager manager;
    return manager;
}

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

QString BLHttpRequestManager::startWithHttpMethod(BLHttpMethod method, const QString& passKey,
                                                  const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                                  BLHttpStartOptions options)
{
    return startWithHttpServer(BLHttpSettings::apiRoot(), QString(), method, passKey, requestData,
                               std::move(resultBlock), options);
}

namespace {

constexpr QChar kTicketSeparator = QLatin1Char('|');

// Once an application runs, its quit stops every request: no callback may
// outlive it and meet statics already destroyed at exit.
void stopAllWhenTheApplicationQuits(BLHttpRequestManager* manager)
{
    static std::once_flag watched;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    std::call_once(watched, [application, manager] {
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [manager] { manager->stopAllRequests(); });
    });
}

} // namespace

QString BLHttpRequestManager::requestIdOfTicket(const QString& ticket)
{
    const qsizetype separator = ticket.lastIndexOf(kTicketSeparator);
    return separator < 0 ? ticket : ticket.left(separator);
}

QString BLHttpRequestManager::startWithHttpServer(const QString& httpServer, const QString& httpHostName,
                                                  BLHttpMethod method, const QString& passKey,
                                                  const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                                  BLHttpStartOptions options)
{
    if (passKey.isEmpty())
        return {};
    QString requestId = generateRequestIDWithPassKey(passKey, requestData.fields);
    if (options.uniqueRequestId)
        requestId += QStringLiteral("#%1").arg(++m_uniqueSerial);
    auto request = std::make_shared<BLHttpRequest>(httpServer, httpHostName, method, passKey, requestData,
                                                   requestId, this);
    stopAllWhenTheApplicationQuits(this);
    const quint64 serial = ++m_waiterSerial;
    std::shared_ptr<BLHttpRequest> replaced;
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = m_httpRequestDic[requestId];
        // The callers of the replaced exchange wait for this one's answer.
        replaced = std::exchange(entry.request, request);
        entry.waiters.append(Waiter{serial, std::move(resultBlock), options.readsBody});
    }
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
    return requestId + kTicketSeparator + QString::number(serial);
}

void BLHttpRequestManager::stopHttpRequestWithRequestId(const QString& requestId)
{
    if (requestId.isEmpty())
        return;
    spdlog::info("stop request id = {}", requestId.toStdString());
    discard(takeWaiter(requestId));
}

std::shared_ptr<BLHttpRequest> BLHttpRequestManager::takeWaiter(const QString& ticket)
{
    const qsizetype separator = ticket.lastIndexOf(kTicketSeparator);
    if (separator < 0) {
        std::optional<Entry> entry = takeEntry(ticket, nullptr);
        return entry ? std::move(entry->request) : nullptr;
    }
    const QString requestId = ticket.left(separator);
    const quint64 serial = ticket.mid(separator + 1).toULongLong();
    std::lock_guard lock(m_mutex);
    auto it = m_httpRequestDic.find(requestId);
    if (it == m_httpRequestDic.end()) {
        // Its answer may be going out to the callers right now.
        m_unanswered.remove(serial);
        return nullptr;
    }
    it->waiters.removeIf([serial](const Waiter& waiter) { return waiter.serial == serial; });
    if (!it->waiters.isEmpty())
        return nullptr;
    // A write goes on to its end unheard: cut off, the service might have
    // done it or not, and nobody would know which.
    if (it->request && it->request->httpMethod() != BLHttpMethod::GET)
        return nullptr;
    std::shared_ptr<BLHttpRequest> request = std::move(it->request);
    m_httpRequestDic.erase(it);
    return request;
}

bool BLHttpRequestManager::isWaiting(const QString& ticket) const
{
    const qsizetype separator = ticket.lastIndexOf(kTicketSeparator);
    if (separator < 0)
        return false;
    const quint64 serial = ticket.mid(separator + 1).toULongLong();
    std::lock_guard lock(m_mutex);
    auto it = m_httpRequestDic.constFind(ticket.left(separator));
    if (it == m_httpRequestDic.constEnd())
        return m_unanswered.contains(serial);
    return std::any_of(it->waiters.cbegin(), it->waiters.cend(),
                       [serial](const Waiter& waiter) { return waiter.serial == serial; });
}

void BLHttpRequestManager::stopAllRequests()
{
    QHash<QString, Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        entries.swap(m_httpRequestDic);
    }
    if (!entries.isEmpty())
        spdlog::info("【网络】stopping {} requests", entries.size());
    // Cancelled here and now: the callbacks and the exchanges go before the
    // caller returns, not in a later turn of a loop that may never run.
    for (Entry& entry : entries) {
        if (entry.request)
            entry.request->stopAsyncRequest();
    }
}
int BLHttpRequestManager::runningRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_httpRequestDic.size());
}

std::optional<BLHttpRequestManager::Entry> BLHttpRequestManager::takeEntry(const QString& requestId,
                                                                           const BLHttpRequest* owner)
{
    std::lock_guard lock(m_mutex);
    auto it = m_httpRequestDic.find(requestId);
    if (it == m_httpRequestDic.end())
        return std::nullopt;
    // An answer of a request that was replaced meanwhile must not take the
    // entry of the one that replaced it.
    if (owner && it->request.get() != owner)
        return std::nullopt;
    Entry entry = std::move(*it);
    m_httpRequestDic.erase(it);
    return entry;
}

bool BLHttpRequestManager::isFiled(const QString& requestId, const BLHttpRequest* request) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_httpRequestDic.constFind(requestId);
    return it != m_httpRequestDic.constEnd() && it->request.get() == request;
}

void BLHttpRequestManager::discard(std::shared_ptr<BLHttpRequest> request)
{
    if (!request)
        return;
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

bool BLHttpRequestManager::takeUnanswered(quint64 serial)
{
    std::lock_guard lock(m_mutex);
    return m_unanswered.remove(serial);
}

void BLHttpRequestManager::answer(const Entry& entry, BLHttpResponse response, const QByteArray& data)
{
    {
        std::lock_guard lock(m_mutex);
        for (const Waiter& waiter : entry.waiters)
            m_unanswered.insert(waiter.serial);
    }
    // A caller may stop another caller of the same answer from its callback.
    for (const Waiter& waiter : entry.waiters) {
        if (!takeUnanswered(waiter.serial))
            continue;
        if (!response.error) {
            response.body = waiter.readsBody ? data : QByteArray();
            if (!waiter.readsBody && !response.json) {
                BLHttpResponse failure;
                failure.error = notJsonError();
                if (waiter.block)
                    waiter.block(failure);
                continue;
            }
        }
        if (waiter.block)
            waiter.block(response);
    }
}

void BLHttpRequestManager::httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data,
                                                     const QString& requestId)
{
    std::optional<Entry> entry = takeEntry(requestId, &request);
    if (!entry)
        return;
    BLHttpResponse response;
    response.answerAccessToken = request.answerAccessToken();
    const bool anyReadsJson = std::any_of(entry->waiters.cbegin(), entry->waiters.cend(),
                                          [](const Waiter& waiter) { return !waiter.readsBody; });
    if (anyReadsJson) {
        response.json = jsonObjectFromDocument(request.answerDocument());
        if (!response.json)
            spdlog::error("HTTP Respond not json: requestId = {} \n jsonValue = {}", requestId.toStdString(),
                          BLHttpLog::answerBody(data, request.answerDocument()).toStdString());
    }
    discard(std::move(entry->request));
    answer(*entry, std::move(response), data);
}

void BLHttpRequestManager::httpRequestFailedWithError(BLHttpRequest& request, const BLHttpError& error,
                                                      const QString& requestId)
{
    std::optional<Entry> entry = takeEntry(requestId, &request);
    if (!entry)
        return;
    BLHttpResponse response;
    response.error = error;
    discard(std::move(entry->request));
    answer(*entry, std::move(response), QByteArray());
}

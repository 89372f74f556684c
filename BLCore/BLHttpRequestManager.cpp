#include "BLCore/BLHttpRequestManager.h"

#include <QJsonDocument>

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
    std::shared_ptr<BLHttpRequest> replaced;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_httpRequestDic.find(requestId);
        if (it != m_httpRequestDic.end())
            replaced = std::move(it->request);
        m_httpRequestDic.insert(requestId, Entry{request, std::move(resultBlock), options.readsBody});
    }
    if (replaced) {
        spdlog::info("【网络】request id = {} started again, the earlier one is dropped", requestId.toStdString());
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
    return requestId;
}

void BLHttpRequestManager::stopHttpRequestWithRequestId(const QString& requestId)
{
    if (requestId.isEmpty())
        return;
    spdlog::info("stop request id = {}", requestId.toStdString());
    std::optional<Entry> entry = takeEntry(requestId, nullptr);
    if (entry)
        discard(std::move(entry->request));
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

void BLHttpRequestManager::httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data,
                                                     const QString& requestId)
{
    std::optional<Entry> entry = takeEntry(requestId, &request);
    if (!entry)
        return;
    BLHttpResponse response;
    response.answerAccessToken = request.answerAccessToken();
    if (entry->readsBody)
        response.body = data;
    else
        response.json = jsonObjectFromDocument(request.answerDocument());
    if (!entry->readsBody && !response.json) {
        spdlog::error("HTTP Respond not json: requestId = {} \n jsonValue = {}", requestId.toStdString(),
                      BLHttpLog::answerBody(data, request.answerDocument()).toStdString());
        response.error = notJsonError();
    }
    discard(std::move(entry->request));
    if (entry->block)
        entry->block(response);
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
    if (entry->block)
        entry->block(response);
}

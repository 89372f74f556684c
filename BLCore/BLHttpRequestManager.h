#pragma once
// The process-wide dispatcher of API requests. It derives the request id,
// creates and starts a BLHttpRequest, keeps it with its caller's completion
// under that id until the answer, the failure or a stop, decodes the answer
// as a JSON object and calls the caller back, once, on the main thread.
//
// Starts and stops may come from any thread; the network work always runs
// on the main thread. A later start under an id that is still running
// replaces the earlier request, whose caller is never answered; a stopped
// request never answers, also when its answer is already on the way.
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "BLCore/BLHttpError.h"
#include "BLCore/BLHttpRequest.h"
#include "BLCore/BLHttpRequestData.h"

struct BLHttpResponse {
    std::optional<QJsonObject> json;  // a non-empty JSON object, on success
    std::optional<BLHttpError> error; // on failure (then json is empty)
    QString answerAccessToken;        // the answer's "x-auth-token", if any
    QByteArray body;                  // the answer's bytes, for a caller that reads them itself
};

struct BLHttpStartOptions {
    // The request gets an id of its own, so that an identical request never
    // replaces it (orders: each one must be answered).
    bool uniqueRequestId = false;
    // The caller reads the answer's bytes itself (BLHttpResponse::body), so
    // no QJsonObject is made of them and whether they are JSON is its call.
    bool readsBody = false;
};

class BLHttpRequestManager final : public BLHttpRequestDelegate {
public:
    using ResultBlock = std::function<void(const BLHttpResponse&)>;

    static BLHttpRequestManager& instance();

    // Through the configured API root and no host name.
    QString startWithHttpMethod(BLHttpMethod method, const QString& passKey, const BLHttpRequestData& requestData,
                                ResultBlock resultBlock, BLHttpStartOptions options = {});
    // Empty id, nothing started and no answer when the path is empty.
    QString startWithHttpServer(const QString& httpServer, const QString& httpHostName, BLHttpMethod method,
                                const QString& passKey, const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                BLHttpStartOptions options = {});
    void stopHttpRequestWithRequestId(const QString& requestId);

    // The path, or the path, "_" and the MD5 of the compact JSON text of the
    // string and number parameters.
    static QString generateRequestIDWithPassKey(const QString& passKey, const QJsonObject& requestData);
    // A non-empty JSON object, or nothing.
    static std::optional<QJsonObject> jsonObjectFromData(const QByteArray& data);
    static std::optional<QJsonObject> jsonObjectFromDocument(const QJsonDocument& document);
    static BLHttpError notJsonError();

    int runningRequestCount() const;

    void httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data, const QString& requestId) override;
    void httpRequestFailedWithError(BLHttpRequest& request, const BLHttpError& error, const QString& requestId) override;

private:
    struct Entry {
        std::shared_ptr<BLHttpRequest> request;
        ResultBlock block;
        bool readsBody = false;
    };

    BLHttpRequestManager() = default;
    std::optional<Entry> takeEntry(const QString& requestId, const BLHttpRequest* owner);
    bool isFiled(const QString& requestId, const BLHttpRequest* request) const;
    static void discard(std::shared_ptr<BLHttpRequest> request);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_httpRequestDic; // request and caller callback, by id
    std::atomic<quint64> m_uniqueSerial{0};
};

#pragma once
// The process-wide dispatcher of API requests. It derives the request id,
// creates and starts a BLHttpRequest, keeps it with its caller's completion
// under that id until the answer, the failure or a stop, decodes the answer
// as a JSON object and calls the caller back, once, on the main thread.
//
// Starts and stops may come from any thread; the network work always runs
// on the main thread. Every start is answered exactly once, unless its
// caller stops it first. A later start under an id that is still running
// replaces the earlier exchange on the wire, and the callers of both hear
// the later one's answer. Each start returns a ticket of its own (the
// request id and a serial): stopping it silences that caller only, and a
// GET ends when no caller waits for it any more (a write goes on to its end
// unheard). A stopped caller never hears, also when the answer is already
// on the way. When the application quits, every request stops.
#include <QHash>
#include <QList>
#include <QSet>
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

    // Through the configured API root and no host name. Returns the
    // caller's ticket.
    QString startWithHttpMethod(BLHttpMethod method, const QString& passKey, const BLHttpRequestData& requestData,
                                ResultBlock resultBlock, BLHttpStartOptions options = {});
    // Empty id, nothing started and no answer when the path is empty.
    QString startWithHttpServer(const QString& httpServer, const QString& httpHostName, BLHttpMethod method,
                                const QString& passKey, const BLHttpRequestData& requestData, ResultBlock resultBlock,
                                BLHttpStartOptions options = {});
    // A ticket stops its caller; a bare request id every caller of it.
    void stopHttpRequestWithRequestId(const QString& requestId);
    // Whether the ticket's caller still waits for its answer.
    bool isWaiting(const QString& ticket) const;
    // Stops every caller and every exchange. The application calls it when
    // it is about to quit, so that no callback outlives it.
    void stopAllRequests();
    // The request id of a ticket (a bare id is its own).
    static QString requestIdOfTicket(const QString& ticket);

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
    struct Waiter {
        quint64 serial = 0;
        ResultBlock block;
        bool readsBody = false;
    };
    struct Entry {
        std::shared_ptr<BLHttpRequest> request;
        QList<Waiter> waiters;
    };

    BLHttpRequestManager() = default;
    std::optional<Entry> takeEntry(const QString& requestId, const BLHttpRequest* owner);
    // Removes the ticket's caller; the entry's request when it was the last.
    std::shared_ptr<BLHttpRequest> takeWaiter(const QString& ticket);
    void answer(const Entry& entry, BLHttpResponse response, const QByteArray& data);
    // Whether the caller has yet to hear the answer going out; it will not
    // hear it after this.
    bool takeUnanswered(quint64 serial);
    bool isFiled(const QString& requestId, const BLHttpRequest* request) const;
    static void discard(std::shared_ptr<BLHttpRequest> request);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_httpRequestDic; // request and caller callback, by id
    std::atomic<quint64> m_uniqueSerial{0};
    std::atomic<quint64> m_waiterSerial{0};
    // The callers of the answers going out that have not heard them yet and
    // were not stopped: they still wait, though their entry is gone.
    QSet<quint64> m_unanswered;
};

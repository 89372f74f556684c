#pragma once
// The process-wide dispatcher of API requests. It derives the request id,
// creates and starts a BLHttpRequest, keeps it with its callers' completions
// under that id until the answer, the failure or a stop, decodes the answer
// as a JSON object and calls the callers back, once, on the main thread.
// Starts and stops may come from any thread; the network work always runs
// on the main thread. When the application quits, every request stops.
//
// Who hears which answer:
// - Each start returns a ticket of its own (the request id and a serial).
//   Its caller hears exactly one answer, unless the ticket is stopped first;
//   a stopped caller never hears, also when the answer is already on its way
//   to the others.
// - Identical reads share: a GET started under an id that is still running
//   replaces the earlier exchange on the wire, and the callers of both hear
//   the later one's answer. It ends when no caller waits for it any more.
// - Writes never share: every POST and upload has an id of its own (its
//   body may hold files the id does not), runs its own exchange to its end,
//   also when stopped or when an identical write follows, and answers only
//   its own caller.
// - A kept answer is a ticket nobody stops: a service stops the tickets it
//   owns when it goes, except the one of a call written
//   `keepAlive(service)->operation(...)` (BLCoreService.h), whose caller
//   then hears as above.
#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QString>

#include <any>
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
    QByteArray answerDeviceKey;       // the answer's "x-device-key", if any
    QByteArray body;                  // the answer's bytes, for a caller that reads them itself
    std::any read;                    // what the caller's reader made of a successful answer
};

struct BLHttpStartOptions {
    // The caller reads the answer's bytes itself (BLHttpResponse::body), so
    // no QJsonObject is made of them and whether they are JSON is its call.
    bool readsBody = false;
    // Reads a successful answer (its json, or its body for a caller that
    // reads the body) into what the caller wants, found in
    // BLHttpResponse::read. It may run on any thread: a large answer is
    // read on a worker before the caller hears, a small one on the main
    // thread just before.
    std::function<std::any(const BLHttpResponse& response)> read;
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
    bool httpRequestReadsDocument(const BLHttpRequest& request, const QString& requestId) const override;
    BLHttpAnswerReading httpRequestReadingOffMain(const BLHttpRequest& request, const QString& requestId) const override;

private:
    // One caller: its ticket's serial, the exchange whose answer it waits
    // for, and its completion.
    struct Waiter {
        quint64 serial = 0;
        quint64 exchange = 0;
        ResultBlock block;
        bool readsBody = false;
        std::function<std::any(const BLHttpResponse&)> read;
    };
    // What the readers of a large answer's callers made of it, by serial.
    using ReadAhead = QHash<quint64, std::any>;
    // The exchange running under a request id, numbered so that its callers
    // are told apart from those of the next exchange under the same id.
    struct Exchange {
        std::shared_ptr<BLHttpRequest> request;
        quint64 number = 0;
    };

    BLHttpRequestManager() = default;
    QString requestIdFor(BLHttpMethod method, const QString& passKey, const BLHttpRequestData& requestData);
    // Files the start; returns the exchange it replaced, if any.
    std::shared_ptr<BLHttpRequest> file(const QString& requestId, Exchange exchange, Waiter waiter);
    // Removes the ticket's caller; returns the exchange to cut when no one
    // waits for it any more and it is a read.
    std::shared_ptr<BLHttpRequest> takeWaiter(const QString& requestId, quint64 serial);
    std::shared_ptr<BLHttpRequest> takeAllWaiters(const QString& requestId);
    std::shared_ptr<BLHttpRequest> takeExchangeIfUnheard(const QString& requestId);
    // Takes the answered exchange out of the table; nothing when it is no
    // longer the one filed under its id.
    std::optional<Exchange> takeAnsweredExchange(const QString& requestId, const BLHttpRequest* request);
    bool anyWaiterReadsJson(const QString& requestId, quint64 exchange) const;
    // The number of the exchange filed under the id, when it is this request.
    std::optional<quint64> exchangeNumberOf(const QString& requestId, const BLHttpRequest& request) const;
    // The successful answer as the waiter hears it: its bytes or its json,
    // and what its reader made of it (read ahead, or now).
    static BLHttpResponse responseFor(const Waiter& waiter, const BLHttpResponse& response, const QByteArray& data,
                                      const ReadAhead* ahead);
    // The next caller still waiting for the exchange's answer, taken out of
    // the table, so that each one hears once and a stopped one never.
    std::optional<Waiter> takeNextWaiter(const QString& requestId, quint64 exchange);
    void answer(const QString& requestId, quint64 exchange, const BLHttpResponse& response, const QByteArray& data,
                const ReadAhead* ahead = nullptr);
    bool isFiled(const QString& requestId, const BLHttpRequest* request) const;
    static void discard(std::shared_ptr<BLHttpRequest> request);

    mutable std::mutex m_mutex;
    // Request id -> its running exchange.
    QHash<QString, Exchange> m_httpRequestDic;
    // Request id -> who waits, in the order they started: the one place
    // that says whether a caller is still to hear.
    QHash<QString, QList<Waiter>> m_httpRequestResultBlockDic;
    std::atomic<quint64> m_writeSerial{0};
    std::atomic<quint64> m_waiterSerial{0};
    std::atomic<quint64> m_exchangeSerial{0};
};

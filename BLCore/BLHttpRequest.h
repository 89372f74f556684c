#pragma once
// One exchange with the service's HTTP API: the address (API root, version
// segment, endpoint path), the client headers, a GET, form POST or
// multipart upload with the time-out of its kind, adoption of the session
// token from the answer, and the raw answer or the error handed to the
// delegate. Lives on the main thread: created anywhere, but started,
// stopped and destroyed there. Destroying it cancels the exchange and
// nobody hears of it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "BLCore/BLHttpAnswerBudget.h"
#include "BLCore/BLHttpError.h"
#include "BLCore/BLHttpRequestData.h"
#include "platform/Scheduler.h"

class BLHttpRequest;
class QNetworkAccessManager;
class QObject;

namespace platform {
class BoundedReply;
}

enum class BLHttpMethod : int { GET = 0, POST = 1, UPLOAD = 2 };

// Reading of a large answer that may run on any thread: given the answer's
// bytes and its document (null unless the delegate reads it as one), it
// gives what its readers made of it.
using BLHttpAnswerReading = std::function<std::any(const QByteArray& body, const QJsonDocument& document)>;

// Both calls are optional; each is made at most once per request, on the
// main thread, and only one of the two.
class BLHttpRequestDelegate {
public:
    virtual ~BLHttpRequestDelegate() = default;
    virtual void httpRequestFinishWithData(BLHttpRequest& request, const QByteArray& data, const QString& requestId) {}
    virtual void httpRequestFailedWithError(BLHttpRequest& request, const BLHttpError& error, const QString& requestId) {}
    // Whether anyone who hears this answer reads it as a JSON document: a
    // large answer that everyone reads in place is not parsed ahead.
    virtual bool httpRequestReadsDocument(const BLHttpRequest& request, const QString& requestId) const { return true; }
    // Reading of a large answer to do off the main thread before the
    // delegate hears of it (BLHttpRequest::answerReading()); none when
    // nobody reads it so.
    virtual BLHttpAnswerReading httpRequestReadingOffMain(const BLHttpRequest& request, const QString& requestId) const
    {
        return {};
    }
};

class BLHttpRequest {
public:
    static constexpr const char* kApiVersion = "2";
    static constexpr const char* kAuthTokenHeader = "x-auth-token";
    static constexpr const char* kDeviceKeyHeader = "x-device-key";
    // Answers up to this size are parsed and read on the main thread when a
    // reader asks (a few milliseconds at most); larger ones on a worker
    // before the delegate hears of them, when it says a reader wants the
    // document or has reading to do off the main thread.
    static constexpr qsizetype kMainThreadParseBytes = 256 * 1024;

    BLHttpRequest(QString httpServer, QString httpHostName, BLHttpMethod httpMethod, QString passKey,
                  BLHttpRequestData httpRequestData, QString requestId, BLHttpRequestDelegate* delegate);
    ~BLHttpRequest();
    BLHttpRequest(const BLHttpRequest&) = delete;
    BLHttpRequest& operator=(const BLHttpRequest&) = delete;

    void startAsyncRequest();
    void stopAsyncRequest();

    // Root + "v2" + path, without query; empty (and logged) without a root.
    QString getCommonHttpHead() const;
    // The configured exchange: client headers and the time-out.
    QNetworkRequest managerWithTimeOut(std::chrono::milliseconds timeout) const;
    static QString getUA();
    // The GET address with its query.
    QString buildGetURLStr() const;
    // The fields without any "multipartFile" entry.
    QJsonObject getHttpUploadRequestData() const;
    // A string as it is; a number (or boolean) as its text; else null.
    static QString stringFromObj(const QJsonValue& value);
    // The form-encoded body of a POST.
    static QByteArray formBody(const QJsonObject& fields);

    const QString& httpServer() const { return m_httpServer; }
    const QString& httpHostName() const { return m_httpHostName; }
    BLHttpMethod httpMethod() const { return m_httpMethod; }
    const QString& passKey() const { return m_passKey; }
    const BLHttpRequestData& httpRequestData() const { return m_httpRequestData; }
    const QString& requestId() const { return m_requestId; }
    qint32 duration() const { return m_duration; }
    double startRequestTime() const { return m_startRequestTime; }
    double endRequestTime() const { return m_endRequestTime; }
    // The "x-auth-token" header of the answer, empty when it had none.
    const QString& answerAccessToken() const { return m_answerAccessToken; }
    // The "x-device-key" header of the answer (an SMS sign-in), a secret.
    const QByteArray& answerDeviceKey() const { return m_answerDeviceKey; }
    // The answer body parsed as JSON once it has arrived (null when it is
    // not JSON). A small body is parsed on first use (a caller that reads the
    // body itself never pays for it), a large one before the delegate hears
    // of it, on a worker.
    const QJsonDocument& answerDocument() const;
    // What the delegate's reading off the main thread made of a large
    // answer; empty for any other.
    const std::any& answerReading() const { return m_answerReading; }

    // The network access manager of the main thread that every request
    // uses; the application owns it until it quits (platform::ApplicationNetwork).
    static QNetworkAccessManager& networkAccessManager();
    // Lets it go now, dropping the requests still under way without an
    // answer. A later request makes a new one.
    static void releaseNetworkAccessManager();

private:
    void handleHttpGet();
    void handleHttpPost();
    void handleHttpUpload();
    void send(const QString& address, std::chrono::milliseconds timeout,
              const std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>& issue);
    // The answer is read whole, or its reading stopped (platform::BoundedReply).
    void answerRead();
    void replyRedirected(const QUrl& target);
    void requestFinished(QNetworkReply& reply);
    void releaseAnswer();
    void requestFailed(const BLHttpError& error);
    void armTimeout();
    void cancelTimeout();
    void timeoutFired();
    void detachReply();
    void markEnd();

    QString m_httpServer;
    QString m_httpHostName;
    BLHttpMethod m_httpMethod;
    QString m_passKey;
    BLHttpRequestData m_httpRequestData;
    QString m_requestId;
    BLHttpRequestDelegate* m_delegate;
    qint32 m_duration = 0;
    double m_startRequestTime = 0;
    double m_endRequestTime = 0;

    QString m_address;
    QString m_sentAccessToken;
    QString m_answerAccessToken;
    QByteArray m_answerDeviceKey;
    QByteArray m_answerBody;
    // Held as long as the body, and by whoever holds a copy of it to read.
    std::shared_ptr<BLHttpAnswerBudget::Claim> m_answerClaim;
    mutable std::optional<QJsonDocument> m_answerDocument;
    std::any m_answerReading;
    std::chrono::milliseconds m_timeout{0};
    QPointer<QNetworkReply> m_reply;
    // Reads the answer within its bound and its claim; the reply's child.
    QPointer<platform::BoundedReply> m_answer;
    // Receiver of every connection to the reply: deleting it cuts them all,
    // so an aborted reply's "finished" reaches nobody.
    std::unique_ptr<QObject> m_context;
    platform::Scheduler::TaskId m_timeoutTask = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_answered = false;
    // A large answer is being parsed or read off the main thread.
    bool m_parsing = false;
};

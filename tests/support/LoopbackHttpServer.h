#pragma once
// A small HTTP/1.1 server on an ephemeral loopback port for tests: it
// records every request that arrives (method, path, query, headers, form
// fields, multipart parts) and answers through a handler. One request per
// connection; every answer closes the connection.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

namespace bltest {

struct MultipartPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray body;
};

struct RecordedRequest {
    QByteArray method;
    QString path; // without the query
    QList<QPair<QString, QString>> query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QList<QPair<QString, QString>> form; // url-encoded body fields
    QList<MultipartPart> parts;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    // Query, form and non-file multipart fields, in arrival order.
    QList<QPair<QString, QString>> fields() const;
    std::optional<QString> field(const QString& name) const;
    QList<MultipartPart> fileParts() const;
};

struct CannedReply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hang = false;           // never answer (the connection stays open)
    bool closeWithoutReply = false;
    // Answer this long after the request came (later requests may be
    // answered first).
    int delayMs = 0;
    // When set, the answer waits until the test runs the function handed
    // to it (an answer held back for as long as a gesture takes).
    std::function<void(std::function<void()> release)> heldBack;
    // Runs once the answer is written to the socket (it is then on its way
    // to the client, which has not read it yet).
    std::function<void()> afterWrite;

    static CannedReply json(const QByteArray& body, int status = 200);
    // {"h": {"code": code, "msg": msg, "time": 1}, "b": b}
    static CannedReply envelope(int code, const QString& msg = QStringLiteral("ok"),
                                const QByteArray& bodyJson = QByteArrayLiteral("{}"));
};

class LoopbackHttpServer : public QObject {
public:
    using Handler = std::function<CannedReply(const RecordedRequest&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/api/"
    QString apiRoot() const;
    void setHandler(Handler handler);
    const QList<RecordedRequest>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }
    int connectionCount() const { return m_connections; }

    static QList<MultipartPart> parseMultipart(const QByteArray& contentType, const QByteArray& body);
    static QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& text);

private:
    void onNewConnection();

    QTcpServer m_server;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    int m_connections = 0;
};

} // namespace bltest

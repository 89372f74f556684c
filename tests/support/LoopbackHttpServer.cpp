/*
 * A loopback HTTP server for tests. It listens on a localhost port the system picks and gathers
 * each connection's bytes until the headers and the body announced by Content-Length have arrived.
 * It then parses them into a RecordedRequest: method, lowercased headers, path, query, and either
 * an urlencoded form or multipart parts. It appends that request to the recorded list and answers
 * with the CannedReply the handler returns. The reply is written at once, after a delay, when a
 * held-back callback releases it, or never, or the connection is closed instead; every written
 * reply closes its connection.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace bltest {

namespace {

// Pluses become spaces before percent-decoding, so "a+b%21" gives "a b!" while an encoded "%2B"
// still comes out as "+".
QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

QByteArray headerParameter(const QByteArray& header, const QByteArray& name)
{
    // name="value" inside a header such as Content-Disposition.
    const QByteArray marker = name + "=\"";
    qsizetype start = -1;
    // Skips matches inside a longer name: in `form-data; filename="a.txt"; name="f"`, looking for
    // name first hits inside filename (preceded by 'e'), moves on, and returns "f"; a missing
    // parameter or closing quote gives an empty array.
    for (qsizetype from = 0;;) {
        const qsizetype at = header.indexOf(marker, from);
        if (at < 0)
            return {};
        // Only a whole parameter name: "name" must not match "filename".
        if (at == 0 || header.at(at - 1) == ' ' || header.at(at - 1) == ';') {
            start = at + marker.size();
            break;
        }
        from = at + 1;
    }
    const qsizetype end = header.indexOf('"', start);
    return end < 0 ? QByteArray() : header.mid(start, end - start);
}

// Tells an empty filename="" apart from no filename at all, which headerParameter cannot, since
// both give an empty result.
bool hasHeaderParameter(const QByteArray& header, const QByteArray& name)
{
    return header.contains("; " + name + "=\"") || header.contains(";" + name + "=\"");
}

void writeReply(QTcpSocket* socket, const CannedReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    // The canned headers come first; Content-Length is always computed from the body and
    // Connection: close always added, so canned replies need neither.
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    socket->flush();
    // Runs after the bytes are flushed but before the disconnect, so a test can act while the
    // connection is still open.
    if (reply.afterWrite)
        reply.afterWrite();
    socket->disconnectFromHost();
}

} // namespace

QList<QPair<QString, QString>> RecordedRequest::fields() const
{
    // Query first, then form, then non-file parts; field() takes the first match, so a query value
    // wins over a form value of the same name.
    QList<QPair<QString, QString>> all = query;
    all += form;
    for (const MultipartPart& part : parts) {
        if (!part.fileName)
            all.append({part.name, QString::fromUtf8(part.body)});
    }
    return all;
}

std::optional<QString> RecordedRequest::field(const QString& name) const
{
    for (const auto& [key, value] : fields()) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QList<MultipartPart> RecordedRequest::fileParts() const
{
    QList<MultipartPart> files;
    for (const MultipartPart& part : parts) {
        if (part.fileName)
            files.append(part);
    }
    return files;
}

CannedReply CannedReply::json(const QByteArray& body, int status)
{
    CannedReply reply;
    reply.status = status;
    reply.reason = status == 200 ? "OK" : "Error";
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json;charset=UTF-8")));
    reply.body = body;
    return reply;
}

CannedReply CannedReply::envelope(int code, const QString& msg, const QByteArray& bodyJson)
{
    // Backslashes are escaped before quotes, since the reverse would double the backslash just
    // added: msg `a"b` becomes `a\"b`. bodyJson goes in unescaped.
    const QByteArray escapedMessage = msg.toUtf8().replace('\\', "\\\\").replace('"', "\\\"");
    return json("{\"h\":{\"code\":" + QByteArray::number(code) + ",\"msg\":\"" + escapedMessage
                + "\",\"time\":1},\"b\":" + bodyJson + "}");
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // Until a handler is set, every request gets a 200 envelope; port() is 0 if listening failed.
    m_handler = [](const RecordedRequest&) { return CannedReply::envelope(200); };
    connect(&m_server, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QString LoopbackHttpServer::apiRoot() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port());
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QList<QPair<QString, QString>> LoopbackHttpServer::parseUrlEncoded(const QByteArray& text)
{
    QList<QPair<QString, QString>> items;
    // "a=1&b" gives ("a","1") and ("b",""); an empty segment such as in "a&&b" gives an empty
    // pair.
    if (text.isEmpty())
        return items;
    for (const QByteArray& pair : text.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeComponent(pair), QString()});
        else
            items.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return items;
}

QList<MultipartPart> LoopbackHttpServer::parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<MultipartPart> parts;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    // A quoted boundary loses its quotes; an unquoted one is the rest of the header.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // The delimiter followed by "--" closes the body; a malformed part ends the loop, keeping
        // the parts already found.
        if (body.mid(position, 2) == "--")
            break;
        position += 2; // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            break;
        // The part's body stops before the CRLF that precedes the next delimiter, so that CRLF is
        // not part of it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        MultipartPart part;
        for (const QByteArray& line : body.mid(position, headersEnd - position).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParameter(value, "name"));
                if (hasHeaderParameter(value, "filename"))
                    part.fileName = QString::fromUtf8(headerParameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Steps over that CRLF onto the delimiter itself, which the loop head then skips.
        position = next + 2;
    }
    return parts;
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // One buffer per socket, shared by its readyRead calls, holding everything received so
        // far; the headers are parsed again on each call until the request is complete.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            RecordedRequest request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            const QByteArray target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            // No Content-Length means no body; otherwise the request waits until headerEnd + 4 +
            // length bytes have arrived.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            // A connection is answered once: bytes arriving after its first complete request are
            // neither recorded nor answered.
            if (socket->property("handled").toBool())
                return;
            socket->setProperty("handled", true);
            request.body = buffer->mid(headerEnd + 4, length);
            const qsizetype mark = target.indexOf('?');
            request.path = QString::fromUtf8(mark < 0 ? target : target.left(mark));
            if (mark >= 0)
                request.query = parseUrlEncoded(target.mid(mark + 1));
            const QByteArray contentType = request.headers.value("content-type");
            if (contentType.startsWith("application/x-www-form-urlencoded"))
                request.form = parseUrlEncoded(request.body);
            else if (contentType.startsWith("multipart/form-data"))
                request.parts = parseMultipart(contentType, request.body);
            // The request is recorded before the handler runs, so a handler or a hanging reply
            // still leaves it visible to the test.
            m_requests.append(request);

            const CannedReply reply = m_handler(request);
            // A hanging reply leaves the connection open with nothing sent.
            if (reply.hang)
                return;
            if (reply.closeWithoutReply) {
                socket->disconnectFromHost();
                return;
            }
            if (reply.heldBack) {
                // The socket may be deleted on disconnect before the test releases the reply; the
                // guarded pointer then makes the release write nothing.
                QPointer<QTcpSocket> held(socket);
                reply.heldBack([held, reply] {
                    if (held)
                        writeReply(held, reply);
                });
                return;
            }
            // The timer takes the socket as its context, so a socket deleted before the delay ends
            // cancels the write.
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, socket, [socket, reply] { writeReply(socket, reply); });
            else
                writeReply(socket, reply);
        });
    }
}

} // namespace bltest

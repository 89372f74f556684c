/*
 * Implements the synchronous test client: each request gets its address from url(), goes out
 * through the one QNetworkAccessManager, and finish() blocks until the reply ends, then collects
 * status, body and headers and hands them to decodeEnvelope(). postFrom() skips the manager and
 * writes an HTTP/1.1 request by hand on a socket bound to a chosen local address, parsing the
 * reply itself into the same Answer. The remaining helpers encode generated pictures in memory.
 */
#include "devserver/support/ApiClient.h"

#include "imageformat/PictureLimits.h"
#include "support/CraftedJpeg.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QHttpMultiPart>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

namespace devservertest {

namespace {

// Joins the pairs as key=value with '&' between them, each side percent-encoded from UTF-8,
// keeping order and duplicates; {{"a b", "1&2"}} gives "a%20b=1%262", and an empty list gives an
// empty body.
QByteArray formBody(const Fields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        body.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    }
    return body;
}

// The hue comes from seed * 37 mod 360, and the pixel at row-major index seed (wrapped) gets red
// seed % 256, so different seeds give different bytes; seed 10 on 8x8 gives hue 10 and pixel (2,
// 1) red 10. The bytes stay empty when the format cannot be written.
QByteArray imageBytes(const QSize& size, int seed, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    image.setPixel(seed % size.width(), (seed / size.width()) % size.height(), qRgb(seed % 256, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QByteArray progressiveJpeg(int side, int extraScans)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(128);
    return bltest::withLastScanRepeated(bltest::jpegOf(image, true), extraScans);
}

// Six scans from the encoder plus kMaxScanCoverage - 6 repeats make kMaxScanCoverage scans in all.
QByteArray slowJpeg()
{
    // libjpeg writes six scans for a grey picture, each of every block.
    return progressiveJpeg(kSlowJpegSide, imageformat::PictureLimits::kMaxScanCoverage - 6);
}

QByteArray pictureBytes(int width, int height, const char* format)
{
    return imageBytes(QSize(width, height), 0, format);
}

// One pixel format lets two decodes compare equal whatever format each decoder chose; undecodable
// bytes give a null image.
QImage pixelsOf(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
}

// Header names are matched case-insensitively and the first match wins; a missing header and an
// empty one both give an empty array.
QByteArray Answer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ApiClient::ApiClient(QUrl base) : m_base(std::move(base)) {}

// "/room/start?x=1" becomes path "/api/v2/room/start" with query "x=1"; "/files/a" keeps its path
// as given.
QUrl ApiClient::url(const QString& path) const
{
    QUrl url = m_base;
    const bool raw = path.startsWith(QLatin1String("/dev/")) || path.startsWith(QLatin1String("/files/"))
        || path.startsWith(QLatin1String("/api/")) || path.startsWith(QLatin1String("/pay/"))
        || path.startsWith(QLatin1String("/rtmp/"));
    // A query given with the path is kept as it is written.
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    const QString pathOnly = question < 0 ? path : path.left(question);
    url.setPath(raw ? pathOnly : QStringLiteral("/api/v2") + pathOnly);
    if (question >= 0)
        url.setQuery(path.mid(question + 1), QUrl::StrictMode);
    return url;
}

Answer ApiClient::finish(QNetworkReply* reply)
{
    // After the wait the reply is read as it stands; with no HTTP status attribute, as on a failed
    // connection, http becomes 0.
    bltest::waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(30));
    Answer answer;
    answer.http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.raw = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        answer.headers.append(pair);
    decodeEnvelope(answer);
    // Deleting later also frees a multipart body parented to the reply by startUpload().
    reply->deleteLater();
    return answer;
}

void ApiClient::decodeEnvelope(Answer& answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.raw);
    const QJsonObject header = document.object().value("h").toObject();
    // An envelope needs a top-level object with a non-empty "h" object; otherwise code stays -1
    // and msg and body stay empty. An "h" without "code" also leaves -1, so hasEnvelope() is
    // false.
    if (document.isObject() && !header.isEmpty()) {
        answer.code = header.value("code").toInt(-1);
        answer.msg = header.value("msg").toString();
        answer.body = document.object().value("b");
    }
}

// Binding before connecting makes the server see fromAddress as the source; a failed bind or
// connect returns the default Answer with http 0.
Answer ApiClient::postFrom(const QString& fromAddress, const QString& path, const Fields& form)
{
    const QByteArray body = formBody(form);
    QTcpSocket socket;
    Answer answer;
    if (!socket.bind(QHostAddress(fromAddress)))
        return answer;
    socket.connectToHost(m_base.host(), quint16(m_base.port()));
    if (!socket.waitForConnected(5000))
        return answer;
    socket.write("POST " + url(path).path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: " + m_base.host().toLatin1()
                 + "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    // Reads until the server closes, which "Connection: close" asks for, or until 30 s pass with
    // no data; the next readAll catches bytes that came with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000))
        received += socket.readAll();
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.1 ") || headEnd < 0)
        return answer;
    // "HTTP/1.1 429 Too Many Requests" gives 429 from the three characters after the prefix.
    answer.http = received.mid(9, 3).toInt();
    // The status line is skipped, and trimming drops each header's trailing '\r'; lines without a
    // colon, or starting with one, are ignored.
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The body is the rest of the bytes as received.
    answer.raw = received.mid(headEnd + 4);
    decodeEnvelope(answer);
    return answer;
}

Answer ApiClient::get(const QString& path, const Fields& query, const QByteArray& token)
{
    QUrl target = url(path);
    // A non-empty query replaces any query given in the path.
    if (!query.isEmpty())
        target.setQuery(QString::fromLatin1(formBody(query)));
    QNetworkRequest request(target);
    if (!token.isEmpty())
        request.setRawHeader("x-auth-token", token);
    return finish(m_manager.get(request));
}

Answer ApiClient::post(const QString& path, const Fields& form, const QByteArray& token)
{
    return send("POST", path, formBody(form), "application/x-www-form-urlencoded", token);
}

Answer ApiClient::login(const QString& mobile, const QString& code)
{
    Answer sent = post(QStringLiteral("/user/sendValidateCode"), {{QStringLiteral("mobile"), mobile}});
    // A code request that fails, or has no envelope (code -1), is returned without trying the
    // login.
    if (sent.code != 200)
        return sent;
    return post(QStringLiteral("/user/cellPhoneLogin"), {{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}});
}

Answer ApiClient::upload(const QString& path, const Fields& form, const QList<FilePart>& files, const QByteArray& token)
{
    return finish(startUpload(path, form, files, token));
}

// Form fields come before files in the body. The multipart must live as long as the upload, so it
// is parented to the reply after post() and freed with it.
QNetworkReply* ApiClient::startUpload(const QString& path, const Fields& form, const QList<FilePart>& files,
                                      const QByteArray& token)
{
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [key, value] : form) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(key));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FilePart& file : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.name, file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.data);
        multipart->append(part);
    }
    QNetworkRequest request(url(path));
    if (!token.isEmpty())
        request.setRawHeader("x-auth-token", token);
    QNetworkReply* reply = m_manager.post(request, multipart);
    multipart->setParent(reply);
    return reply;
}

Answer ApiClient::send(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QByteArray& contentType, const QByteArray& token,
                       const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest request(url(path));
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    if (!token.isEmpty())
        request.setRawHeader("x-auth-token", token);
    // Extra headers are set last, so one named Content-Type or x-auth-token replaces the value set
    // above.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return finish(m_manager.sendCustomRequest(request, method, body));
}

QByteArray pngBytes(int size, int seed)
{
    return imageBytes(QSize(size, size), seed, "PNG");
}

QByteArray jpegBytes(int size, int seed)
{
    return imageBytes(QSize(size, size), seed, "JPEG");
}

} // namespace devservertest

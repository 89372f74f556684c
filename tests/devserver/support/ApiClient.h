#pragma once
// A synchronous HTTP client of the stand-in service for tests: one request,
// one decoded answer.
#include "support/CraftedPng.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace devservertest {

using Fields = QList<QPair<QString, QString>>;

struct FilePart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

struct Answer {
    int http = 0;            // HTTP status, 0 when the exchange failed
    int code = -1;           // "h"."code", -1 without an envelope
    QString msg;             // "h"."msg"
    QJsonValue body;         // "b"
    QByteArray raw;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool hasEnvelope() const { return code != -1; }
    QJsonObject object() const { return body.toObject(); }
    QJsonArray list(const QString& key) const { return body.toObject().value(key).toArray(); }
    QByteArray header(const QByteArray& name) const;
};

class ApiClient {
public:
    explicit ApiClient(QUrl base);

    // API paths are given without the root ("/room/start"); paths that start
    // with "/dev/", "/files/", "/api/", "/pay/" or "/rtmp/" are used as they are.
    // A path may carry its query ("/rtmp/publish?key=K").
    Answer get(const QString& path, const Fields& query = {}, const QByteArray& token = {});
    Answer post(const QString& path, const Fields& form = {}, const QByteArray& token = {});
    // Asks for an SMS code and signs in with it: the login's answer, or the
    // code request's when that failed.
    Answer login(const QString& mobile, const QString& code);
    Answer upload(const QString& path, const Fields& form, const QList<FilePart>& files, const QByteArray& token = {});
    // The same, started and left running: finish() waits for its answer.
    // One client keeps six requests running at once, as any HTTP client.
    class QNetworkReply* startUpload(const QString& path, const Fields& form, const QList<FilePart>& files,
                                     const QByteArray& token = {});
    Answer finish(class QNetworkReply* reply);
    // A form POST from another loopback address (127.x.y.z) than the
    // other requests, as a client behind another address would send it.
    Answer postFrom(const QString& fromAddress, const QString& path, const Fields& form = {});
    // Any method and body, for malformed requests.
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body,
                const QByteArray& contentType, const QByteArray& token = {},
                const QList<QPair<QByteArray, QByteArray>>& headers = {});

    QUrl url(const QString& path) const;
    QUrl base() const { return m_base; }

private:
    static void decodeEnvelope(Answer& answer);

    QUrl m_base;
    QNetworkAccessManager m_manager;
};

// Bytes of small valid pictures.
QByteArray pngBytes(int size = 8, int seed = 0);
QByteArray jpegBytes(int size = 8, int seed = 0);
QByteArray pictureBytes(int width, int height, const char* format);
// A PNG of 8-bit grey pixels whose header says width x height, with the
// given compressed pixel data (by default all rows of zeros, deflated:
// a few kilobytes that decode to width x height bytes).
using bltest::craftedPng;
// A progressive JPEG of side x side grey pixels, as an encoder writes it,
// whose last scan is then repeated extraScans more times: each repeat is a
// few bytes that walk every block of the picture again.
QByteArray progressiveJpeg(int side, int extraScans = 0);
// The slowest honest picture of a quarter of an upload's pixels
// (PictureEndpoints::kMaxPixelsPerUpload): a progressive JPEG of
// kSlowJpegSide x kSlowJpegSide grey pixels whose scans walk its blocks as
// many times over as a decode takes (PictureLimits::kMaxScanCoverage).
// A few kilobytes to send; some 0.2 s to decode.
constexpr int kSlowJpegSide = 2896;
QByteArray slowJpeg();
// Pixels of a picture's bytes, in one format, for comparing pictures that
// were re-encoded.
QImage pixelsOf(const QByteArray& bytes);

} // namespace devservertest

#pragma once
// What the picture tests share: a scripted loopback server for the room's
// picture endpoints (uploads numbered in arrival order, any one of them
// made to fail; the list; deletions) that also serves the uploaded
// pictures, a recording HUD, and a phone window with a page to show the
// board over.
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLViewController.h"

#include "support/LoopbackHttpServer.h"
#include "support/RecordingHud.h"
#include "support/ScreenHarness.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace picturetest {

class PictureServer {
public:
    PictureServer()
    {
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) { return answer(request); });
    }
    ~PictureServer() { BLHttpSettings::setApiRoot(QString()); }

    QString pictureUrl(int n) const
    {
        return QStringLiteral("http://127.0.0.1:%1/pics/%2.jpg").arg(server.port()).arg(n);
    }
    static bltest::CannedReply addresses(const QStringList& urls)
    {
        QStringList quoted;
        for (const QString& url : urls)
            quoted << QLatin1Char('"') + url + QLatin1Char('"');
        return bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                             QStringLiteral(R"({"picUrls": [%1]})").arg(quoted.join(',')).toUtf8());
    }
    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path.endsWith(path) ? 1 : 0;
        return n;
    }
    // Lets every request be answered and the answers arrive.
    static void settle()
    {
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
    }

    bltest::LoopbackHttpServer server;
    QStringList list;            // what the list answers (empty: a failure)
    int failUpload = 0;          // the upload (1-based) that fails
    bool failDelete = false;
    int uploads = 0;
    std::function<void(int upload)> onUpload;

private:
    bltest::CannedReply answer(const bltest::RecordedRequest& request)
    {
        const QString path = request.path;
        if (path.endsWith(QStringLiteral("/room/uploadBackgroundPics"))) {
            ++uploads;
            if (onUpload)
                onUpload(uploads);
            if (uploads == failUpload)
                return bltest::CannedReply::envelope(1, QStringLiteral("too large"));
            return addresses({pictureUrl(uploads)});
        }
        if (path.endsWith(QStringLiteral("/room/queryBackgroundPics")))
            return list.isEmpty() ? bltest::CannedReply::envelope(1, QStringLiteral("none")) : addresses(list);
        if (path.endsWith(QStringLiteral("/room/deleteBackgroundPics")))
            return failDelete ? bltest::CannedReply::envelope(1, QStringLiteral("no")) : bltest::CannedReply::envelope(200);
        if (path.startsWith(QStringLiteral("/pics/"))) {
            bltest::CannedReply reply;
            reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg"));
            reply.body = jpeg(QSize(40, 30));
            return reply;
        }
        return bltest::CannedReply::envelope(200);
    }

public:
    static QByteArray jpeg(const QSize& size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }
    static QList<QImage> images(int count)
    {
        QList<QImage> list;
        for (int i = 0; i < count; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30, 200, 200));
            list << image;
        }
        return list;
    }
};

} // namespace picturetest

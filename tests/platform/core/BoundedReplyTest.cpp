// Answers read within a bound: an endless answer costs the bound, however
// long the main thread is busy, and an answer within it arrives whole.
#include "platform/BoundedReply.h"
#include "platform/ImageDownloader.h"

#include "support/HostileHttpPeer.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <gtest/gtest.h>

using namespace bltest;

namespace {

// What the network thread may read ahead of the main thread, what the
// loopback sockets' buffers hold on both ends, and what comes before the
// stop reaches the network thread: some megabytes on a busy machine. Read
// on without a bound, it was hundreds.
constexpr qint64 kReadAheadSlack = 48LL * 1024 * 1024;

TEST(BoundedReply, AnEndlessPictureCostsTheBoundWhileTheMainThreadIsBusy)
{
    HostileHttpPeer peer;
    peer.setEndless(true);
    const quint16 port = peer.start();
    ASSERT_NE(port, 0);
    platform::ImageDownloader downloader;
    QString error;
    bool answered = false;
    downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1/files/endless.png").arg(port)),
                        [&](const QByteArray& data, const QString& failure) {
                            answered = true;
                            error = failure;
                            EXPECT_TRUE(data.isEmpty());
                        });
    // The main thread busy, as while it lays out a screen: the network
    // thread must not read on meanwhile.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    QThread::msleep(400);
    ASSERT_TRUE(waitUntil([&] { return answered; }, std::chrono::seconds(20)));
    EXPECT_EQ(error, QStringLiteral("image too large"));
    EXPECT_LE(peer.endlessBytesSent(), platform::ImageDownloader::kMaxBytes + kReadAheadSlack);
}

TEST(BoundedReply, AnAnswerWithinTheBoundArrivesWholeAndOneSaidLargerIsStopped)
{
    const QByteArray whole = QByteArray("0123456789abcdef").repeated(64 * 1024); // 1 MiB
    LoopbackHttpServer server;
    server.setHandler([&](const RecordedRequest& request) {
        CannedReply reply;
        reply.body = request.path == QLatin1String("/whole") ? whole : QByteArray(4096, 'x');
        return reply;
    });
    QNetworkAccessManager network;
    struct Case {
        const char* path;
        qint64 bound;
        bool tooLarge;
    };
    for (const Case& c : {Case{"/whole", 2 * 1024 * 1024, false}, Case{"/large", 1024, true}}) {
        SCOPED_TRACE(c.path);
        const QUrl address(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(c.path)));
        QNetworkReply* reply = network.get(QNetworkRequest(address));
        platform::BoundedReply* answer = platform::BoundedReply::attach(reply, c.bound);
        ASSERT_TRUE(waitUntil([&] { return answer->isFinished(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(reply->isFinished());
        EXPECT_EQ(answer->tooLarge(), c.tooLarge);
        if (c.tooLarge) {
            EXPECT_TRUE(answer->body().isEmpty());
            EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
        } else {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError);
            EXPECT_EQ(answer->body(), whole);
        }
        delete reply;
    }
}

} // namespace

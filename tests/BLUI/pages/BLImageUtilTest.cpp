/*
 * Tests the image loading utility against a local routed server that serves a 16x16 PNG at one
 * path and a 404 at another. Each load returns a shared Answer that the completion block fills in,
 * counting calls and noting whether the call came on the main thread. Tests wait for that count to
 * rise and then check the memory cache, the disk cache and how many requests reached the server.
 * Together they cover cache hits, disk-only reads, loads cancelled with their owner, failed
 * downloads, storing with an empty key or image, and non-HTTP URLs. The destructor clears the
 * cache so no test is answered from another's stored picture.
 */
#include "BLCore/BLImageUtil.h"
#include "platform/ImageCache.h"
#include "platform/ImageManager.h"

#include "support/RoutedHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace {

// count tells a load still waiting (0) from one answered once or more than once.
struct Answer {
    QImage image;
    QByteArray data;
    bool succeeded = false;
    int count = 0;
    bool onMainThread = false;
};

struct ImageUtil : ::testing::Test {
    bltest::RoutedHttpServer server;
    // The PNG is encoded in memory through a QBuffer and routed as the body of the image path.
    ImageUtil()
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        server.route("/share.png", {200, "image/png", png});
        server.route("/nothing.png", {404, "text/plain", "no"});
    }
    ~ImageUtil() override { BLImageUtil::clearCache(); }
    // The block holds the shared Answer by value, so the Answer stays alive for as long as the
    // block can still be called.
    static BLImageUtil::LoadBlock recordInto(const std::shared_ptr<Answer>& answer)
    {
        return [answer](const QImage& image, const QByteArray& data, bool ok) {
            answer->image = image;
            answer->data = data;
            answer->succeeded = ok;
            answer->onMainThread = QThread::currentThread() == qApp->thread();
            ++answer->count;
        };
    }
    std::shared_ptr<Answer> load(const QString& url)
    {
        auto answer = std::make_shared<Answer>();
        BLImageUtil::loadImageWithURLString(url, recordInto(answer));
        return answer;
    }
    std::shared_ptr<Answer> load(const QString& url, const platform::ImageDecodeSize& size, QObject* owner)
    {
        auto answer = std::make_shared<Answer>();
        BLImageUtil::loadImageWithURLString(url, size, owner, recordInto(answer));
        return answer;
    }
};

} // namespace

TEST_F(ImageUtil, ASecondLoadIsAnsweredFromTheCacheAtOnce)
{
    const QString url = server.url("/share.png");
    auto first = load(url);
    EXPECT_EQ(first->count, 0) << "a download answers later";
    ASSERT_TRUE(bltest::waitUntil([&] { return first->count > 0; }));
    EXPECT_TRUE(first->succeeded);
    EXPECT_FALSE(first->data.isEmpty());
    EXPECT_TRUE(first->onMainThread);
    EXPECT_TRUE(BLImageUtil::diskIsExistImageByUrl(url));
    EXPECT_TRUE(BLImageUtil::getImageDiskPathBy(url).startsWith(platform::ImageCache::shared().diskCachePath()));

    auto second = load(url);
    ASSERT_EQ(second->count, 1) << "answered before the call returns";
    EXPECT_TRUE(second->succeeded);
    EXPECT_EQ(second->image.size(), QSize(16, 16));
    EXPECT_TRUE(second->data.startsWith("\xFF\xD8")) << "the cached picture comes as JPEG";
    // A single request for both loads shows the second never went back to the server.
    EXPECT_EQ(server.requestCount("/share.png"), 1);
    EXPECT_FALSE(BLImageUtil::getCacheImageByURL(url).isNull());
}

// Kept on disk only, the picture is decoded on the loader's threads, never
// on the caller's: it is answered later, on the main thread.
TEST_F(ImageUtil, APictureOnlyOnDiskIsDecodedByTheLoader)
{
    const QString url = server.url("/share.png");
    auto first = load(url);
    ASSERT_TRUE(bltest::waitUntil([&] { return first->count > 0; }));
    // Clearing memory leaves only the disk copy, so the next load has to read and decode the file.
    platform::ImageCache::shared().clearMemory();
    // Baseline taken here so exactly one further decode, the disk read, is expected.
    const int decodes = platform::ImageManager::shared().decodeCount();

    auto second = load(url);
    EXPECT_EQ(second->count, 0) << "not decoded by the caller";
    ASSERT_TRUE(bltest::waitUntil([&] { return second->count > 0; }));
    EXPECT_TRUE(second->succeeded);
    EXPECT_TRUE(second->onMainThread);
    EXPECT_EQ(second->image.size(), QSize(16, 16));
    EXPECT_TRUE(second->data.startsWith("\xFF\xD8")) << "the cached picture comes as JPEG";
    EXPECT_EQ(platform::ImageManager::shared().decodeCount(), decodes + 1);
    EXPECT_EQ(server.requestCount("/share.png"), 1) << "read from the disk";
}

// A load for an owner is decoded to the size asked, and stops unanswered
// when the owner goes first; once answered it leaves nothing behind.
TEST_F(ImageUtil, AnOwnedLoadIsDecodedToItsSizeAndStopsWhenItsOwnerGoes)
{
    const QString url = server.url("/share.png");
    const platform::ImageDecodeSize size{QSize(8, 8)};
    platform::ImageManager& loader = platform::ImageManager::shared();
    // Counts are compared with the shared loader's count before this test, so only this test's
    // loads matter.
    const int waiting = loader.pendingCount();
    auto owner = std::make_unique<QObject>();
    auto gone = load(url, size, owner.get());
    EXPECT_EQ(loader.pendingCount(), waiting + 1);
    // Destroying the owner drops its pending load at once, before any events are run.
    owner.reset();
    EXPECT_EQ(loader.pendingCount(), waiting);

    QObject keeper;
    auto kept = load(url, size, &keeper);
    ASSERT_TRUE(bltest::waitUntil([&] { return kept->count > 0; }));
    // Running events after the answer lets any deferred cleanup finish before the keeper is
    // checked for leftover child objects.
    bltest::processEvents();
    EXPECT_TRUE(kept->succeeded);
    EXPECT_EQ(kept->image.size(), QSize(8, 8));
    // The load whose owner went first never calls its block.
    EXPECT_EQ(gone->count, 0);
    EXPECT_TRUE(keeper.children().isEmpty());
}

TEST_F(ImageUtil, AFailedDownloadAnswersOnceAndCachesNothing)
{
    const QString url = server.url("/nothing.png");
    auto answer = load(url);
    ASSERT_TRUE(bltest::waitUntil([&] { return answer->count > 0; }));
    // Events run after the first answer give a second call the chance to show up before the count
    // is checked as exactly one.
    bltest::processEvents();
    EXPECT_EQ(answer->count, 1);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_TRUE(answer->image.isNull());
    EXPECT_TRUE(answer->data.isEmpty());
    EXPECT_FALSE(BLImageUtil::diskIsExistImageByUrl(url));
    EXPECT_TRUE(BLImageUtil::getCacheImageByURL(url).isNull());
}

TEST_F(ImageUtil, StoringWithoutKeyOrImageLogsAndStoresNothing)
{
    // The default logger is routed into a string stream for the two bad calls and restored before
    // any assertion, so a failing check cannot leave it replaced.
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    auto logger = std::make_shared<spdlog::logger>("test", sink);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    BLImageUtil::storeImage(image, QString(), true);
    BLImageUtil::storeImage(QImage(), QStringLiteral("key"), true);
    spdlog::set_default_logger(previous);
    // One log line is expected per bad call: one with an empty key and one with a null image.
    EXPECT_EQ(QString::fromStdString(out.str()).count(QStringLiteral("BMCacheImageManger 缓存图片的图片或地址不能为空")), 2);
    EXPECT_FALSE(BLImageUtil::diskIsExistImageByUrl(QStringLiteral("key")));
    EXPECT_EQ(platform::ImageCache::shared().memoryCount(), 0);

    // With both key and image given the picture reaches the disk, and removing it by the same key
    // deletes it again.
    BLImageUtil::storeImage(image, QStringLiteral("key"), true);
    EXPECT_TRUE(BLImageUtil::diskIsExistImageByUrl(QStringLiteral("key")));
    BLImageUtil::removeImageForKey(QStringLiteral("key"), true);
    EXPECT_FALSE(BLImageUtil::diskIsExistImageByUrl(QStringLiteral("key")));
    EXPECT_TRUE(BLImageUtil::getCacheImageByURL(QString()).isNull());
}

TEST_F(ImageUtil, OnlyHttpAndHttpsAreDownloaded)
{
    // A file URL is refused rather than fetched: it is answered as failed once events have run.
    auto answer = load(QStringLiteral("file:///etc/hostname"));
    bltest::processEvents();
    EXPECT_EQ(answer->count, 1);
    EXPECT_FALSE(answer->succeeded);
}

// The image cache's disk level is bounded in bytes and in age, the oldest
// pictures going first, on each write and when the cache starts.
#include "platform/ImageCache.h"
#include "platform/ManualTime.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

struct DiskBounds : ::testing::Test {
    static constexpr qint64 kMaxBytes = 1000;
    static constexpr std::chrono::milliseconds kMaxAge = 24h * 7;

    platform::ManualTime time;
    QTemporaryDir folder;
    std::unique_ptr<platform::ImageCache> cache = start();

    std::unique_ptr<platform::ImageCache> start()
    {
        return std::make_unique<platform::ImageCache>(folder.path(), kMaxBytes, kMaxAge);
    }
    // Each write a minute after the one before.
    void store(const QString& key, int bytes)
    {
        ASSERT_TRUE(cache->storeDataToDisk(QByteArray(bytes, 'p'), key));
        time.advance(1min);
    }
    QStringList kept() const
    {
        QStringList keys;
        for (const char* key : {"a", "b", "c", "d", "e"}) {
            if (cache->diskImageExists(QString::fromLatin1(key)))
                keys << QString::fromLatin1(key);
        }
        return keys;
    }
    qint64 bytesOnDisk() const
    {
        qint64 bytes = 0;
        for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden))
            bytes += file.size();
        return bytes;
    }
};

} // namespace

TEST_F(DiskBounds, PastItsBytesTheOldestPicturesGoFirst)
{
    store("a", 400);
    store("b", 400);
    EXPECT_EQ(kept(), QStringList({"a", "b"}));
    store("c", 400);
    EXPECT_EQ(kept(), QStringList({"b", "c"}));
    // Read or not, the older one goes.
    EXPECT_FALSE(cache->dataFromDiskCache("b").isEmpty());
    store("d", 300);
    EXPECT_EQ(kept(), QStringList({"c", "d"}));
    EXPECT_LE(bytesOnDisk(), kMaxBytes);
}

TEST_F(DiskBounds, PicturesPastTheirAgeGoOnAWriteAndWhenTheCacheStarts)
{
    store("a", 10);
    time.advance(kMaxAge - 1min);
    store("b", 10);
    EXPECT_EQ(kept(), QStringList({"a", "b"})) << "a is just a week old";
    time.advance(1min);
    store("c", 10);
    EXPECT_EQ(kept(), QStringList({"b", "c"}));

    time.advance(kMaxAge);
    cache = start();
    EXPECT_EQ(kept(), QStringList());
    EXPECT_EQ(bytesOnDisk(), 0);
}

// The disk is cleared at a memory warning (as the application delegate
// does); the cache goes on within its bounds afterwards.
TEST_F(DiskBounds, ClearedItStoresAgainWithinItsBounds)
{
    store("a", 400);
    store("b", 400);
    cache->clearMemory();
    cache->clearDisk();
    EXPECT_EQ(kept(), QStringList());
    store("c", 400);
    store("d", 400);
    store("e", 400);
    EXPECT_EQ(kept(), QStringList({"d", "e"}));
}

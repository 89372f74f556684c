// The image cache's disk level is bounded in what its pictures take on disk
// and in their age, the oldest pictures going first. It counts its files
// and trims them in the background (here run when the test says), down to
// a margin below its bytes, and never lists its folder for a write.
#include "platform/ImageCache.h"
#include "platform/ManualTime.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// A page of the common file systems: a picture of this size takes as much
// on disk as it holds.
constexpr qint64 kBlock = 4096;

// The disk's background work, run when the test says.
class HeldWork {
public:
    platform::ImageDiskStore::Background background()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        };
    }
    int pending() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_tasks.size());
    }
    // Whether there was a task to run.
    bool runOne()
    {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        return true;
    }
    // The tasks and those they add, until none is left.
    void runAll()
    {
        while (runOne()) {
        }
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

QString key(int n)
{
    return QStringLiteral("https://img.example.com/avatar/%1.jpg").arg(n);
}

struct DiskBounds : ::testing::Test {
    static constexpr qint64 kMaxBytes = 10 * kBlock;
    static constexpr std::chrono::milliseconds kMaxAge = 24h * 7;

    platform::ManualTime time;
    QTemporaryDir folder;
    HeldWork work;
    std::unique_ptr<platform::ImageCache> cache = start();

    // A cache over the folder, its files counted (and trimmed).
    std::unique_ptr<platform::ImageCache> start(qint64 maxBytes = kMaxBytes)
    {
        auto made = std::make_unique<platform::ImageCache>(folder.path(), maxBytes, kMaxAge, work.background());
        work.runAll();
        return made;
    }
    // Each write a minute after the one before, the trim it asks for done.
    void store(const QString& key, qint64 bytes)
    {
        ASSERT_TRUE(cache->storeDataToDisk(QByteArray(bytes, 'p'), key));
        work.runAll();
        time.advance(1min);
    }
    // What an earlier run of the cache left: pictures of a block, written a
    // minute apart, the last a minute ago.
    void leave(int pictures)
    {
        for (int n = 0; n < pictures; ++n) {
            QFile file(QDir(folder.path()).filePath(platform::ImageCache::cacheFileName(key(n))));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(kBlock, 'p'));
            file.flush();
            file.setFileTime(QDateTime::fromMSecsSinceEpoch(time.nowMs() - (pictures - n) * 60000),
                             QFileDevice::FileModificationTime);
        }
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
    // The pictures numbered from..to - 1 that are on disk.
    static int keptOf(const platform::ImageCache& cache, int from, int to)
    {
        int kept = 0;
        for (int n = from; n < to; ++n)
            kept += cache.diskImageExists(key(n)) ? 1 : 0;
        return kept;
    }
    int files() const { return int(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size()); }
    // What the folder's files take on disk, in the file system's blocks.
    qint64 bytesOnDisk() const
    {
        qint64 bytes = 0;
        for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            struct stat facts {};
            if (::stat(QFile::encodeName(file.filePath()).constData(), &facts) == 0)
                bytes += qint64(facts.st_blocks) * 512;
        }
        return bytes;
    }
};

} // namespace

TEST_F(DiskBounds, PastItsBytesTheOldestPicturesGoFirst)
{
    store("a", 4 * kBlock);
    store("b", 4 * kBlock);
    EXPECT_EQ(kept(), QStringList({"a", "b"}));
    store("c", 4 * kBlock);
    EXPECT_EQ(kept(), QStringList({"b", "c"}));
    // Read or not, the older one goes.
    EXPECT_FALSE(cache->dataFromDiskCache("b").isEmpty());
    store("d", 3 * kBlock);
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
    store("a", 4 * kBlock);
    store("b", 4 * kBlock);
    cache->clearMemory();
    cache->clearDisk();
    EXPECT_EQ(kept(), QStringList());
    store("c", 4 * kBlock);
    store("d", 4 * kBlock);
    store("e", 4 * kBlock);
    EXPECT_EQ(kept(), QStringList({"d", "e"}));
}

TEST_F(DiskBounds, APictureWrittenAgainIsCountedOnce)
{
    store("a", 4 * kBlock);
    store("a", 4 * kBlock);
    store("a", 4 * kBlock);
    store("b", 4 * kBlock);
    EXPECT_EQ(kept(), QStringList({"a", "b"}));
    EXPECT_EQ(cache->diskUse().bytes, 8 * kBlock);
}

// A cache full of avatars: the write that passes its bytes only asks for a
// trim, which takes the disk down to 7/8 of them, so the writes after it
// fit without another (each of which listed the whole folder before).
TEST_F(DiskBounds, AtItsBoundATrimLeavesRoomForTheWritesAfterIt)
{
    cache = start(64 * kBlock);
    for (int n = 0; n < 64; ++n)
        store(key(n), kBlock);
    ASSERT_EQ(keptOf(*cache, 0, 64), 64);

    ASSERT_TRUE(cache->storeDataToDisk(QByteArray(kBlock, 'p'), key(64)));
    EXPECT_EQ(keptOf(*cache, 0, 65), 65) << "the write itself trims nothing";
    EXPECT_EQ(work.pending(), 1) << "it asks for a trim";
    work.runAll();
    time.advance(1min);
    EXPECT_EQ(keptOf(*cache, 0, 9), 0) << "the oldest go";
    EXPECT_EQ(keptOf(*cache, 9, 65), 56);

    for (int n = 65; n < 73; ++n) {
        ASSERT_TRUE(cache->storeDataToDisk(QByteArray(kBlock, 'p'), key(n)));
        EXPECT_EQ(work.pending(), 0) << "write " << n << " asks for no trim";
        time.advance(1min);
    }
    EXPECT_EQ(keptOf(*cache, 9, 73), 64);
    EXPECT_EQ(cache->diskUse().bytes, 64 * kBlock);
}

namespace {

class DiskBlocks : public DiskBounds, public ::testing::WithParamInterface<int> {};

} // namespace

// Small pictures count the whole blocks they take: 16 blocks hold 16 of
// 100 bytes (which the bytes alone would let be 655), or 8 of a block and a
// byte.
TEST_P(DiskBlocks, TheBoundCountsWhatPicturesTakeOnDisk)
{
    constexpr qint64 kMax = 16 * kBlock;
    const int bytes = GetParam();
    const qint64 blocks = (bytes + kBlock - 1) / kBlock;
    cache = start(kMax);
    for (int n = 0; n < 40; ++n)
        store(key(n), bytes);
    EXPECT_LE(keptOf(*cache, 0, 40), kMax / (blocks * kBlock));
    EXPECT_EQ(keptOf(*cache, 39, 40), 1) << "the newest stays";
    EXPECT_LE(bytesOnDisk(), kMax);
}

INSTANTIATE_TEST_SUITE_P(ImageCache, DiskBlocks, ::testing::Values(100, int(kBlock) + 1));

// An earlier run left more than the bound holds. Made on the main thread,
// the cache lists nothing and answers at once; it counts its files in the
// background, and trims them only then.
TEST_F(DiskBounds, MadeOverAFullFolderItAnswersAtOnceAndCountsInTheBackground)
{
    leave(80);
    auto made = std::make_unique<platform::ImageCache>(folder.path(), 64 * kBlock, kMaxAge, work.background());
    EXPECT_EQ(files(), 80) << "making it removes nothing";
    EXPECT_FALSE(made->diskUse().counted);
    EXPECT_TRUE(made->diskImageExists(key(0)));
    EXPECT_EQ(made->dataFromDiskCache(key(79)).size(), kBlock);
    ASSERT_TRUE(made->storeDataToDisk(QByteArray(kBlock, 'n'), QStringLiteral("new")));
    EXPECT_EQ(files(), 81) << "nothing is trimmed before the count";

    std::thread([&] { work.runAll(); }).join();
    EXPECT_TRUE(made->diskUse().counted);
    EXPECT_EQ(made->diskUse().files, 56);
    EXPECT_EQ(keptOf(*made, 0, 25), 0) << "the oldest go";
    EXPECT_EQ(keptOf(*made, 25, 80), 55);
    EXPECT_TRUE(made->diskImageExists(QStringLiteral("new")));
}

// The same with the cache's own queue, as the shared cache is made.
TEST_F(DiskBounds, ItsOwnQueueCountsAndTrimsAFullFolder)
{
    leave(80);
    platform::ImageCache made(folder.path(), 64 * kBlock, kMaxAge);
    ASSERT_TRUE(bltest::waitUntil([&] { return made.diskUse().counted && made.diskUse().files <= 56; }));
    EXPECT_EQ(files(), 56);
    EXPECT_EQ(keptOf(made, 24, 80), 56);
}

// The close-down never waits behind a trim: a trim goes a few files at a
// time, and stops when the cache goes.
TEST_F(DiskBounds, ATrimUnderWayStopsWhenTheCacheGoes)
{
    leave(200);
    auto made = std::make_unique<platform::ImageCache>(folder.path(), 100 * kBlock, kMaxAge, work.background());
    EXPECT_EQ(files(), 200);
    while (files() == 200 && work.runOne()) {
    }
    EXPECT_GE(files(), 200 - platform::ImageDiskStore::kFilesPerStep);
    ASSERT_EQ(work.pending(), 1) << "the rest of the trim";

    made.reset();
    const int left = files();
    work.runAll();
    EXPECT_EQ(files(), left);
}

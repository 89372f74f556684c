/*
 * Checks the shared head-frame cache: a preload started on a thread pool decodes the anim_head_*
 * frames, and the result must match a direct load of each file at the screen scale in use.
 * HeadFramesFolder points the asset directory at a fresh temporary copy, so each test starts from
 * files the cache has not yet read. HeldPool keeps the worker blocked, so a view can be set up
 * while decoding is still pending. Views are then compared by QImage cache keys to show they share
 * the cache's decoded frames. An empty asset directory must give no frames at all.
 */
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLHeadFramesCache.h"
#include "platform/Assets.h"

#include "support/ScreenGrab.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A folder of its own holding a copy of the head frames, so that the
// process's cache has nothing for it yet whatever ran before.
class HeadFramesFolder {
public:
    HeadFramesFolder()
    {
        const QDir source(platform::Assets::directory());
        // Only regular files matching anim_head_* are copied; if the asset directory has none, the
        // folder stays empty and the cache finds no head frames.
        for (const QString& file : source.entryList({QStringLiteral("anim_head_*")}, QDir::Files))
            QFile::copy(source.filePath(file), QDir(m_dir.path()).filePath(file));
        // The override is made after the copy so the cache reads a complete folder; as the later
        // member it is destroyed before m_dir, so the variable is restored while the folder still
        // exists.
        m_assets = std::make_unique<bltest::ScopedEnv>("BL_ASSETS_DIR", m_dir.path().toUtf8());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<bltest::ScopedEnv> m_assets;
};

// A pool whose one thread is held until release(), so that work started on
// it is certainly not done before then.
class HeldPool {
public:
    HeldPool()
    {
        m_pool.setMaxThreadCount(1);
        // The single thread is taken by a task blocked on the semaphore, so any task started
        // afterwards waits in the queue until release().
        m_pool.start([this] { m_gate.acquire(); });
    }
    ~HeldPool() { release(); }

    QThreadPool* pool() { return &m_pool; }
    void release()
    {
        // The flag lets both the test and the destructor call release() while the gate is opened
        // only once; waitForDone then blocks until the queued preload has also run.
        if (!m_released)
            m_gate.release();
        m_released = true;
        m_pool.waitForDone();
    }

private:
    QSemaphore m_gate;
    bool m_released = false;
    // Declared last, so it is destroyed first, while m_gate still exists; by then the destructor's
    // release() has already drained it.
    QThreadPool m_pool;
};

// Reloads each file by name and compares name, pixel size, device pixel ratio, point size and
// pixels; point size is pixel size over the ratio, e.g. a 90x90 image at ratio 3 gives 30x30.
void expectSameAsDirectLoad(const QList<platform::Image>& frames)
{
    // An ASSERT in a void helper only leaves the helper; the failure is still recorded for the
    // calling test.
    ASSERT_EQ(frames.size(), BLHeadFramesCache::kFrameCount);
    for (int i = 0; i < BLHeadFramesCache::kFrameCount; ++i) {
        const QString name = QStringLiteral("anim_head_%1").arg(i);
        SCOPED_TRACE(name.toStdString());
        const QImage direct = BLImage::imageWithContentsOfResolutionIndependentFile(name);
        ASSERT_FALSE(direct.isNull());
        EXPECT_EQ(frames[i].name(), name);
        EXPECT_EQ(frames[i].image().size(), direct.size());
        EXPECT_EQ(frames[i].image().devicePixelRatio(), direct.devicePixelRatio());
        EXPECT_EQ(frames[i].size(), QSizeF(direct.size()) / direct.devicePixelRatio());
        EXPECT_EQ(frames[i].image(), direct) << "same pixels";
    }
}

// cacheKey identifies the underlying image data, so equal key lists mean two frame lists hold the
// same decoded images.
QList<qint64> cacheKeys(const QList<platform::Image>& frames)
{
    QList<qint64> keys;
    for (const auto& frame : frames)
        keys << frame.image().cacheKey();
    return keys;
}

} // namespace

class HeadFramesAtScale : public ::testing::TestWithParam<QString> {};

TEST_P(HeadFramesAtScale, DecodedOnTheWorkerTheyEqualADirectLoad)
{
    bltest::ScopedScreen screen(GetParam());
    HeadFramesFolder folder;
    QThreadPool pool;
    BLHeadFramesCache::shared().preload(&pool);
    // Waiting on a private pool guarantees the preload task has finished before readiness is
    // checked.
    pool.waitForDone();
    ASSERT_TRUE(BLHeadFramesCache::shared().isReady());
    expectSameAsDirectLoad(BLHeadFramesCache::shared().frames());
}

// One ratio-2 and one ratio-3 screen, so frames decoded at the wrong scale fail the
// devicePixelRatio check.
INSTANTIATE_TEST_SUITE_P(BLHeadFramesCache, HeadFramesAtScale,
                         ::testing::Values(QStringLiteral("375x667@2"), QStringLiteral("414x736@3")));

TEST(BLHeadFramesCache, EveryViewSharesTheDecodedFrames)
{
    HeadFramesFolder folder;
    QThreadPool pool;
    BLHeadFramesCache::shared().preload(&pool);
    pool.waitForDone();

    BLDiscoveryLivingImageView first;
    first.setupLiveAnimatedWithDuration(2.5);
    BLDiscoveryLivingImageView second;
    second.setupLiveAnimatedWithDuration(2.5);
    expectSameAsDirectLoad(first.imageArray());
    // Equal keys show both views and the cache hold one set of decoded frames rather than each
    // view decoding its own.
    EXPECT_EQ(cacheKeys(second.imageArray()), cacheKeys(first.imageArray()));
    EXPECT_EQ(cacheKeys(first.imageArray()), cacheKeys(BLHeadFramesCache::shared().frames()));
    EXPECT_DOUBLE_EQ(second.duration(), 2.5);
    EXPECT_EQ(second.imageView()->animationImages().size(), BLHeadFramesCache::kFrameCount);
}

TEST(BLHeadFramesCache, AViewSetUpBeforeTheWorkerFinishesStillGetsEveryFrame)
{
    HeadFramesFolder folder;
    HeldPool held;
    BLHeadFramesCache::shared().preload(held.pool());
    // The held worker cannot have started the preload yet, so the cache must still report not
    // ready.
    ASSERT_FALSE(BLHeadFramesCache::shared().isReady());

    BLDiscoveryLivingImageView early;
    // Set up while the preload is still queued; the view must get all frames anyway.
    early.setupLiveAnimatedWithDuration(2.5);
    expectSameAsDirectLoad(early.imageArray());

    held.release();
    ASSERT_TRUE(BLHeadFramesCache::shared().isReady());
    BLDiscoveryLivingImageView late;
    late.setupLiveAnimatedWithDuration(2.5);
    expectSameAsDirectLoad(late.imageArray());
    // The frames handed to the early view must be the ones the cache keeps once the worker
    // finishes, not be replaced by a second decode.
    EXPECT_EQ(cacheKeys(late.imageArray()), cacheKeys(early.imageArray())) << "the frames read first are kept";
}

TEST(BLHeadFramesCache, WithoutHeadFilesThereAreNoFramesAndTheViewFallsBack)
{
    QTemporaryDir empty;
    // An empty asset directory, so the preload finds no head files.
    bltest::ScopedEnv assets("BL_ASSETS_DIR", empty.path().toUtf8());
    QThreadPool pool;
    BLHeadFramesCache::shared().preload(&pool);
    pool.waitForDone();
    EXPECT_TRUE(BLHeadFramesCache::shared().frames().isEmpty());
    BLDiscoveryLivingImageView view;
    view.setupLiveAnimatedWithDuration(1.0);
    EXPECT_TRUE(view.imageArray().isEmpty());
}

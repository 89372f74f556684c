// The main thread's stall when the host first speaks: setting up the
// speaking ring, starting it and painting its first frame, with the head
// frames read on the spot and with them decoded beforehand on a pool thread
// (as the room screen does when it opens). Each run uses a folder of its own
// holding a copy of the frames, so that nothing is cached for it yet.
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLHeadFramesCache.h"
#include "platform/Assets.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

QString g_assets;

// A fresh copy of the head frames; BL_ASSETS_DIR points at it while it lives.
class FreshFrames {
public:
    FreshFrames()
    {
        const QDir source(g_assets);
        for (const QString& file : source.entryList({QStringLiteral("anim_head_*")}, QDir::Files))
            QFile::copy(source.filePath(file), QDir(m_dir.path()).filePath(file));
        qputenv("BL_ASSETS_DIR", m_dir.path().toUtf8());
    }
    ~FreshFrames() { qputenv("BL_ASSETS_DIR", g_assets.toUtf8()); }

private:
    QTemporaryDir m_dir;
};

// What the avatar view does when the host starts speaking, plus the first
// paint of the ring.
void startRing(BLDiscoveryLivingImageView& ring)
{
    ring.setupLiveAnimatedWithDuration(2.5);
    ring.show();
    ring.startAnimation();
    ring.imageView()->repaint();
}

void measure(benchmark::State& state, bool preloaded)
{
    double longest = 0;
    int painted = 0;
    for (auto _ : state) {
        FreshFrames frames;
        if (preloaded) {
            BLHeadFramesCache::shared().preload();
            QThreadPool::globalInstance()->waitForDone();
        }
        // Laid out and hidden in a shown window, as the avatar view keeps
        // it until then.
        QWidget window;
        window.resize(375, 667);
        auto& ring = *new BLDiscoveryLivingImageView(&window);
        ring.setGeometry(77, 200, 220, 220);
        window.show();
        QCoreApplication::processEvents();
        ring.hide();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        startRing(ring);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1e3);
        painted += ring.imageArray().value(0).scaleCount() > 0 ? 1 : 0;
        ring.stopAnimation();
    }
    state.counters["max_ms"] = longest;
    // How many runs drew the first frame (scaled to the ring's size).
    state.counters["painted"] = painted;
}

void RingStartReadOnTheSpot(benchmark::State& state)
{
    measure(state, false);
}
BENCHMARK(RingStartReadOnTheSpot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void RingStartDecodedBeforehand(benchmark::State& state)
{
    measure(state, true);
}
BENCHMARK(RingStartDecodedBeforehand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_assets = platform::Assets::directory();
    // The picture plug-ins load on the first read of any process: not part
    // of what is measured.
    BLHeadFramesCache::decodeFrames(BLHeadFramesCache::currentRenderScale());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

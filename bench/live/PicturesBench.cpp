// The host's pictures: the resident memory of the picture pager paged
// through 50 board pictures of 12 megapixels (goal: under 64 MiB more than
// before), the time to load and fit one 4000 x 3000 picture at the size
// it is shown (goal: under 150 ms), and the time to upload a pick of 9 pictures one after another
// to a loopback server. Pictures made to keep a decoder busy, and what
// decoding them costs: a JPEG of 20,000 scans behind a junk byte, a 1 x 1
// PNG whose rows' stream runs on for 5 GB, a progressive JPEG of
// 16384 x 7296. Everything stays on loopback.
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Live/BLLiveShowImagesView.h"
#include "BLUI/Live/BLLiveShowPictureView.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"
#include "bench/support/ResidentMemory.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoder.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "support/CraftedJpeg.h"
#include "support/CraftedPng.h"
#include "support/LoopbackHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

QByteArray jpeg(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // A gradient, so the picture does not compress to nothing.
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Serves one 12-megapixel JPEG under any picture address and answers the
// room's upload with a new address each time.
struct PictureServer {
    bltest::LoopbackHttpServer server;
    QByteArray picture = jpeg(QSize(4000, 3000));
    int uploads = 0;

    PictureServer()
    {
        server.setHandler([this](const bltest::RecordedRequest& request) {
            if (request.path.endsWith(QStringLiteral("/room/uploadBackgroundPics"))) {
                ++uploads;
                return bltest::CannedReply::envelope(
                    200, QStringLiteral("ok"),
                    QStringLiteral(R"({"picUrls": ["%1"]})").arg(url(uploads)).toUtf8());
            }
            bltest::CannedReply reply;
            reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg"));
            reply.body = picture;
            return reply;
        });
        BLHttpSettings::setApiRoot(server.apiRoot());
    }
    QString url(int n) const { return QStringLiteral("http://127.0.0.1:%1/pics/%2.jpg").arg(server.port()).arg(n); }
};

void PagerMemoryOver50Pictures(benchmark::State& state)
{
    PictureServer server;
    platform::Window window;
    window.makeKeyAndVisible();
    for (auto _ : state) {
        platform::ImageCache::shared().clearMemory();
        const long before = blbench::residentKiB();
        long peak = before;
        auto* pager = new BLLiveShowImagesView;
        platform::addSubview(window.contentView(), pager);
        platform::setFrame(pager, platform::mainScreenBounds());
        QJsonArray addresses;
        for (int i = 0; i < 50; ++i)
            addresses.append(server.url(1000 + i));
        pager->updateImagesWithArray(BLSelectPictureViewModel::parseWithSelectImageArray(addresses), 0);
        const double width = platform::mainScreenBounds().width();
        for (int page = 0; page < 50; ++page) {
            pager->collectionView()->setContentOffset(QPointF(page * width, 0));
            auto* cell = pager->collectionView()->cellForItemAtIndexPath({0, page});
            auto* picture = cell ? cell->findChild<BLLiveShowPictureView*>() : nullptr;
            // Loaded pictures are named by their address.
            const QString address = server.url(1000 + page);
            waitFor([&] { return picture && picture->image().name() == address; }, 10000);
            peak = std::max(peak, blbench::residentKiB());
        }
        int loaded = 0;
        for (auto* shown : pager->findChildren<BLLiveShowPictureView*>())
            loaded += shown->image().image().width() >= 4000 ? 1 : 0;
        state.counters["full_size_pages_held"] = loaded;
        state.counters["peak_growth_MiB"] = double(peak - before) / 1024.0;
        state.counters["end_growth_MiB"] = double(blbench::residentKiB() - before) / 1024.0;
        delete pager;
    }
}
BENCHMARK(PagerMemoryOver50Pictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What it costs to show one picture: decoding at the size the view shows
// (as the image loader does, on a worker) and fitting it.
void LoadAndFitA4000By3000Picture(benchmark::State& state)
{
    const QByteArray bytes = jpeg(QSize(4000, 3000));
    platform::Window window;
    window.makeKeyAndVisible();
    auto* picture = new BLLiveShowPictureView;
    platform::addSubview(window.contentView(), picture);
    for (auto _ : state) {
        const QImage image = platform::ImageDecoder::decode(bytes, {picture->decodePixelSize()}).image;
        picture->resetImage(platform::Image(image, QStringLiteral("picture")));
        picture->repaint();
        benchmark::DoNotOptimize(picture->image().size());
    }
    state.counters["decoded_width"] = picture->image().image().width();
}
BENCHMARK(LoadAndFitA4000By3000Picture)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same through the loader from a loopback server, the bytes on disk
// already (memory cache emptied each time): wall time until shown, and
// how long the main thread was busy meanwhile (the rest ran on a worker).
void LoadAndFitThroughTheLoader(benchmark::State& state)
{
    PictureServer server;
    platform::Window window;
    window.makeKeyAndVisible();
    auto* picture = new BLLiveShowPictureView;
    platform::addSubview(window.contentView(), picture);
    const QString address = server.url(1);
    picture->setImageWithUrlString(address);
    waitFor([&] { return picture->image().name() == address; });
    qint64 longestMainThreadStep = 0;
    for (auto _ : state) {
        platform::ImageCache::shared().clearMemory();
        picture->resetImage(platform::Image());
        picture->setImageWithUrlString(address);
        QElapsedTimer step;
        while (picture->image().name() != address) {
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestMainThreadStep = std::max(longestMainThreadStep, step.elapsed());
        }
        picture->repaint();
    }
    state.counters["longest_main_thread_step_ms"] = double(longestMainThreadStep);
}
BENCHMARK(LoadAndFitThroughTheLoader)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Decoding whole, for comparison (what showing a picture cost before).
void DecodeA4000By3000Picture(benchmark::State& state)
{
    const QByteArray bytes = jpeg(QSize(4000, 3000));
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(bytes, "JPEG").size());
}
BENCHMARK(DecodeA4000By3000Picture)->Unit(benchmark::kMillisecond)->Iterations(10);

void UploadAPickOf9(benchmark::State& state)
{
    PictureServer server;
    platform::Window window;
    window.makeKeyAndVisible();
    // The picker hands over photos at most 2048 on their long side.
    QList<QImage> pick;
    for (int i = 0; i < 9; ++i)
        pick << QImage::fromData(jpeg(QSize(2048, 1536)), "JPEG");
    for (auto _ : state) {
        auto* board = new BLSelectPicturesViewController;
        BLRoom room;
        room.setRoomID(1);
        board->setRoom(room);
        bool reported = false;
        board->setEventBlock([&](auto, int event, const auto&) { reported = reported || event == 2; });
        board->uploadImageArray(pick, int(pick.size()));
        waitFor([&] { return reported; }, 60000);
        if (!reported)
            state.SkipWithError("the pick never finished uploading");
        delete board;
    }
    state.counters["uploads"] = server.uploads;
}
BENCHMARK(UploadAPickOf9)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Decodes as the image loader does, for a view of the screen's size, and
// reports whether the picture was refused and the peak of resident memory
// over what it was before.
void decodeHostile(benchmark::State& state, const QByteArray& bytes)
{
    const long before = blbench::retainedKiB();
    std::atomic<long> peak = before;
    std::atomic<bool> decoding = true;
    std::thread sampler([&] {
        while (decoding) {
            peak = std::max(peak.load(), blbench::residentKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    platform::ImageDecoder::Result result;
    for (auto _ : state)
        result = platform::ImageDecoder::decode(bytes, {QSize(750, 1334)});
    decoding = false;
    sampler.join();
    state.counters["download_KB"] = double(bytes.size()) / 1e3;
    state.counters["refused"] = result.image.isNull() ? 1 : 0;
    state.counters["peak_growth_MiB"] = double(peak - before) / 1024.0;
}

void DecodeAScanBombBehindAJunkByte(benchmark::State& state)
{
    QImage flat(QSize(2048, 2048), QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    decodeHostile(state,
                  bltest::withJunkBeforeFirstScan(bltest::withLastScanRepeated(bltest::jpegOf(flat, true), 20000)));
}
BENCHMARK(DecodeAScanBombBehindAJunkByte)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void DecodeAPngWhoseRowsRunOnFor5GB(benchmark::State& state)
{
    decodeHostile(state, bltest::pngWithDataAfterItsRows(5000LL * 1000 * 1000));
}
BENCHMARK(DecodeAPngWhoseRowsRunOnFor5GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The header of a small progressive JPEG made to say 16384 x 7296: what a
// decoder sets its buffers up from.
void DecodeAProgressiveJpegOf16384By7296(benchmark::State& state)
{
    QByteArray bytes = bltest::jpegOf(QImage::fromData(jpeg(QSize(64, 48))), true);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
    qToBigEndian<quint16>(7296, bytes.data() + frame + 5);
    qToBigEndian<quint16>(16384, bytes.data() + frame + 7);
    decodeHostile(state, bytes);
}
BENCHMARK(DecodeAProgressiveJpegOf16384By7296)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The pictures of a share, from a square camera picture (1080 x 1080) and
// a large one (4000 x 3000).
//
// A page's share (the room pages') takes the host's avatar as its
// thumbnail: the image loader decodes it on its own threads at the size
// the thumbnail is made from (AvatarDecode), then the main thread turns
// that decode into the 120-point square JPEG of quality 0.65 that WeChat
// and QQ get (Thumbnail120). ShareThumbnail is the whole way from a tap to
// the thumbnail's picture for an avatar on disk: read, decoded at that
// size and answered on the main thread; its real time is the wait, its CPU
// time what the main thread spent of it.
//
// The other messages' conversions, from the whole picture they carry: the
// Weibo picture (JPEG of quality 0.75) and the 240-point thumbnail of a
// picture message.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLCore/BLImageUtil.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoder.h"

namespace {

QImage photo(int width, int height)
{
    // A gradient with detail, so JPEG has something to encode.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int x = 0; x < width; x += 37)
        painter.drawLine(x, 0, width - x, height);
    return image;
}

const QImage& picture(int64_t which)
{
    static const QImage square = photo(1080, 1080);
    static const QImage large = photo(4000, 3000);
    return which == 0 ? square : large;
}

// The picture as a camera's JPEG, as an avatar is served.
const QByteArray& pictureBytes(int64_t which)
{
    const auto encode = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return bytes;
    };
    static const QByteArray square = encode(picture(0));
    static const QByteArray large = encode(picture(1));
    return which == 0 ? square : large;
}

QImage avatarDecode(int64_t which)
{
    return platform::ImageDecoder::decode(pictureBytes(which), BLSocialMediaMessage::thumbnailDecodeSize()).image;
}

void AvatarDecode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(avatarDecode(state.range(0)));
}
BENCHMARK(AvatarDecode)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

void Thumbnail120(benchmark::State& state)
{
    BLSocialPageMessage message;
    message.thumbImage = avatarDecode(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.thumbnailImageData(BLSocialMediaMessage::kThumbnailSide));
}
BENCHMARK(Thumbnail120)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

// Never downloaded: the avatar is on disk before the first load, and the
// memory is emptied before each one.
void ShareThumbnail(benchmark::State& state)
{
    const QString url = QStringLiteral("http://127.0.0.1:9/avatar-%1.jpg").arg(state.range(0));
    platform::ImageCache& cache = platform::ImageCache::shared();
    cache.storeDataToDisk(pictureBytes(state.range(0)), url);
    QObject page;
    for (auto _ : state) {
        state.PauseTiming();
        cache.clearMemory();
        state.ResumeTiming();
        QImage thumbnail;
        bool answered = false;
        BLImageUtil::loadImageWithURLString(url, BLSocialMediaMessage::thumbnailDecodeSize(), &page,
                                            [&](const QImage& image, const QByteArray&, bool) {
                                                thumbnail = image;
                                                answered = true;
                                            });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (thumbnail.isNull())
            state.SkipWithError("the avatar did not load");
        benchmark::DoNotOptimize(thumbnail);
    }
}
BENCHMARK(ShareThumbnail)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond)->UseRealTime();

void WeiboPicture(benchmark::State& state)
{
    BLSocialPageMessage message;
    message.thumbImage = picture(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.weiboMessage());
}
BENCHMARK(WeiboPicture)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

void Thumbnail240(benchmark::State& state)
{
    BLSocialImageMessage message;
    message.thumbImage = picture(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.thumbnailImageData(BLSocialImageMessage::kImageThumbnailSide));
}
BENCHMARK(Thumbnail240)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The image cache's disk level lives in the profile: a folder of the
    // run's own.
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The picture conversions of a share, from a square camera picture
// (1080 x 1080) and a large one (4000 x 3000): the Weibo picture (whole, as
// JPEG of quality 0.75) and the square thumbnails of WeChat and QQ (120 and
// 240 points at the picture's scale, JPEG of quality 0.65). They run on the
// main thread when a share button is tapped.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"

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

void WeiboPicture(benchmark::State& state)
{
    BLSocialPageMessage message;
    message.thumbImage = picture(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.weiboMessage());
}
BENCHMARK(WeiboPicture)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

void Thumbnail120(benchmark::State& state)
{
    BLSocialPageMessage message;
    message.thumbImage = picture(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.thumbnailImageData(BLSocialMediaMessage::kThumbnailSide));
}
BENCHMARK(Thumbnail120)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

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
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

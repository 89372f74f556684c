// What image views cost in memory when an answer points all of them at one
// large picture: the resident memory of this process before and after
// eight image views (no decode size, as the screens ask) show a 4096 x 4096
// PNG, and then a 4899 x 4899 PNG of 91 KB, each served from a loopback
// server. Prints KiB and the change; no goal is asserted.
//
//   image_memory_bench
//
// Peak is the most the process held so far (making the PNGs included).
#include "bench/support/ResidentMemory.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"

#include "support/LoopbackHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kViews = 8;

// The most this process has held resident so far (VmHWM), KiB.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

QByteArray png(int side)
{
    // Grey, a byte a pixel: making it costs the bench little memory.
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shows the address in kViews image views until all are answered (or 20 s
// pass); the views stay, as on a screen.
void show(std::vector<std::unique_ptr<platform::ImageView>>& views, const QString& address)
{
    int answered = 0;
    for (int i = 0; i < kViews; ++i) {
        views.push_back(std::make_unique<platform::ImageView>());
        platform::setImageWithURL(views.back().get(), address, platform::Image(),
                                  [&answered](const QImage&, bool) { ++answered; });
    }
    QElapsedTimer clock;
    clock.start();
    while (answered < kViews && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A profile of its own: nothing cached by an earlier run.
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication app(argc, argv);
    const QByteArray large = png(4096);
    const QByteArray larger = png(4899);
    bltest::LoopbackHttpServer server;
    server.setHandler([&](const bltest::RecordedRequest& request) {
        bltest::CannedReply reply;
        reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
        reply.body = request.path.contains(QStringLiteral("4899")) ? larger : large;
        return reply;
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    std::vector<std::unique_ptr<platform::ImageView>> views;

    const long before = blbench::retainedKiB();
    std::printf("resident before: %ld KiB\n", before);
    for (const auto& [name, bytes] : {std::pair{"4096x4096.png", &large}, std::pair{"4899x4899.png", &larger}}) {
        show(views, base + QString::fromLatin1(name));
        const long kept = blbench::retainedKiB();
        std::printf("%d views of %s (%lld KB): peak %ld KiB (+%ld), retained %ld KiB (+%ld); shown %dx%d\n", kViews,
                    name, qint64(bytes->size() / 1000), peakKiB(), peakKiB() - before, kept, kept - before,
                    views.back()->image().image().width(), views.back()->image().image().height());
    }
    return 0;
}

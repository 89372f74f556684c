// The publish page: main-thread time from the publish tap until the create
// request has left (the page checks the fields, builds the room, encodes
// the cover and hands the request to the network layer; the exchange
// itself runs on Qt's network thread), with a picked 4000 x 3000 photo as
// the cover (the picker's editing makes it a 3000 x 3000 square) and
// without one. The API root is a closed loopback port: the request is
// refused at once, which is all the measurement needs.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "platform/Profile.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTcpServer>
#include <benchmark/benchmark.h>

namespace {

// A loopback port where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void waitUntilAnswered(const BLPublishLiveViewController* page)
{
    QElapsedTimer waited;
    waited.start();
    while (page->isPublishing() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void PublishTapToRequestSent(benchmark::State& state)
{
    const bool withCover = state.range(0) != 0;
    platform::Window window;
    auto* page = new BLPublishLiveViewController;
    window.setRootViewController(new BLNavigationController(page));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    if (withCover) {
        // Noise, so that the encoder works as hard as on a real photo.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator noise(42);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = 0xFF000000u | (noise.generate() & 0x3F3F3Fu) | quint32((x * 255 / 4000) << 16);
        }
        page->didPickCover(platform::ImagePickerController::editedImageFrom(photo));
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        page->clickPublishButton();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        waitUntilAnswered(page);
    }
    state.counters["coverSide"] = page->coverImage().width();
}
BENCHMARK(PublishTapToRequestSent)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profile;
    platform::Profile::setDirectory(profile.path());
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:%1/api/").arg(closedPort()));
    BLUser host;
    host.setUid(9);
    host.setAnchor(true);
    BLUserInfo::saveUser(host);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

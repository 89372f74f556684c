// Gifts in the live room:
// - GiftPanelUpdate: the gift panel taking a list of 100 gifts (pages and
//   places rebuilt, the grid reloaded and laid out with its visible cells
//   filled), main-thread time per list;
// - GiftStripReceiving: a listener's room screen receiving 50 gift
//   messages a second for 10 s of real time (check, strip, diamond label,
//   list line), shown in a window, with the room's blurred background
//   (arg 1) and without it (arg 0); the figure is the main thread's CPU
//   time over that time ("cpuShare", goal under 0.1);
// - GiftStripQueueMemory: the heap that the strip's queue holds per
//   waiting gift (the queue has no limit; the drops are stopped so that
//   every gift stays queued).
#include "BLBusiness/Models/BLGoods.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "realtime/BLRoomMessage.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Live/BLSendGiftView.h"
#include "bench/support/ProcessCpu.h"
#include "platform/Profile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

BLGoods gift(int i)
{
    BLUser sender;
    sender.setUid(1000 + i);
    sender.setName(QStringLiteral("听众%1").arg(i));
    BLGoods made;
    made.setID(i + 1);
    made.setName(QStringLiteral("礼物%1").arg(i));
    made.setPrice(10);
    made.setSender(sender);
    return made;
}

// Bytes allocated now, small blocks and mapped large ones.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

QList<BLGoods> gifts(int count)
{
    QList<BLGoods> list;
    for (int i = 0; i < count; ++i)
        list << gift(i);
    return list;
}

void GiftPanelUpdate(benchmark::State& state)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto* panel = new BLSendGiftView;
    platform::addSubview(window.contentView(), panel);
    panel->showWithBlock();
    QCoreApplication::processEvents();
    const QList<BLGoods> list = gifts(int(state.range(0)));
    for (auto _ : state) {
        panel->updateGiftsWithArray(list);
        platform::layoutIfNeeded(&window);
    }
    state.counters["pages"] = panel->section();
}
BENCHMARK(GiftPanelUpdate)->Arg(100)->Unit(benchmark::kMillisecond);

// A listener's room screen (not signed in to the real-time services: the
// messages are handed to its receive path as the messaging service
// delivers them, the sender check included).
void GiftStripReceiving(benchmark::State& state)
{
    constexpr int kPerSecond = 50;
    constexpr int kSeconds = 10;
    platform::Window window;
    BLRoom room;
    room.setAnthorUID(7);
    room.setRoomState(BLRoom::Living);
    auto* screen = new BLLiveViewController(room, std::nullopt);
    window.setRootViewController(new BLNavigationController(screen));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    // Arg 0: without the room's blurred background, to tell the gift work
    // from the redrawing of the blur behind what changes.
    const bool blurred = state.range(0) != 0;
    if (!blurred)
        for (auto* blur : window.findChildren<BLBlurView*>())
            blur->hide();
    BLLiveRoomFlowDelegate* receiver = screen;
    const QByteArray data = BLRoomMessage::build(
        BLRoomMessageTypeGift, {QStringLiteral("8"), QStringLiteral("听众"), QString()},
        QJsonObject{{"name", "咖啡"}, {"pic", ""}, {"price", 10}});
    BMIMMessage message;
    message.type = BMIMMessage::Custom;
    message.from = QStringLiteral("8");
    message.customData = data;
    for (auto _ : state) {
        int sent = 0;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            receiver->receivedRoomMessage(message, BLRoomMessage::check(message, QStringLiteral("7")));
            ++sent;
        });
        // The loop sleeps between events, as the application's does.
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        const double cpuBefore = blbench::threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        feed.start(1000 / kPerSecond);
        loop.exec();
        feed.stop();
        const double cpu = blbench::threadCpuSeconds() - cpuBefore;
        state.SetIterationTime(cpu);
        state.counters["cpuShare"] = cpu / (double(wall.elapsed()) / 1000);
        state.counters["gifts"] = sent;
        state.counters["queued"] = double(screen->receiveGiftView()->giftArray().size());
        state.counters["diamonds"] = double(screen->diamondNumber());
    }
}
BENCHMARK(GiftStripReceiving)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void GiftStripQueueMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    platform::Window window;
    window.makeKeyAndVisible();
    for (auto _ : state) {
        auto* strip = new BLReceiveGiftView;
        platform::addSubview(window.contentView(), strip);
        strip->close();
        malloc_trim(0);
        const size_t before = heapInUse();
        // Each gift made anew, so its texts count too.
        for (int i = 0; i < count; ++i)
            strip->receiveGift(gift(i));
        const size_t after = heapInUse();
        state.counters["bytesPerGift"] = double(after - before) / count;
        delete strip;
    }
}
BENCHMARK(GiftStripQueueMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profile;
    platform::Profile::setDirectory(profile.path());
    // The room asks for its gifts and follow state: refused on loopback,
    // never sent anywhere else.
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:1/api/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

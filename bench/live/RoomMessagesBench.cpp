// Room messages on the receiving side: one message from its bytes to the
// comment list's line (the sender's check, the decoding, the line text and
// the row's measured height), goal under 20 µs; and one tick of the state
// timer that reloads a full comment list of 301 lines, goal under 5 ms.
#include "BLBusiness/Models/BLRoom.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/Window.h"
#include "realtime/BLRoomMessage.h"

#include <QApplication>
#include <QPointer>
#include <benchmark/benchmark.h>

namespace {

void BM_RoomMessageToListLine(benchmark::State& state)
{
    BMIMMessage received;
    received.type = BMIMMessage::Custom;
    received.from = QStringLiteral("12345");
    received.customData = BLRoomMessage::build(
        BLRoomMessageTypeComment, {QStringLiteral("12345"), QStringLiteral("小明"), QStringLiteral("http://127.0.0.1/a.png")},
        QJsonValue(QStringLiteral("今天的节目真好听，主播加油！")));
    for (auto _ : state) {
        BLRoomMessage::Verdict verdict = BLRoomMessage::check(received, QStringLiteral("7"));
        verdict.message.contentText = verdict.object.value(QLatin1String(BLMessage::kKeyContent)).toString();
        benchmark::DoNotOptimize(BLLiveCommentCell::lineText(verdict.message));
        benchmark::DoNotOptimize(BLLiveCommentCell::heightForCellWithMessage(verdict.message, 313));
    }
}
BENCHMARK(BM_RoomMessageToListLine)->Unit(benchmark::kMicrosecond);

// A listener's room screen, not signed in to the real-time services: the
// comments are handed to its receive path as the messaging service
// delivers them, the sender check included.
class CommentFeed {
public:
    explicit CommentFeed(BLLiveViewController* screen) : m_screen(screen) {}
    void receive()
    {
        const QString uid = QString::number(1000 + m_count % 50);
        BMIMMessage message;
        message.type = BMIMMessage::Custom;
        message.from = uid;
        message.customData = BLRoomMessage::build(
            BLRoomMessageTypeComment, {uid, QStringLiteral("听众"), QString()},
            QJsonValue(QStringLiteral("第%1条：今天的节目真好听，主播加油！").arg(m_count)));
        BLLiveRoomFlowDelegate* receiver = m_screen;
        receiver->receivedRoomMessage(message, BLRoomMessage::check(message, QStringLiteral("7")));
        ++m_count;
    }

private:
    BLLiveViewController* m_screen;
    int m_count = 0;
};

BLLiveViewController* openListenerRoom(platform::Window& window)
{
    BLRoom room;
    room.setAnthorUID(7);
    room.setRoomState(BLRoom::Living);
    auto* screen = new BLLiveViewController(room, std::nullopt);
    window.setRootViewController(new BLNavigationController(screen));
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();
    return screen;
}

void BM_TickReloadingFull301LineList(benchmark::State& state)
{
    constexpr int kFullList = 301;
    platform::Window window;
    QPointer<BLLiveViewController> screen;
    std::optional<CommentFeed> feed;
    for (auto _ : state) {
        state.PauseTiming();
        // The 302nd line trims the list to 202: a new screen each time the
        // list is full, filled to one line short of it.
        if (!screen || screen->messageArray().size() >= kFullList) {
            screen = openListenerRoom(window);
            feed.emplace(screen);
            while (screen->messageArray().size() < kFullList - 1)
                feed->receive();
            screen->timeToCheakState();
            platform::layoutIfNeeded(&window);
        }
        feed->receive();
        state.ResumeTiming();
        screen->timeToCheakState();
        platform::layoutIfNeeded(&window);
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = double(screen->messageArray().size());
}
BENCHMARK(BM_TickReloadingFull301LineList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The room asks for its gifts and follow state: refused on loopback,
    // never sent anywhere else.
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:1/api/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Room messages on the receiving side: one message from its bytes to the
// comment list's line (the sender's check, the decoding, the line text and
// the row's measured height), goal under 20 µs; one tick of the state timer
// that reloads a full comment list of 301 lines, goal under 5 ms; and a
// listener's screen receiving 500 likes a second (210, from many members,
// with its hearts and its state timer), goal under 10% of a core.
#include "BLBusiness/Models/BLRoom.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/Window.h"
#include "realtime/BLRoomMessage.h"

#include "bench/support/ProcessCpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <unistd.h>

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
        deliver(BLRoomMessageTypeComment, QJsonValue(QStringLiteral("第%1条：今天的节目真好听，主播加油！").arg(m_count)));
    }
    void receiveLike() { deliver(BLRoomMessageTypeLike, std::nullopt); }
    int count() const { return m_count; }

private:
    void deliver(qint32 type, const std::optional<QJsonValue>& content)
    {
        const QString uid = QString::number(1000 + m_count % 50);
        BMIMMessage message;
        message.type = BMIMMessage::Custom;
        message.from = uid;
        message.customData = BLRoomMessage::build(type, {uid, QStringLiteral("听众"), QString()}, content);
        BLLiveRoomFlowDelegate* receiver = m_screen;
        receiver->receivedRoomMessage(message, BLRoomMessage::check(message, QStringLiteral("7")));
        ++m_count;
    }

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

// 500 likes a second reach a listener's screen through its receive path
// for a few seconds, paced by a 2 ms timer, while the 0.5 s state timer
// ticks; the process's CPU time over the wall time is the share of one
// core (the likes' counting, the label, one heart per 80 ms and its
// animation, the ticks).
void BM_ListenerReceiving500LikesASecond(benchmark::State& state)
{
    constexpr int kLikesPerSecond = 500;
    constexpr int kSeconds = 4;
    platform::Window window;
    BLLiveViewController* screen = openListenerRoom(window);
    CommentFeed feed(screen);
    for (auto _ : state) {
        QTimer likes;
        likes.setTimerType(Qt::PreciseTimer);
        QElapsedTimer wall;
        QObject::connect(&likes, &QTimer::timeout, [&] {
            // Catch up on late timer events, so the pace holds on average.
            const qint64 due = wall.elapsed() * kLikesPerSecond / 1000;
            while (feed.count() < due)
                feed.receiveLike();
        });
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [screen] { screen->timeToCheakState(); });
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        const double cpu0 = blbench::processCpuSeconds(getpid());
        wall.start();
        likes.start(1000 / kLikesPerSecond);
        ticks.start(int(BLLiveViewController::kStateTimerSeconds * 1000));
        loop.exec();
        const double seconds = double(wall.elapsed()) / 1000;
        const double cpu = blbench::processCpuSeconds(getpid()) - cpu0;
        state.SetIterationTime(seconds);
        state.counters["core_percent"] = 100 * cpu / seconds;
        state.counters["likes_per_s"] = feed.count() / seconds;
        state.counters["like_label"] = double(screen->likeNumber());
    }
}
BENCHMARK(BM_ListenerReceiving500LikesASecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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

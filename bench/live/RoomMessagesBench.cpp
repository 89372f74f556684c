// Room messages on the receiving side: one message from its bytes to the
// comment list's line (the sender's check, the decoding, the line text and
// the row's measured height), goal under 20 µs; one tick of the state timer
// that reloads a full comment list of 301 lines, goal under 5 ms; one frame
// of the like area's hearts; and a listener's screen receiving 500 likes a
// second (210, from many members, with its hearts and its state timer),
// goal under 10% of a core, given with the share of the benchmark's own
// pacing and message checking alone and the screen's repaints a second.
#include "BLBusiness/Models/BLRoom.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "realtime/BLRoomMessage.h"

#include "bench/support/ProcessCpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <functional>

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
// delivers them, the sender check included. Without a screen the messages
// are checked only. The likes of the 50 members are made once: making
// them is the senders' work, not the listener's.
class CommentFeed {
public:
    explicit CommentFeed(BLLiveViewController* screen) : m_screen(screen)
    {
        for (int member = 0; member < kMembers; ++member)
            m_likes << made(member, BLRoomMessageTypeLike, std::nullopt);
    }
    void receive()
    {
        deliver(made(m_count % kMembers, BLRoomMessageTypeComment,
                     QJsonValue(QStringLiteral("第%1条：今天的节目真好听，主播加油！").arg(m_count))));
    }
    void receiveLike() { deliver(m_likes.at(m_count % kMembers)); }
    int count() const { return m_count; }

private:
    static constexpr int kMembers = 50;

    static BMIMMessage made(int member, qint32 type, const std::optional<QJsonValue>& content)
    {
        const QString uid = QString::number(1000 + member);
        BMIMMessage message;
        message.type = BMIMMessage::Custom;
        message.from = uid;
        message.customData = BLRoomMessage::build(type, {uid, QStringLiteral("听众"), QString()}, content);
        return message;
    }

    void deliver(const BMIMMessage& message)
    {
        BLRoomMessage::Verdict verdict = BLRoomMessage::check(message, QStringLiteral("7"));
        if (BLLiveRoomFlowDelegate* receiver = m_screen)
            receiver->receivedRoomMessage(message, verdict);
        benchmark::DoNotOptimize(verdict);
        ++m_count;
    }

    BLLiveViewController* m_screen;
    QList<BMIMMessage> m_likes;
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
        if (!screen || screen->comments().messageArray().size() >= kFullList) {
            screen = openListenerRoom(window);
            feed.emplace(screen);
            while (screen->comments().messageArray().size() < kFullList - 1)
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
    state.counters["lines"] = double(screen->comments().messageArray().size());
}
BENCHMARK(BM_TickReloadingFull301LineList)->Unit(benchmark::kMillisecond);

// One frame of the like area's own paint with 25 hearts in the air (one
// released per 80 ms for the 2 s of a flight), on a plain view: the hearts'
// part of a frame, without what the room paints under them.
void BM_LikeAreaFrameWith25Hearts(benchmark::State& state)
{
    constexpr int kHeartsInAir = 25;
    platform::Window window;
    auto* likes = new BLClikLikeView(false);
    likes->setWidth(120);
    likes->setHeight(200);
    platform::addSubview(&window, likes);
    platform::setFrame(likes, QRectF(0, 0, 120, 200));
    window.makeKeyAndVisible();
    QElapsedTimer released;
    released.start();
    for (auto _ : state) {
        state.PauseTiming();
        if (likes->heartArray().size() < kHeartsInAir && released.elapsed() >= 2000 / kHeartsInAir) {
            likes->createALikeView();
            released.start();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        likes->repaint();
    }
    state.counters["hearts"] = double(likes->heartArray().size());
}
BENCHMARK(BM_LikeAreaFrameWith25Hearts)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Counts the repaints of a window (one per event-loop turn that has
// something to paint).
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* window) { window->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// Lets the screen come to rest (the toasts of its refused requests gone,
// nothing left to animate): a whole second without a repaint.
void waitForRest(QWidget* window)
{
    QElapsedTimer waited;
    waited.start();
    int seen = -1;
    QElapsedTimer quiet;
    RepaintCounter repaints(window);
    while (waited.elapsed() < 15'000) {
        if (repaints.count() != seen) {
            seen = repaints.count();
            quiet.start();
        } else if (quiet.elapsed() >= 1000) {
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

struct PacedRun {
    double seconds = 0;
    double corePercent = 0;
};

// 500 likes a second for a few seconds, paced by a 2 ms timer that catches
// up on late timer events so that the pace holds on average, while `tick`
// runs at the state timer's period: the process's CPU time over the wall
// time is the share of one core.
PacedRun receiveLikesAtPace(CommentFeed& feed, const std::function<void()>& tick)
{
    constexpr int kLikesPerSecond = 500;
    constexpr int kSeconds = 4;
    const int first = feed.count();
    QTimer likes;
    likes.setTimerType(Qt::PreciseTimer);
    QElapsedTimer wall;
    QObject::connect(&likes, &QTimer::timeout, [&] {
        const qint64 due = first + wall.elapsed() * kLikesPerSecond / 1000;
        while (feed.count() < due)
            feed.receiveLike();
    });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, tick);
    QEventLoop loop;
    QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
    const double cpu0 = blbench::processCpuSeconds(getpid());
    wall.start();
    likes.start(1000 / kLikesPerSecond);
    ticks.start(int(BLLiveViewController::kStateTimerSeconds * 1000));
    loop.exec();
    PacedRun run;
    run.seconds = double(wall.elapsed()) / 1000;
    run.corePercent = 100 * (blbench::processCpuSeconds(getpid()) - cpu0) / run.seconds;
    return run;
}

// The likes reach a listener's screen through its receive path (their
// counting, the label, one heart per 80 ms and the hearts' frames, the
// state timer's ticks): core_percent. The same pace with the messages
// checked but given to no screen: feed_percent, the benchmark's own share
// within it with the check of the messages.
void BM_ListenerReceiving500LikesASecond(benchmark::State& state)
{
    platform::Window window;
    BLLiveViewController* screen = openListenerRoom(window);
    waitForRest(&window);
    CommentFeed feed(screen);
    CommentFeed nowhere(nullptr);
    for (auto _ : state) {
        // The feed alone first, while the screen is at rest.
        state.counters["feed_percent"] = receiveLikesAtPace(nowhere, [] {}).corePercent;
        RepaintCounter repaints(&window);
        const PacedRun run = receiveLikesAtPace(feed, [screen] { screen->timeToCheakState(); });
        state.SetIterationTime(run.seconds);
        state.counters["core_percent"] = run.corePercent;
        state.counters["likes_per_s"] = feed.count() / run.seconds;
        state.counters["like_label"] = double(screen->likeNumber());
        state.counters["repaints_per_s"] = repaints.count() / run.seconds;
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

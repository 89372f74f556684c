// The live room screen: the time to build and lay out a listener's screen,
// a listener's time from opening the screen to being in the room (sign-in,
// audio room, chat group) over the in-process messaging and audio
// services, and the resident memory that 50 open-and-close cycles leave
// behind.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "bench/support/ResidentMemory.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Shared in-process messaging service: the host clients made by makeGroup and the listener's
// client from installFakes both join it, so installFakes must run before any makeGroup.
std::shared_ptr<sdk::im::FakeIMService> g_service;

void installFakes()
{
    g_service = std::make_shared<sdk::im::FakeIMService>();
    auto imClient = std::make_shared<sdk::im::FakeIMClient>(g_service);
    BMSDKFactories factories;
    // Every BMSDKClient made afterwards gets this one listener client, and a new fake audio
    // context for each config it asks for.
    factories.imClient = [imClient] { return imClient; };
    factories.avContext = [](const sdk::audio::ContextConfig& config) {
        return std::make_shared<sdk::audio::FakeAVContext>(config);
    };
    BMSDKClient::setDefaultFactories(factories);
    // The signed-in listener is uid 8, while the room's host is uid 7.
    BLUser user;
    user.setUid(8);
    user.setTencentSDKSign(QStringLiteral("sig-8"));
    BLUserInfo::saveUser(user);
}

// The host's chat group, so that a listener finds it.
void makeGroup(qint64 roomId)
{
    auto host = std::make_shared<sdk::im::FakeIMClient>(g_service);
    sdk::im::LoginParam login;
    login.identifier = QStringLiteral("7");
    login.userSig = QStringLiteral("sig-7");
    // Results are ignored in both callbacks; waitIdle below lets the login and the group's
    // creation finish, so the group exists before the listener's screen looks for it.
    host->login(login, [](int) {});
    sdk::im::CreateGroupParam group;
    group.groupType = QStringLiteral("AVChatRoom");
    // The group id is the room id as text, so room 2001 gives group "2001".
    group.groupId = QString::number(roomId);
    host->createGroup(group, [](int) {});
    host->waitIdle();
}

BLRoom liveRoom(qint64 roomId)
{
    BLRoom room;
    room.setRoomID(roomId);
    // For example, room 2001 gets short id 102001.
    room.setShortRoomID(100000 + roomId);
    room.setAnthorUID(7);
    room.setRoomState(BLRoom::Living);
    room.setTitle(QStringLiteral("夜谈"));
    return room;
}

BLUser host()
{
    BLUser user;
    user.setUid(7);
    user.setName(QStringLiteral("主播"));
    return user;
}

void drain()
{
    // Three event-loop passes of at most 5 ms each, then the deferred deletions are sent, so
    // screens popped by close are destroyed before the next step.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Stack {
    platform::Window window;
    BLNavigationController* navigation = new BLNavigationController(new BLViewController);
    Stack()
    {
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        // Showing the window and draining here keeps its first layout out of the first timed
        // iteration.
        drain();
    }
    BLLiveViewController* open(qint64 roomId)
    {
        auto* screen = new BLLiveViewController(liveRoom(roomId), host());
        screen->setIsPush(true);
        navigation->pushViewController(screen, false);
        return screen;
    }
    void close()
    {
        navigation->popToRootViewController(false);
        drain();
    }
};

void RoomScreenBuildAndLayout(benchmark::State& state)
{
    Stack stack;
    qint64 roomId = 1000;
    // Each iteration opens a new room id; only the push and its layout are timed, and closing runs
    // with the timer paused.
    for (auto _ : state) {
        auto* screen = stack.open(++roomId);
        platform::layoutIfNeeded(screen->view());
        state.PauseTiming();
        stack.close();
        state.ResumeTiming();
    }
}
BENCHMARK(RoomScreenBuildAndLayout)->Unit(benchmark::kMillisecond)->Iterations(20);

void ListenerOpenToInRoom(benchmark::State& state)
{
    Stack stack;
    qint64 roomId = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the host's group is untimed, so the time runs from opening the screen to
        // reaching InRoom.
        makeGroup(++roomId);
        state.ResumeTiming();
        auto* screen = stack.open(roomId);
        QElapsedTimer waited;
        waited.start();
        // Polls for at most 5000 ms; on a timeout the iteration is skipped with an error, but the
        // screen is still closed.
        while (screen->flow()->stage() != BLLiveRoomFlow::Stage::InRoom && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        if (screen->flow()->stage() != BLLiveRoomFlow::Stage::InRoom)
            state.SkipWithError("the listener never got into the room");
        stack.close();
        state.ResumeTiming();
    }
}
// Real time, because the wait is spent in the event loop rather than on this thread's CPU.
BENCHMARK(ListenerOpenToInRoom)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Resident memory after 50 cycles, less what it was after a first warm-up
// cycle; reported as a counter (KiB).
void MemoryOver50OpenAndCloseCycles(benchmark::State& state)
{
    Stack stack;
    qint64 roomId = 3000;
    for (auto _ : state) {
        // A warm-up cycle before the baseline, so growth from the first open and close is not
        // counted.
        makeGroup(++roomId);
        stack.open(roomId);
        drain();
        stack.close();
        const long before = blbench::retainedKiB();
        // With room 3001 as the warm-up, these cycles use rooms 3002 to 3051.
        for (int i = 0; i < 50; ++i) {
            makeGroup(++roomId);
            stack.open(roomId);
            drain();
            stack.close();
        }
        state.counters["growth_KiB"] = double(blbench::retainedKiB() - before);
    }
}
BENCHMARK(MemoryOver50OpenAndCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform and a temporary profile directory must be set before QApplication is
    // built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication app(argc, argv);
    // Fakes go in before any benchmark builds a client.
    installFakes();
    // Nothing leaves the machine: the room's requests go to a loopback
    // port where nothing listens and fail at once.
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:9/api/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

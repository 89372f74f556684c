// A host who saves the live's introduction on a slow network, leaves the
// editor at once and starts the live before the save answers: the answer,
// the room as it was before the start, changes the introduction only. The
// host's close still asks to end the live, and the end reaches the service
// and the listener.
#include "TwoClientRoom.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kLateSaveWaitMs = 30000;
// The save's answer is held this long: past the host's count-down, entry
// and start.
constexpr int kSaveHeldMs = 10000;
// Time enough for a held answer to reach the client once let go.
constexpr auto kAnswerArrives = 2s;

class RoomLateSaveTest : public TwoClientRoomTest {
protected:
    qint64 serviceRoomState()
    {
        const auto login = world().api().login(RoomWorld::listenerMobile(1), QString::fromLatin1(RoomWorld::kSmsCode));
        const auto answer = world().api().get(QStringLiteral("/room/queryById"),
                                              {{"roomId", QString::number(room->roomId())}}, login.header("x-auth-token"));
        return answer.object().value(QStringLiteral("status")).toInteger();
    }
};

TEST_F(RoomLateSaveTest, AnIntroductionSavedBeforeTheStartAndAnsweredAfterItLeavesTheLiveToItsHost)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();

    // 简介 → 修改: the save is held back and the host goes back at once.
    ASSERT_NE(roomIntroduction(host), QStringLiteral("<no sheet>")) << room->transcripts();
    host.call(QStringLiteral("tap"), {{"name", "introduceSheetButton"}});
    ASSERT_TRUE(host.waitFor({{"top", "BLModifyIntroductionViewController"}})) << room->transcripts();
    const QString saved = QStringLiteral("开播前保存、开播后才答复的简介");
    host.call(QStringLiteral("type"), {{"name", "textView"}, {"text", saved}});
    ASSERT_EQ(world().api().post(QStringLiteral("/dev/fault"),
                                 {{"path", "/room/update"}, {"delay", QString::number(kSaveHeldMs)}}).code, 200);
    host.call(QStringLiteral("tap"), {{"name", "saveButton"}});
    QElapsedTimer saveHeld;
    saveHeld.start();
    host.call(QStringLiteral("tap"), {{"name", "cancelButton"}});
    ASSERT_TRUE(host.waitFor({{"top", "BLLiveViewController"}})) << room->transcripts();

    // On air while the save is held (its answer is the room as it was
    // before the start); the listener hears the host.
    ASSERT_TRUE(room->startLive()) << room->transcripts();
    ASSERT_TRUE(waitForEntry(listener, inRoom, 40s)) << describe(listener) << room->transcripts();
    ASSERT_EQ(serviceRoomState(), 4) << world().serviceLog();

    // The save's answer comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, kSaveHeldMs - saveHeld.elapsed()))
                                + kAnswerArrives);
    EXPECT_EQ(roomIntroduction(host), saved);
    ASSERT_TRUE(closeRoomIntroduction(host)) << room->transcripts();
    EXPECT_TRUE(host.waitFor({{"text", QJsonObject{{"name", "titleLabel"}, {"equals", "直播中"}}}}))
        << room->transcripts();

    // The close asks to end the live, and the end reaches everybody.
    host.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(host.waitFor({{"visible", "alertButton1"}})) << "the end question\n" << room->transcripts();
    host.call(QStringLiteral("tap"), {{"name", "alertButton1"}});
    ASSERT_TRUE(host.waitFor({{"top", "BLFinishLiveViewController"}}, kLateSaveWaitMs)) << room->transcripts();
    EXPECT_TRUE(listener.waitFor({{"top", "BLFinishLiveViewController"}}, kLateSaveWaitMs)) << room->transcripts();
    EXPECT_EQ(serviceRoomState(), 10) << world().serviceLog();
}

} // namespace

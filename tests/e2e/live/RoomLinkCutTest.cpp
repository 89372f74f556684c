// A listener whose network goes for a few seconds while its host starts: it
// waits in the chat group of a scheduled live, a proxy between its
// real-time links and the service drops them for 8 seconds, and the host
// goes on air meanwhile, so the start (105) goes out while the listener is
// away. Once the links are back the listener hears the host's tone and
// sees the live on air, without leaving the room. A headless listener that
// stayed in the group witnesses the start.
#include "LinkCutRoomTest.h"

#include "e2e/support/ToneCheck.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr int kLinkCutWaitMs = 30000;
// As long as the network of a phone changing networks stays away.
constexpr auto kLinksAway = 8s;

class RoomLinkCutTest : public LinkCutRoomTest {
protected:
    Member cutMember() const override { return Member::Listener; }
    static QJsonObject titled(const QString& title)
    {
        return {{"text", QJsonObject{{"name", "titleLabel"}, {"equals", title}}}};
    }
    double heardSeconds() { return analyseWav(room->listenerWav()).soundSeconds; }
};

TEST_F(RoomLinkCutTest, AListenerWhoseLinksWentWhileItsHostStartedHearsTheLiveOnceTheyAreBack)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_TRUE(listener.waitFor(titled(QStringLiteral("直播未开始")), kLinkCutWaitMs)) << describe(listener);
    ASSERT_GE(m_proxy->relayedCount(), 1) << "the listener's links pass the proxy";

    QTemporaryDir audioDir;
    const QString witnessWav = audioDir.filePath(QStringLiteral("witness.wav"));
    std::unique_ptr<PeerProcess> witness = world().launch(
        QStringLiteral("witness"),
        world().peerArguments(QStringLiteral("listen"), room->roomId(), RoomWorld::listenerMobile(1))
            + QStringList{QStringLiteral("--record"), witnessWav});
    ASSERT_TRUE(witness && witness->waitForKind(QStringLiteral("chat-entered"))) << (witness ? witness->transcript() : "");

    // The network goes: every link drops and the client's tries are refused.
    QElapsedTimer away;
    away.start();
    m_proxy->cut();
    ASSERT_TRUE(waitForEntry(listener, [](const QJsonObject& e) { return e.value("linkDown").toBool(); }))
        << "the listener noticed" << describe(listener) << room->transcripts();

    // The host starts meanwhile: the witness in the group enters the audio
    // room on the start, which the listener cannot hear.
    host.call(QStringLiteral("tap"), {{"name", "countDownView"}});
    ASSERT_TRUE(host.waitFor(titled(QStringLiteral("直播中")), kLinkCutWaitMs)) << room->transcripts();
    ASSERT_TRUE(witness->waitForKind(QStringLiteral("ready"), 40s)) << witness->transcript();
    ASSERT_TRUE(m_proxy->isCut());
    EXPECT_EQ(heardSeconds(), 0.0) << "nothing heard while away";

    // The network comes back after its 8 seconds.
    ASSERT_TRUE(bltest::waitUntil([&] { return away.elapsed() >= std::chrono::milliseconds(kLinksAway).count(); },
                                  kLinksAway + 5s));
    EXPECT_GE(m_proxy->refusedCount(), 1) << "the listener tried while away";
    m_proxy->restore();

    ASSERT_TRUE(waitForEntry(listener, inRoom, 60s))
        << "in the audio room once back" << describe(listener) << room->transcripts();
    EXPECT_TRUE(listener.waitFor(titled(QStringLiteral("直播中")), kLinkCutWaitMs)) << describe(listener);
    EXPECT_TRUE(bltest::waitUntil([&] { return heardSeconds() >= 1.0; }, 30s))
        << "the host's tone reaches the listener" << describe(listener) << room->transcripts();
    EXPECT_EQ(listener.call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLLiveViewController"))
        << "without leaving the room";

    witness->command(QStringLiteral("leave"));
    EXPECT_TRUE(witness->waitForExit(20s)) << witness->transcript();
    EXPECT_GE(analyseWav(witnessWav).soundSeconds, 1.0) << "the witness heard the host";
}

} // namespace

// Room messages between two real clients: entries, comments and likes
// reach both lists, the host's count of listeners and the listener's ring
// follow the room, the host's end reaches the listener, and a member
// forging messages changes nothing.
#include "TwoClientRoom.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

// Fixture wrapping the shared helpers as members so the tests call them unqualified; this
// waitForLine waits 10 seconds unless told otherwise.
class RoomMessagesTest : public TwoClientRoomTest {
protected:
    static QStringList allLines(ClientProcess& client) { return roomLines(client); }
    static bool waitForLine(ClientProcess& client, const QString& line, std::chrono::milliseconds timeout = 10s)
    {
        // Qualified with the namespace so the call reaches the shared function and not this member
        // of the same name.
        return e2etest::waitForLine(client, line, timeout);
    }
    static QJsonObject textIs(const char* name, const QString& text)
    {
        return {{"text", QJsonObject{{"name", name}, {"equals", text}}}};
    }
    static void comment(ClientProcess& client, const QString& text) { e2etest::comment(client, text); }
    QString listenerLine(const QString& text) const { return room->listenerLine(text); }
};

TEST_F(RoomMessagesTest, EntriesCommentsLikesTheCountTheRingAndTheEndReachBothClients)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    const QString entered = listenerLine(QStringLiteral("进入直播间"));
    ASSERT_TRUE(waitForLine(listener, entered)) << room->transcripts();
    // Counting the entry line, not just finding it, so a duplicate announcement on either client
    // shows up as 2.
    EXPECT_EQ(allLines(host).count(entered), 1);
    EXPECT_EQ(allLines(listener).count(entered), 1);

    ASSERT_TRUE(room->startLive()) << room->transcripts();
    EXPECT_FALSE(listener.call(QStringLiteral("get"), {{"name", "countDownView"}}).value("visible").toBool())
        << "the listener sees no count-down";

    // The timer starts before the comment is sent, so the 1500 ms bound covers the send plus both
    // lists' waits of up to 1 s each.
    QElapsedTimer sent;
    sent.start();
    comment(listener, QStringLiteral("大家好"));
    EXPECT_TRUE(waitForLine(host, listenerLine(QStringLiteral("大家好")), 1s)) << room->transcripts();
    EXPECT_TRUE(waitForLine(listener, listenerLine(QStringLiteral("大家好")), 1s));
    EXPECT_LT(sent.elapsed(), 1500);

    // The like counts are read first and the targets are these plus 3, so the test does not rely
    // on a room starting at zero likes.
    const int hostLikes = TwoClientRoom::text(host, QStringLiteral("likeCountLabel")).toInt();
    const int listenerLikes = TwoClientRoom::text(listener, QStringLiteral("likeCountLabel")).toInt();
    // Three taps, 400 ms apart; the host must still show the like line exactly once.
    for (int i = 0; i < 3; ++i) {
        listener.call(QStringLiteral("tap"), {{"name", "clikLikeView"}});
        QThread::msleep(400);
    }
    EXPECT_TRUE(host.waitFor(textIs("likeCountLabel", QString::number(hostLikes + 3))))
        << TwoClientRoom::text(host, QStringLiteral("likeCountLabel")).toStdString() << " from " << hostLikes;
    EXPECT_TRUE(listener.waitFor(textIs("likeCountLabel", QString::number(listenerLikes + 3))))
        << TwoClientRoom::text(listener, QStringLiteral("likeCountLabel")).toStdString() << " from " << listenerLikes;
    const QString liked = listenerLine(QStringLiteral("我给播主点个赞！"));
    EXPECT_TRUE(waitForLine(host, liked));
    EXPECT_EQ(allLines(host).count(liked), 1);

    // The host's subtitle shows one listener counted, within 3.5 s.
    EXPECT_TRUE(host.waitFor(textIs("subTitleLabel", QStringLiteral("1人")), 3500)) << room->transcripts();
    EXPECT_TRUE(listener.waitFor({{"visible", "speakingView"}}, 10000)) << "the host's tone turns the ring";

    QStringList burst;
    // A hundred comments sent back to back, 第0条 to 第99条, with no wait between them.
    for (int i = 0; i < 100; ++i) {
        burst << QStringLiteral("第%1条").arg(i);
        comment(listener, burst.last());
    }
    // Only the last comment is waited for; the check below then finds what came before it.
    ASSERT_TRUE(waitForLine(host, listenerLine(burst.last()), 20s)) << room->transcripts();
    QStringList arrived;
    // Each host line holding "：第" is cut after its first "：", so "name：第7条" gives "第7条". The list
    // must equal the burst, in the order sent.
    for (const QString& line : allLines(host))
        if (line.contains(QStringLiteral("：第")))
            arrived << line.section(QStringLiteral("："), 1);
    EXPECT_EQ(arrived, burst) << "all of them, in order";

    // The close asks a question, and alertButton1 confirms ending the live; the listener must then
    // be told it ended.
    host.call(QStringLiteral("tap"), {{"name", "closeButton"}});
    ASSERT_TRUE(host.waitFor({{"visible", "alertButton1"}})) << room->transcripts();
    host.call(QStringLiteral("tap"), {{"name", "alertButton1"}});
    EXPECT_TRUE(listener.waitFor(textIs("liveEndTipLabel", QStringLiteral("直播已结束")), 20000)) << room->transcripts();
}

TEST_F(RoomMessagesTest, AMemberForgingMessagesChangesNothingOnEitherClient)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    // A headless peer signed in as the first listener account joins the room's chat group and
    // sends raw messages.
    auto forger = world().launch(QStringLiteral("forger"),
                                 world().peerArguments(QStringLiteral("listen"), room->roomId(), RoomWorld::listenerMobile(1)));
    ASSERT_TRUE(forger && forger->waitForKind(QStringLiteral("chat-entered"), 20s)) << (forger ? forger->transcript() : "");
    const QString hostUid = room->hostAccount().uid;
    // A comment that gives the host's uid and a host-like name; neither list may show its text.
    forger->command(QStringLiteral("send {\"t\": \"200\", \"u\": \"%1\", \"n\": \"主播\", \"c\": \"假话\"}").arg(hostUid));
    // Bare messages of kinds 105 and 103 from an ordinary member; the checks at the end expect the
    // live still not started and both clients still in the room.
    forger->command(QStringLiteral("message 105"));
    forger->command(QStringLiteral("message 103"));
    // Its own id with the host's name: shown under its own name.
    forger->command(QStringLiteral("send {\"t\": \"200\", \"u\": \"%1\", \"n\": \"%2\", \"c\": \"冒名\"}")
                        .arg(world().account(RoomWorld::listenerMobile(1)).uid, room->hostAccount().nickname));
    // A plain comment sent last; the checks wait for it, which gives the forged messages sent
    // before it time to arrive first.
    forger->command(QStringLiteral("message 200 \"真话\""));

    const QString forgerName = world().account(RoomWorld::listenerMobile(1)).nickname;
    const QString truth = forgerName + QStringLiteral("：真话");
    ASSERT_TRUE(waitForLine(room->host, truth)) << room->transcripts() << forger->transcript();
    ASSERT_TRUE(waitForLine(room->listener, truth));
    for (ClientProcess* client : {&room->host, &room->listener}) {
        EXPECT_FALSE(allLines(*client).join('\n').contains(QStringLiteral("假话")));
        EXPECT_TRUE(allLines(*client).contains(forgerName + QStringLiteral("：冒名"))) << allLines(*client).join('\n').toStdString();
        EXPECT_EQ(client->call(QStringLiteral("top")).value("screen").toString(), QStringLiteral("BLLiveViewController"))
            << "nobody but the host ends the room";
    }
    // The title still says the live has not started, so the forged 105 did not start it.
    EXPECT_EQ(TwoClientRoom::text(room->listener, QStringLiteral("titleLabel")), QStringLiteral("直播未开始"))
        << "nobody but the host starts the live";
}

} // namespace

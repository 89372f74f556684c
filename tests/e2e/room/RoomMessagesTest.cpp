// A host and listeners really meet in a room through the stand-in service:
// room messages in their wire form both ways, the end of the live, a second
// login of one account, forged and host-only messages, and a burst of
// comments.
#include "e2e/support/RoomWorld.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

const QString kMessage = QStringLiteral("message");
// Kind of line the host prints for each incoming message it rejects. The forged-sender test counts
// these lines and matches them to its cases.
const QString kDropped = QStringLiteral("dropped");

QJsonObject messageOf(const QJsonObject& line)
{
    // QJsonValue::toObject yields an empty object when "message" is missing or not an object, so
    // later field checks fail instead of crashing.
    return line.value(kMessage).toObject();
}

PeerProcess::Predicate commentFrom(const QString& uid, const QString& text)
{
    // Built once and captured by value, so each line the wait inspects reuses the same
    // sender-and-type check before the exact text comparison.
    const auto received = PeerProcess::receivedFrom(uid, QStringLiteral("200"));
    return [received, text](const QJsonObject& line) {
        return received(line) && messageOf(line).value(QStringLiteral("c")).toString() == text;
    };
}

// Each test gets a new room for host mobile 0 with its host peer already running. Listeners join
// only through listen().
class RoomTest : public SharedWorldTest<> {
protected:
    void SetUp() override
    {
        SharedWorldTest::SetUp();
        // After a fatal failure in the base setup, gtest skips the test body; returning here also
        // keeps the fixture from creating a room in that world.
        if (HasFatalFailure())
            return;
        roomId = world.createRoom(RoomWorld::hostMobile(0));
        // ASSERT_GT rejects 0, the value roomId starts with, as well as any negative id.
        ASSERT_GT(roomId, 0);
        host = world.host(roomId, RoomWorld::hostMobile(0));
        ASSERT_TRUE(host);
        // The uid the running host reports is kept as the sender id that listeners and the host's
        // own drop lines are checked against.
        hostUid = readyUid(*host);
    }

    std::unique_ptr<PeerProcess> listen(int index, const QStringList& extra = {})
    {
        // Each call starts a new peer process. Calling it twice with the same index signs one
        // account in twice, which the second-login test relies on.
        return world.listener(roomId, RoomWorld::listenerMobile(index), extra);
    }

    qint64 roomId = 0;
    std::unique_ptr<PeerProcess> host;
    QString hostUid;
};

TEST_F(RoomTest, EnteredMessageAndCommentsTravelInTheRoomsWireForm)
{
    const Account hostAccount = world.account(RoomWorld::hostMobile(0));
    const Account listenerAccount = world.account(RoomWorld::listenerMobile(0));
    auto listener = listen(0);
    ASSERT_TRUE(listener);

    // The listener's entry reaches the host as 101 with the listener's own
    // identity and no content.
    const auto entered = host->waitFor(PeerProcess::receivedFrom(listenerAccount.uid, QStringLiteral("101")));
    // The host's transcript is streamed into the failure message, so a timeout shows everything
    // the host printed.
    ASSERT_TRUE(entered) << host->transcript();
    const QJsonObject enteredMessage = messageOf(*entered);
    EXPECT_EQ(enteredMessage.value(QStringLiteral("u")), QJsonValue(listenerAccount.uid));
    EXPECT_EQ(enteredMessage.value(QStringLiteral("n")), QJsonValue(listenerAccount.nickname));
    EXPECT_EQ(enteredMessage.value(QStringLiteral("a")), QJsonValue(listenerAccount.avatar));
    // An entry must carry no "c" key at all; an empty "c" would still fail this check.
    EXPECT_FALSE(enteredMessage.contains(QStringLiteral("c")));

    host->command(QStringLiteral("say 大家好，欢迎来到直播间"));
    const auto comment = listener->waitFor(commentFrom(hostAccount.uid, QStringLiteral("大家好，欢迎来到直播间")));
    ASSERT_TRUE(comment) << listener->transcript();
    const QJsonObject commentMessage = messageOf(*comment);
    EXPECT_EQ(commentMessage.value(QStringLiteral("t")), QJsonValue(QStringLiteral("200")));
    EXPECT_EQ(commentMessage.value(QStringLiteral("u")), QJsonValue(hostAccount.uid));
    EXPECT_EQ(commentMessage.value(QStringLiteral("n")), QJsonValue(hostAccount.nickname));
    EXPECT_EQ(commentMessage.value(QStringLiteral("a")), QJsonValue(hostAccount.avatar));

    // A listener's comment reaches the host, and every member hears its own
    // message back.
    listener->command(QStringLiteral("say 主播好"));
    ASSERT_TRUE(host->waitFor(commentFrom(listenerAccount.uid, QStringLiteral("主播好")))) << host->transcript();
    // An echo is recognised by the "own" flag and the text alone, without the sender check that
    // commentFrom applies.
    EXPECT_TRUE(listener->waitFor([&](const QJsonObject& line) {
        return line.value(QStringLiteral("own")).toBool() &&
               messageOf(line).value(QStringLiteral("c")).toString() == QStringLiteral("主播好");
    })) << listener->transcript();
}

TEST_F(RoomTest, TheHostsEndOfTheLiveEndsTheListenersRun)
{
    auto listener = listen(0);
    ASSERT_TRUE(listener);

    host->command(QStringLiteral("leave"));
    // The test waits for the exit first. Afterwards the 0ms waits only search lines already
    // collected and do not wait for new ones.
    EXPECT_EQ(host->waitForExit(), 0) << host->transcript();
    const auto hostEnded = host->waitForKind(QStringLiteral("room-ended"), 0ms);
    ASSERT_TRUE(hostEnded) << host->transcript();
    EXPECT_EQ(hostEnded->value(QStringLiteral("by")).toString(), QLatin1String("host"));

    // The dismissal of the chat group reaches the listener, which ends its
    // part ("/room/audienceEnd") and leaves cleanly.
    EXPECT_EQ(listener->waitForExit(), 0) << listener->transcript();
    // A system line with tips 2 is the chat group's dismissal described above.
    const auto dismissed = listener->waitFor([](const QJsonObject& line) {
        return line.value(QStringLiteral("kind")).toString() == QLatin1String("system") &&
               line.value(QStringLiteral("tips")).toInt() == 2;
    }, 0ms);
    EXPECT_TRUE(dismissed) << listener->transcript();
    const auto listenerEnded = listener->waitForKind(QStringLiteral("room-ended"), 0ms);
    ASSERT_TRUE(listenerEnded) << listener->transcript();
    EXPECT_EQ(listenerEnded->value(QStringLiteral("by")).toString(), QLatin1String("dismissed"));
}

TEST_F(RoomTest, ASecondLoginOfTheListenersAccountForcesTheFirstOffline)
{
    auto first = listen(0);
    ASSERT_TRUE(first);
    const QString listenerUid = readyUid(*first);

    auto second = listen(0);
    ASSERT_TRUE(second);

    // The run that was forced off exits with 5, unlike the 0 of a clean leave or a SIGTERM.
    EXPECT_EQ(first->waitForExit(), 5) << first->transcript();
    const auto offline = first->waitForKind(QStringLiteral("offline"), 0ms);
    ASSERT_TRUE(offline) << first->transcript();
    EXPECT_EQ(offline->value(QStringLiteral("reason")).toString(), QLatin1String("forced offline"));

    // The account goes on in the second login.
    second->command(QStringLiteral("say 我换了个设备"));
    EXPECT_TRUE(host->waitFor(commentFrom(listenerUid, QStringLiteral("我换了个设备")))) << host->transcript();
    // Checked after the host got the comment, so the second login has stayed up while it sent a
    // message.
    EXPECT_TRUE(second->isRunning()) << second->transcript();

    // SIGTERM leaves the room as cleanly as "leave".
    second->terminate();
    EXPECT_EQ(second->waitForExit(), 0) << second->transcript();
}

TEST_F(RoomTest, ForgedSendersAndHostOnlyCodesFromAListenerAreDropped)
{
    auto listener = listen(0);
    ASSERT_TRUE(listener);
    const QString listenerUid = readyUid(*listener);

    // Each command is paired with the reason the host must print. Dropped lines are matched to
    // cases by position, so the order of cases matters.
    struct Case {
        QString command;
        const char* reason;
    };
    // The first two cases are sender mismatches: one claims the host's uid, the other has no "u"
    // and a numeric "t". The other four are host-only codes.
    const Case cases[] = {
        {QStringLiteral(R"(send {"t":"200","u":"%1","n":"冒名","c":"forged"})").arg(hostUid), "sender mismatch"},
        {QStringLiteral(R"(send {"t":200,"c":"no sender"})"), "sender mismatch"},
        {QStringLiteral("message 103"), "host-only code from a non-host"},
        {QStringLiteral("message 105"), "host-only code from a non-host"},
        {QStringLiteral(R"(message 300 {"imageUrl":"http://127.0.0.1:1/x.png"})"), "host-only code from a non-host"},
        {QStringLiteral("message 301"), "host-only code from a non-host"},
    };
    // The commands are sent back to back without waiting for any answer. The trailing "after"
    // comment marks when all of them have been decided.
    for (const Case& c : cases)
        listener->command(c.command);
    // Messages of one sender arrive in order: once this one is in, every
    // one before it has been decided on.
    listener->command(QStringLiteral("say after"));
    ASSERT_TRUE(host->waitFor(commentFrom(listenerUid, QStringLiteral("after")))) << host->transcript();

    const auto dropped = host->linesWhere(PeerProcess::ofKind(kDropped));
    // The count comes from std::size(cases), so a new case needs exactly one matching dropped
    // line. Here that count is 6.
    ASSERT_EQ(dropped.size(), qsizetype(std::size(cases))) << host->transcript();
    for (qsizetype i = 0; i < dropped.size(); ++i) {
        EXPECT_EQ(dropped[i].value(QStringLiteral("from")).toString(), listenerUid);
        EXPECT_EQ(dropped[i].value(QStringLiteral("reason")).toString(), QLatin1String(cases[i].reason))
            << cases[i].command.toStdString();
    }
    // Nothing of them was taken as a message: only the listener's 101 and
    // its last comment.
    EXPECT_EQ(host->linesWhere([](const QJsonObject& line) {
                      // This counts non-own message lines; the expected 2 are the listener's 101
                      // and its "after" comment.
                      return line.value(QStringLiteral("kind")).toString() == kMessage &&
                             !line.value(QStringLiteral("own")).toBool();
                  }).size(),
              2)
        << host->transcript();
    EXPECT_TRUE(host->isRunning());

    // The listener's own echo of its 103 did not end its room either; the
    // host's own host-only codes are taken.
    host->command(QStringLiteral("message 301"));
    EXPECT_TRUE(listener->waitFor(PeerProcess::receivedFrom(hostUid, QStringLiteral("301")))) << listener->transcript();
    EXPECT_TRUE(listener->isRunning());
}

TEST_F(RoomTest, RunsThatCannotGetInEndWithTheirExitCodeAndAReason)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* reason; // on stderr
    };
    // Each bad run copies the normal arguments and replaces only the value that follows one flag,
    // so every other argument stays valid.
    QStringList wrongCode = world.peerArguments(QStringLiteral("listen"), roomId, RoomWorld::listenerMobile(1));
    wrongCode[wrongCode.indexOf(QStringLiteral("--code")) + 1] = QStringLiteral("9999");
    QStringList unreachable = world.peerArguments(QStringLiteral("listen"), roomId, RoomWorld::listenerMobile(1));
    // This points the API root at RoomWorld::closedPort() on the loopback address, so the service
    // cannot be reached.
    unreachable[unreachable.indexOf(QStringLiteral("--api")) + 1] =
        QStringLiteral("http://127.0.0.1:%1/api/").arg(RoomWorld::closedPort());
    // Expected exit codes are 3 for the failed login and the unreachable service, 4 for the room
    // look-ups, and 2 for a missing room id.
    const Case cases[] = {
        {"wrong SMS code", wrongCode, 3, "bmpeer: the phone login failed"},
        {"service unreachable", unreachable, 3, "bmpeer: the service at http://127.0.0.1:"},
        {"unknown room", world.peerArguments(QStringLiteral("listen"), 999999, RoomWorld::listenerMobile(2)), 4,
         "bmpeer: the room could not be looked up"},
        {"another host's room", world.peerArguments(QStringLiteral("host"), roomId, RoomWorld::hostMobile(1)), 4,
         "bmpeer: this account does not host room"},
        {"no room id", world.peerArguments(QStringLiteral("listen"), 0, RoomWorld::listenerMobile(1)), 2, "bmpeer: "},
    };
    for (const Case& c : cases) {
        auto peer = world.launch(QString::fromLatin1(c.name), c.arguments);
        ASSERT_TRUE(peer);
        EXPECT_EQ(peer->waitForExit(), c.exitCode) << peer->transcript();
        // No "ready" line may appear: the run must end before it gets into the room.
        EXPECT_FALSE(peer->linesWhere(PeerProcess::ofKind(QStringLiteral("ready"))).size()) << c.name;
        // Only a substring is checked. For "no room id" that is just the "bmpeer: " prefix.
        EXPECT_TRUE(peer->standardError().contains(QString::fromUtf8(c.reason))) << peer->transcript();
    }
    // An unreachable service refused nothing.
    auto peer = world.launch(QStringLiteral("unreachable again"), unreachable);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->waitForExit(), 3);
    EXPECT_TRUE(peer->standardError().contains(QStringLiteral("did not answer"))) << peer->transcript();
    // The wording must say the service did not answer, and the word "refused" must not appear.
    EXPECT_FALSE(peer->standardError().contains(QStringLiteral("refused"))) << peer->transcript();
    // The room went on for its host.
    EXPECT_TRUE(host->isRunning());
}

TEST_F(RoomTest, AHundredCommentsSentAtFullSpeedAllArriveInOrder)
{
    constexpr int kCount = 100;
    auto listener = listen(0);
    ASSERT_TRUE(listener);

    host->command(QStringLiteral("burst %1").arg(kCount));
    const auto fromHost = PeerProcess::receivedFrom(hostUid, QStringLiteral("200"));
    // This waits until kCount lines from the host with type 200 have arrived; the assertion below
    // then rules out extra lines.
    ASSERT_TRUE(listener->waitForCount(fromHost, kCount)) << listener->transcript();

    const auto comments = listener->linesWhere(fromHost);
    // Exactly 100 comments: a duplicate or an extra comment would fail here even if the first 100
    // came in order.
    ASSERT_EQ(comments.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const QString text = messageOf(comments[i]).value(QStringLiteral("c")).toString();
        // The comment at index i must start with "#(i+1) ". For example, index 6 must begin "#7 ",
        // so any reordering fails at the first position that is out of place.
        EXPECT_TRUE(text.startsWith(QStringLiteral("#%1 ").arg(i + 1))) << "comment " << i + 1 << ": " << text.toStdString();
    }
}

} // namespace

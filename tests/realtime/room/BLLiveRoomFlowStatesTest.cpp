// Every state of a member's way into a live room and every event that can
// meet it, as one table: the stage after, what the member sees (the live on
// air or not, the texts its owner shows) and hears (the host's microphone,
// when the member is in the audio room), and what it sent. The rule the
// rows hold: a live is on air for a listener only when it was told so (105,
// or the service's answer), nobody hears a host before its start was
// answered with success, and only the user's tap of 开始 starts: a host's
// audio room is entered, and its microphone opened, only under a tap not
// yet answered with failure.
#include "LiveRoomFlowFixture.h"

#include <ostream>

namespace {

using namespace flowtest;
using Stage = BLLiveRoomFlow::Stage;
using Wait = BLListenerWait::State;

constexpr qint64 kNotStarted = BLLiveRoomFlow::kRoomNotStarted;
constexpr qint64 kLiving = BLLiveRoomFlow::kRoomLiving;

class FlowStatesTest : public BLLiveRoomFlowTest {
public:
    using BLLiveRoomFlowTest::arrived;
    using BLLiveRoomFlowTest::logged;
    using BLLiveRoomFlowTest::restartService;
    using BLLiveRoomFlowTest::settle;
    using BLLiveRoomFlowTest::live;
    using BLLiveRoomFlowTest::time;
    using BLLiveRoomFlowTest::tapStart;
    using BLLiveRoomFlowTest::enterCount;

    Member* host = nullptr;
    Member* listener = nullptr;
    // Where the listener's logs and calls stood when the event began.
    qsizetype logMark = 0;
    qsizetype callMark = 0;
    qsizetype sentMark = 0;

    // ---- Parts of the states ----------------------------------------------

    Member& openHost(qint64 state = BLLiveRoomFlow::kRoomNotStarted, bool startNow = false)
    {
        host = &join(kFlowHostUid, roomOf(state, startNow, true));
        return *host;
    }
    // The listener opens the live as its card says: scheduled, on air, or
    // starting now; its first audio room entry answers `code`.
    Member& openListener(qint64 state, bool startNow = false, int code = 0)
    {
        listener = &add(kFlowListenerUid, roomOf(state, startNow, false));
        listener->nextEnterFailure = code;
        listener->flow->loginLiveSDK();
        settle();
        return *listener;
    }
    void tick()
    {
        time.advance(BLLiveRoomFlow::kLaterEntryInterval);
        settle();
    }
    void start(bool succeeds = true)
    {
        host->endpoints.startSucceeds = succeeds;
        tapStart(*host);
        settle();
    }
    // The host taps ✕ on a live that has not started: its audio room
    // closes under whoever was in it.
    void hostLeaves()
    {
        host->flow->leaveKeepingChatGroup();
        if (listener && listener->flow->audioEntered())
            listener->context->simulateRoomClosed();
        settle();
    }
    // The host opens its room again. It kept its chat group, so nobody
    // sees it join.
    void hostComesBack() { openHost(); }
    // The host's client died and came back on air: the listener sees it
    // join the chat group again.
    void hostJoins()
    {
        openHost(BLLiveRoomFlow::kRoomLiving);
        listener->imClient->simulateMemberUpdate(
            QStringLiteral("42"), im::membertip::kJoin, {im::MemberInfo{kFlowHostUid, 0, {}}});
        settle();
    }
    void nextEntryAnswers(int code) { listener->context->failNextEnter(code); }
    // The service counts the live as on air again (a host who ended and
    // went on air once more).
    void serviceSaysOnAirAgain() { live->state = BLLiveRoomFlow::kRoomLivingAgain; }
    // The host's start is answered while it enters again (an activation
    // after 1005), and that entry fails.
    void startAnsweredDuringAFailedEntry(bool succeeds)
    {
        host->endpoints.holdStart = true;
        start(succeeds);
        host->context->simulateRoomClosed();
        settle();
        host->context->failNextEnter(1006);
        host->flow->enterAgain();
        settle();
        host->endpoints.releaseStart();
        settle();
        host->endpoints.holdStart = false;
    }
    // The host taps 开始 and its real-time links go before the count-down
    // ends: the entry of its audio room fails (1006), and it is told its
    // start failed. Its links stay away.
    void startFailsAsTheHostsLinksGo()
    {
        host->imClient->simulateLinkLost();
        settleAll();
        host->context->failNextEnter(1006);
        tapStart(*host);
        settleAll();
    }
    void hostsLinksBack()
    {
        host->imClient->simulateReconnected();
        settleAll();
    }
    // The publish page's live that starts now: the host's first entry is
    // its start, and answers `code`.
    void openHostStartingNow(int code)
    {
        host = &add(kFlowHostUid, roomOf(kNotStarted, true, true));
        host->nextEnterFailure = code;
        host->flow->loginLiveSDK();
        settleAll();
    }
    // The host deletes its scheduled live from the room (删除预告, 确定):
    // the service counts it cancelled, and the host goes. A live on air
    // cannot be cancelled.
    void hostCancels()
    {
        ensureHost();
        if (live->state != kNotStarted)
            return;
        live->state = BLLiveRoomFlow::kRoomCancelled;
        host->flow->leaveCancelledLive();
        settleAll();
    }
    // The live cancelled where its host is not in the chat group (a list
    // screen): only the service knows.
    void cancelledElsewhere()
    {
        if (live->state == kNotStarted)
            live->state = BLLiveRoomFlow::kRoomCancelled;
    }
    // The host ends the live (103).
    void hostEnds()
    {
        host->flow->sendMessage(BLRoomMessageTypeEndRoom);
        arrived(logged(*listener, QStringLiteral("ended by 103")));
    }

    // A fresh live with no member in it, for the next row.
    void startOver()
    {
        members.clear();
        service = std::make_shared<im::FakeIMService>();
        live = std::make_shared<ServiceLive>();
        host = listener = nullptr;
    }

    // ---- Events that meet any state (the generated table) -----------------

    // Lets every queue run, the IM managers' own included, so that a room
    // message sent has arrived, or never will.
    void settleAll()
    {
        for (int round = 0; round < 3; ++round) {
            settle();
            for (auto& member : members) {
                if (member->flow->stage() != Stage::Idle || member->flow->isSignedIn())
                    if (auto manager = member->client->imManager())
                        manager->queue().sync([] {});
            }
        }
        settle();
    }
    bool liveOnAirAtTheService() const
    {
        return live->state == kLiving || live->state == BLLiveRoomFlow::kRoomLivingAgain;
    }
    bool hostUsable() const { return host && host->flow->stage() != Stage::Closing; }
    // A host that opened its room, whatever the state reached had.
    void ensureHost()
    {
        if (!hostUsable())
            openHost(liveOnAirAtTheService() ? kLiving : kNotStarted);
    }
    // The listener's links go (a phone changing network): the hub forgets it
    // in the chat group, and closes its audio room.
    void linksGo()
    {
        if (listener->flow->isLinkDown())
            return;
        listener->imClient->quitGroup(QStringLiteral("42"), [](int) {});
        listener->imClient->simulateLinkLost();
        if (listener->flow->audioEntered())
            listener->context->simulateRoomClosed();
        settleAll();
    }
    void linksBack()
    {
        if (!listener->flow->isLinkDown())
            return;
        listener->imClient->simulateReconnected();
        settleAll();
    }
    // The listener's links go while something happens, and come back 8 s
    // later, as a phone's that changes networks.
    void whileTheLinksAreAway(const std::function<void()>& meanwhile)
    {
        linksGo();
        meanwhile();
        time.advance(8s);
        linksBack();
    }
    // The messaging link alone drops for a moment; the audio room stays.
    void linkBlip()
    {
        listener->imClient->quitGroup(QStringLiteral("42"), [](int) {});
        listener->imClient->simulateLinkLost();
        settleAll();
        listener->imClient->simulateReconnected();
        settleAll();
    }
    // The host goes on air (its start and 105), or says 105 again.
    void hostStarts()
    {
        ensureHost();
        if (!host->flow->isOnAir())
            tapStart(*host);
        else if (host->flow->audioEntered())
            host->flow->sendMessage(BLRoomMessageTypeLiveStarted);
        settleAll();
    }
    void hostStartRefused()
    {
        ensureHost();
        host->endpoints.startSucceeds = false;
        tapStart(*host);
        settleAll();
        host->endpoints.startSucceeds = true;
    }
    // The host ends the live: the service counts it ended, and 103 goes
    // to whoever is in the group.
    void hostEndsLive(qint64 endedState = BLLiveRoomFlow::kRoomEnded)
    {
        ensureHost();
        live->state = endedState;
        host->flow->sendMessage(BLRoomMessageTypeEndRoom);
        settleAll();
        // The host's screen leaves its rooms: its chat group is dismissed.
        host->flow->leaveRoomsThen([] {});
        settleAll();
        time.advance(BLLiveRoomFlow::kAudioExitWait);
        settleAll();
    }
    // The host's client died and came back on air into a new audio room:
    // the audio rooms it had close under everybody in them; whether the
    // listener sees it join the group again is the caller's.
    void hostComesBackIntoANewAudioRoom(bool joinsTheGroup)
    {
        ensureHost();
        if (!host->flow->isOnAir())
            return;
        if (host->flow->audioEntered())
            host->context->simulateRoomClosed();
        if (listener->flow->audioEntered())
            listener->context->simulateRoomClosed();
        settleAll();
        if (joinsTheGroup) {
            openHost(kLiving);
            listener->imClient->simulateMemberUpdate(
                QStringLiteral("42"), im::membertip::kJoin, {im::MemberInfo{kFlowHostUid, 0, {}}});
        } else {
            host->flow->enterAgain();
        }
        settleAll();
    }
    // The host of a live not on air closes its room and opens it again.
    void hostLeavesAndComesBack()
    {
        ensureHost();
        if (host->flow->isOnAir())
            return hostComesBackIntoANewAudioRoom(true);
        hostLeaves();
        hostComesBack();
        settleAll();
    }
    void entryAnswers(int code)
    {
        if (listener->context)
            listener->context->failNextEnter(code);
        tick();
    }
    void audioRoomCloses()
    {
        if (listener->flow->audioEntered())
            listener->context->simulateRoomClosed();
        settleAll();
    }

    // ---- The rules, after every step ----------------------------------------

    bool listenerSettled() const
    {
        const auto& flow = *listener->flow;
        return flow.stage() == Stage::Closing || (flow.stage() == Stage::InRoom && flow.audioEntered())
               // The user's own opening failed and was told to open again.
               || listener->recorder.log.contains(QStringLiteral("enter failed 1006"));
    }
    // No dead wait: in the audio room, closed, or an answer on its way or a
    // timed try ahead, waiting for the start as well (a cancel sends no 105).
    // A link that is down comes back by itself.
    void expectRules(const std::string& step)
    {
        const auto& flow = *listener->flow;
        EXPECT_TRUE(listenerSettled() || flow.hasTryAhead() || flow.hasAnswerComing() || flow.isLinkDown())
            << step << ": a dead wait: " << BLListenerWait::name(flow.listenerWait()) << ", stage "
            << int(flow.stage());
        if (hears()) {
            EXPECT_TRUE(flow.isOnAir()) << step << ": heard before told on air";
            EXPECT_NE(live->state, kNotStarted) << step << ": heard before a start succeeded";
        }
        if (host)
            expectHostRules(step);
    }
    void expectHostRules(const std::string& step)
    {
        for (auto& member : members) {
            if (!member->flow->isAnchor() || member->flow->stage() == Stage::Closing)
                continue;
            const auto& flow = *member->flow;
            if (flow.isOnAir() && !flow.audioEntered() && !member->recorder.log.contains("enter failed 1006")) {
                EXPECT_TRUE(flow.hasTryAhead() || flow.hasAnswerComing())
                    << step << ": a host on air out of its audio room with nothing ahead";
            }
            EXPECT_FALSE(member->recorder.log.contains(QStringLiteral("started out of the room")))
                << step << ": the host was told it is heard out of its audio room";
            EXPECT_FALSE(member->context && member->context->micOn() && live->state == kNotStarted)
                << step << ": a host heard before its start succeeded";
            // Only the user's tap starts: a host's audio room is entered,
            // and its microphone opened, only under a tap of 开始 not yet
            // answered with failure.
            EXPECT_EQ(member->startsWithNoTap, 0) << step << ": the host started with no tap of 开始 standing";
            if (live->state == kNotStarted && !member->startTapStanding) {
                EXPECT_LE(enterCount(*member), member->entriesUnderTaps)
                    << step << ": the host entered its audio room with no tap of 开始 standing";
                EXPECT_FALSE(member->context && member->context->micOn())
                    << step << ": the host's microphone opened with no tap of 开始 standing";
            }
        }
    }
    bool hostOnAirInItsRoom() const
    {
        return hostUsable() && host->flow->isOnAir() && host->flow->audioEntered() && liveOnAirAtTheService();
    }
    // The service steady from now on: look-ups answer, the links are back.
    void steady()
    {
        for (auto& member : members) {
            member->endpoints.lookUpFails = false;
            member->endpoints.releaseLookUps();
        }
        settleAll();
        linksBack();
    }
    // 60 s of test time, the rules after each timed try.
    void sixtySeconds(const std::string& step)
    {
        for (int i = 0; i < 30; ++i) {
            time.advance(BLLiveRoomFlow::kLaterEntryInterval);
            settleAll();
            expectRules(step + ", " + std::to_string(2 * (i + 1)) + " s later");
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // After an event: the live ended closes every listener; with the host on
    // air in its room every listener is in the audio room within 60 s, and
    // so it is once a host not on air yet starts.
    void expectTheEnd(const std::string& step)
    {
        const auto& flow = *listener->flow;
        if (flow.stage() == Stage::Closing && !BLLiveRoomFlow::isOver(live->state))
            return; // closed by its owner
        steady();
        sixtySeconds(step);
        if (BLLiveRoomFlow::isOver(live->state)) {
            EXPECT_EQ(flow.stage(), Stage::Closing) << step << ": the live ended, the listener still waits";
            return;
        }
        if (listenerSettled() && flow.stage() != Stage::InRoom)
            return; // its opening failed, and it was told
        if (!hostOnAirInItsRoom()) {
            hostStarts();
            if (!hostOnAirInItsRoom())
                hostComesBackIntoANewAudioRoom(false);
            sixtySeconds(step + ", the host on air");
        }
        ASSERT_TRUE(hostOnAirInItsRoom()) << step;
        EXPECT_TRUE(flow.stage() == Stage::InRoom && flow.audioEntered() && hears())
            << step << ": the host on air in its room, the listener silent 60 s later: "
            << BLListenerWait::name(flow.listenerWait()) << ", stage " << int(flow.stage());
    }

    // ---- What the row looks at --------------------------------------------

    void mark()
    {
        logMark = listener ? listener->recorder.steps().size() : 0;
        callMark = listener ? listener->endpoints.calls.size() : 0;
        sentMark = listener ? ownMessages().size() : 0;
    }
    QStringList seen() const { return listener->recorder.steps().mid(logMark); }
    // The service calls, then the room messages (each comes back to its
    // sender as well).
    QStringList sent() const { return listener->endpoints.calls.mid(callMark) + ownMessages().mid(sentMark); }
    QStringList ownMessages() const
    {
        QStringList codes;
        const QString own = QStringLiteral(" from ") + kFlowListenerUid;
        for (const QString& line : listener->recorder.log) {
            if (line.startsWith(QLatin1String("message ")) && line.endsWith(own))
                codes << line.section(QLatin1Char(' '), 1, 1);
        }
        return codes;
    }
    bool onAir() const { return listener->flow->room().roomState == BLLiveRoomFlow::kRoomLiving; }
    // In the audio room with the host's microphone open.
    bool hears() const
    {
        return listener->flow->audioEntered() && host && host->context && host->context->micOn()
            && host->flow->audioEntered();
    }
};

struct Row {
    const char* state;
    const char* event;
    std::function<void(FlowStatesTest&)> bringInto;
    std::function<void(FlowStatesTest&)> happen;
    Stage stage;
    // Where the listener waits after the event (BLListenerWait).
    Wait wait;
    bool onAir;
    bool hears;
    QStringList seen;
    QStringList sent;
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.state << " + " << row.event; }

// A row's outcome as one line, so that a failure shows all of it.
std::string outcome(
    Stage stage, const char* wait, bool onAir, bool hears, const QStringList& seen, const QStringList& sent)
{
    static const char* stages[] = {"idle", "signing in", "entering", "chat only", "in the room", "closing"};
    return QStringLiteral("%1, waits %2, %3, %4; seen [%5]; sent [%6]")
        .arg(QString::fromLatin1(stages[int(stage)]), QString::fromLatin1(wait), onAir ? "on air" : "not on air",
            hears ? "hears" : "silent", seen.join(QStringLiteral(", ")), sent.join(QStringLiteral(", ")))
        .toStdString();
}

const QString kCount = QStringLiteral("/room/countwatcher 42");
const QString kLookUp = QStringLiteral("/room/queryById 42");

// The states a listener can be in, each reached as a user would.
void waitingForTheGroup(FlowStatesTest& t) { t.openListener(kNotStarted); }
void waitingForTheStart(FlowStatesTest& t)
{
    t.openHost();
    t.openListener(kNotStarted);
}
void waitingForTheHost(FlowStatesTest& t)
{
    t.openHost(kLiving);
    t.openListener(kLiving, false, audio::code::kHostAbsent);
}
void inTheRoom(FlowStatesTest& t)
{
    t.openHost(kLiving);
    t.openListener(kLiving);
}
void audioRoomLost(FlowStatesTest& t)
{
    inTheRoom(t);
    t.listener->context->simulateRoomClosed();
    t.settle();
}
// Fault: the host's start was refused while the listener waited for its
// chat group; the listener's next try finds the host in its audio room.
void throughARefusedStart(FlowStatesTest& t)
{
    waitingForTheGroup(t);
    t.openHost();
    t.start(false);
    t.tick();
}

const Row kRows[] = {
    // A listener opening a live: its first entry, as the user asked.
    {"opening a live on air", "0", [](auto&) {}, [](auto& t) { t.openHost(kLiving), t.openListener(kLiving); },
        Stage::InRoom, Wait::None, true, true, {"entered"}, {kCount, "101"}},
    {"opening a live on air", "10003", [](auto& t) { t.openHost(kLiving); },
        [](auto& t) { t.openListener(kLiving, false, audio::code::kHostAbsent); }, Stage::ChatOnly, Wait::ForHost, true,
        false, {"host absent", "chat 0 host absent"}, {}},
    {"opening a live on air", "1006", [](auto&) {},
        [](auto& t) { t.openHost(kLiving), t.openListener(kLiving, false, 1006); }, Stage::Idle, Wait::None, true,
        false, {"enter failed 1006"}, {}},
    {"opening a scheduled live", "0", [](auto& t) { t.openHost(); }, [](auto& t) { t.openListener(kNotStarted); },
        Stage::ChatOnly, Wait::ForStart, false, false, {"chat 0"}, {kLookUp, "101"}},
    {"opening a scheduled live", "10010", [](auto&) {}, [](auto& t) { t.openListener(kNotStarted); }, Stage::Idle,
        Wait::ForChatGroup, false, false, {"chat 10010"}, {kLookUp}},
    {"opening a live starting now", "host counting down", [](auto&) {},
        [](auto& t) { t.openListener(kNotStarted, true); }, Stage::Idle, Wait::ForChatGroup, false, false,
        {"chat 10010"}, {kLookUp}},

    // Waiting for the host's chat group (10010).
    {"waiting for the group", "still missing", waitingForTheGroup, [](auto& t) { t.tick(); }, Stage::Idle,
        Wait::ForChatGroup, false, false, {"chat 10010"}, {kLookUp}},
    {"waiting for the group", "group appears, not started", waitingForTheGroup, [](auto& t) { t.openHost(), t.tick(); },
        Stage::ChatOnly, Wait::ForStart, false, false, {"chat 0"}, {kLookUp, "101"}},
    {"waiting for the group", "group appears, start refused", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(false), t.tick(); }, Stage::ChatOnly, Wait::ForStart, false, false,
        {"chat 0"}, {kLookUp, "101"}},
    {"waiting for the group", "group appears on air (105 missed)", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.tick(); }, Stage::InRoom, Wait::None, true, true,
        {"chat 0", "on air", "entered"}, {kLookUp, kCount, "101"}},
    {"waiting for the group", "group appears on air again (105 missed)", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.serviceSaysOnAirAgain(), t.tick(); }, Stage::InRoom, Wait::None, true,
        true, {"chat 0", "on air", "entered"}, {kLookUp, kCount, "101"}},
    {"waiting for the group", "on air, the try from the group 1006", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.nextEntryAnswers(1006), t.tick(); }, Stage::ChatOnly, Wait::ForHost,
        true, false, {"chat 0", "on air"}, {kLookUp, "101"}},
    {"waiting for the group", "on air, the try from the group 4029", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.nextEntryAnswers(4029), t.tick(); }, Stage::ChatOnly, Wait::ForHost,
        true, false, {"chat 0", "on air"}, {kLookUp, "101"}},
    {"waiting for the group", "on air, the try from the group fails, then the next", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.nextEntryAnswers(1006), t.tick(), t.tick(); }, Stage::InRoom,
        Wait::None, true, true, {"chat 0", "on air", "entered"}, {kLookUp, kCount, "101"}},
    {"waiting for the group", "join answers 6014", waitingForTheGroup,
        [](auto& t) {
            t.openHost();
            t.listener->imClient->failNext(im::FakeIMClient::Op::JoinGroup, 6014);
            t.tick();
        },
        Stage::Idle, Wait::ForChatGroup, false, false, {"chat 6014"}, {kLookUp}},
    {"waiting for the group", "look-up fails", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(), t.listener->endpoints.lookUpFails = true, t.tick(); }, Stage::ChatOnly,
        Wait::ForOnAirState, false, false, {"chat 0"}, {kLookUp, "101"}},
    {"waiting for the group", "look-up fails, then the next", waitingForTheGroup,
        [](auto& t) {
            t.openHost(), t.start(), t.listener->endpoints.lookUpFails = true, t.tick();
            t.listener->endpoints.lookUpFails = false, t.tick();
        },
        Stage::InRoom, Wait::None, true, true, {"chat 0", "on air", "entered"}, {kLookUp, kLookUp, kCount, "101"}},
    {"waiting for the group", "close", waitingForTheGroup,
        [](auto& t) { t.listener->flow->close(), t.openHost(), t.tick(); }, Stage::Closing, Wait::ForChatGroup, false,
        false, {}, {}},

    // Waiting in the chat group for the start.
    {"waiting for the start", "105", waitingForTheStart, [](auto& t) { t.start(); }, Stage::InRoom, Wait::None, true,
        true, {"on air", "entered"}, {kCount}},
    {"waiting for the start", "start refused", waitingForTheStart, [](auto& t) { t.start(false); }, Stage::ChatOnly,
        Wait::ForStart, false, false, {}, {}},
    {"waiting for the start", "105, entry 1006", waitingForTheStart,
        [](auto& t) { t.nextEntryAnswers(1006), t.start(); }, Stage::ChatOnly, Wait::ForHost, true, false, {"on air"},
        {}},
    {"waiting for the start", "105, entry 1006, time passes", waitingForTheStart,
        [](auto& t) { t.nextEntryAnswers(1006), t.start(), t.tick(); }, Stage::InRoom, Wait::None, true, true,
        {"on air", "entered"}, {kCount}},
    {"waiting for the start", "105, entry 10003, time passes", waitingForTheStart,
        [](auto& t) { t.nextEntryAnswers(audio::code::kHostAbsent), t.start(), t.tick(); }, Stage::InRoom, Wait::None,
        true, true, {"on air", "host absent", "entered"}, {kCount}},
    {"waiting for the start", "host leaves and comes back", waitingForTheStart,
        [](auto& t) { t.hostLeaves(), t.hostComesBack(); }, Stage::ChatOnly, Wait::ForStart, false, false, {}, {}},
    {"waiting for the start", "host leaves, comes back and starts", waitingForTheStart,
        [](auto& t) { t.hostLeaves(), t.hostComesBack(), t.start(); }, Stage::InRoom, Wait::None, true, true,
        {"on air", "entered"}, {kCount}},
    {"waiting for the start", "service away", waitingForTheStart, [](auto& t) { t.restartService(); }, Stage::ChatOnly,
        Wait::ForStart, false, false, {"chat 0"}, {kLookUp}},
    {"waiting for the start", "103", waitingForTheStart, [](auto& t) { t.hostEnds(); }, Stage::Closing, Wait::ForStart,
        false, false, {"ended by 103"}, {}},
    // The host deletes the live: its 103 reaches the group; a listener
    // away meanwhile finds it over on the look-up of its return, and one
    // that hears nothing (deleted from a list screen) on its minute's.
    {"waiting for the start", "cancelled", waitingForTheStart, [](auto& t) { t.hostCancels(); }, Stage::Closing,
        Wait::ForStart, false, false, {"ended by 103"}, {}},
    {"waiting for the start", "cancelled while the links are away", waitingForTheStart,
        [](auto& t) { t.linksGo(), t.hostCancels(), t.linksBack(); }, Stage::Closing, Wait::ForOnAirState, false,
        false, {"chat 0", "ended by state 2"}, {kLookUp}},
    {"waiting for the start", "cancelled elsewhere, a minute passes", waitingForTheStart,
        [](auto& t) {
            t.cancelledElsewhere();
            for (int i = 0; i < 30; ++i)
                t.tick();
        },
        Stage::Closing, Wait::ForStart, false, false, {"ended by state 2"}, {kLookUp}},

    // A live on air whose host is not in its audio room (10003).
    {"waiting for the host", "still away", waitingForTheHost,
        [](auto& t) { t.nextEntryAnswers(audio::code::kHostAbsent), t.tick(); }, Stage::ChatOnly, Wait::ForHost, true,
        false, {}, {}},
    {"waiting for the host", "host back", waitingForTheHost, [](auto& t) { t.tick(); }, Stage::InRoom, Wait::None, true,
        true, {"entered"}, {kCount, "101"}},
    {"waiting for the host", "host joins the group", waitingForTheHost, [](auto& t) { t.hostJoins(); }, Stage::InRoom,
        Wait::None, true, true, {"entered"}, {kCount, "101"}},
    {"waiting for the host", "close", waitingForTheHost, [](auto& t) { t.listener->flow->close(), t.tick(); },
        Stage::Closing, Wait::ForHost, true, false, {}, {}},

    // In the room, and its audio room lost (1005).
    {"in the room", "1005", inTheRoom, [](auto& t) { t.listener->context->simulateRoomClosed(), t.settle(); },
        Stage::ChatOnly, Wait::AudioRoomLost, true, false, {"audio exit 1005"}, {}},
    {"in the room", "service away, host back first", inTheRoom, [](auto& t) { t.restartService(); }, Stage::InRoom,
        Wait::None, true, true, {"audio exit 1005", "entered"}, {kCount, "101"}},
    {"in the room", "service away, 10003 on the way back", inTheRoom,
        [](auto& t) { t.nextEntryAnswers(audio::code::kHostAbsent), t.restartService(); }, Stage::ChatOnly,
        Wait::ForHost, true, false, {"audio exit 1005", "host absent", "chat 0 host absent"}, {}},
    {"in the room", "service away, 10003, time passes", inTheRoom,
        [](auto& t) { t.nextEntryAnswers(audio::code::kHostAbsent), t.restartService(), t.tick(); }, Stage::InRoom,
        Wait::None, true, true, {"audio exit 1005", "host absent", "chat 0 host absent", "entered"}, {kCount, "101"}},
    {"in the room", "103", inTheRoom, [](auto& t) { t.hostEnds(); }, Stage::Closing, Wait::None, true, true,
        {"ended by 103"}, {}},
    {"audio room lost", "105", audioRoomLost,
        [](auto& t) {
            t.host->flow->sendMessage(BLRoomMessageTypeLiveStarted);
            t.arrived([&t] { return t.listener->flow->audioEntered(); });
            t.settle();
        },
        Stage::InRoom, Wait::None, true, true, {"entered"}, {kCount, "101"}},
    {"audio room lost", "activation", audioRoomLost, [](auto& t) { t.listener->flow->enterAgain(), t.settle(); },
        Stage::InRoom, Wait::None, true, true, {"entered"}, {kCount, "101"}},
    {"audio room lost", "activation, 1006", audioRoomLost,
        [](auto& t) { t.nextEntryAnswers(1006), t.listener->flow->enterAgain(), t.settle(); }, Stage::ChatOnly,
        Wait::ForHost, true, false, {}, {}},
    {"audio room lost", "host joins the group", audioRoomLost,
        [](auto& t) {
            t.listener->imClient->simulateMemberUpdate(
                QStringLiteral("42"), im::membertip::kJoin, {im::MemberInfo{kFlowHostUid, 0, {}}});
            t.settle();
        },
        Stage::InRoom, Wait::None, true, true, {"entered"}, {kCount, "101"}},

    // The faults found from outside, end to end on the flow.
    {"fault 1: through a refused start", "the try from the group", waitingForTheGroup,
        [](auto& t) { t.openHost(), t.start(false), t.tick(); }, Stage::ChatOnly, Wait::ForStart, false, false,
        {"chat 0"}, {kLookUp, "101"}},
    {"fault 2: through a refused start", "host leaves, comes back and starts", throughARefusedStart,
        [](auto& t) { t.hostLeaves(), t.hostComesBack(), t.start(); }, Stage::InRoom, Wait::None, true, true,
        {"on air", "entered"}, {kCount}},
    // Issue 68, fault 2: the card said not started, the host's 105 went out
    // before the listener's join landed.
    {"fault 2b: opening a scheduled live", "the host started as it opened", [](auto& t) { t.openHost(), t.start(); },
        [](auto& t) { t.openListener(kNotStarted); }, Stage::InRoom, Wait::None, true, true,
        {"chat 0", "on air", "entered"}, {kLookUp, kCount, "101"}},
    {"fault 3: waiting for the group", "the try from the group 1006, then 105", waitingForTheGroup,
        [](auto& t) {
            t.openHost();
            t.nextEntryAnswers(1006); // the audio room of the flow's own try
            t.tick();
            t.start();
            t.tick();
        },
        Stage::InRoom, Wait::None, true, true, {"chat 0", "on air", "entered"}, {kLookUp, kCount, "101"}},
    {"fault 4: in the room", "service away 5 s, 10003, 30 s later", inTheRoom,
        [](auto& t) {
            t.nextEntryAnswers(audio::code::kHostAbsent);
            t.restartService();
            for (int i = 0; i < 15; ++i)
                t.tick();
        },
        Stage::InRoom, Wait::None, true, true, {"audio exit 1005", "host absent", "chat 0 host absent", "entered"},
        {kCount, "101"}},
};

class FlowStatesTable : public FlowStatesTest { };

// Every row from a fresh live.
TEST_F(FlowStatesTable, EveryStateOfAListenerMeetsEveryEventAsItsRowSays)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(row));
        startOver();
        row.bringInto(*this);
        mark();
        row.happen(*this);
        settle();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(outcome(listener->flow->stage(), BLListenerWait::name(listener->flow->listenerWait()), onAir(),
                      hears(), seen(), sent()),
            outcome(row.stage, BLListenerWait::name(row.wait), row.onAir, row.hears, row.seen, row.sent));
        EXPECT_FALSE(host && host->flow->room().roomState != kLiving && host->context && host->context->micOn())
            << row << ": a host not on air is never heard";
        if (host)
            expectHostRules(::testing::PrintToString(row));
    }
}

// ---- The host ------------------------------------------------------------------

struct HostRow {
    const char* state;
    const char* event;
    std::function<void(FlowStatesTest&)> happen;
    Stage stage;
    bool onAir;
    // The microphone open: whoever is in the audio room hears the host.
    bool micOpen;
    QStringList seen;
    QStringList sent;
};

const HostRow kHostRows[] = {
    {"waiting for the start", "start", [](auto& t) { t.start(); }, Stage::InRoom, true, true, {"entered", "started"},
        {"/room/start 42", kCount}},
    {"waiting for the start", "start refused", [](auto& t) { t.start(false); }, Stage::InRoom, false, false,
        {"entered", "start failed 没有权限"}, {"/room/start 42", kCount}},
    {"waiting for the start", "start refused, then started", [](auto& t) { t.start(false), t.start(); }, Stage::InRoom,
        true, true, {"entered", "start failed 没有权限", "started"}, {"/room/start 42", kCount, "/room/start 42"}},
    {"waiting for the start", "start held, mic",
        [](auto& t) {
            t.host->endpoints.holdStart = true;
            t.start();
        },
        Stage::InRoom, false, false, {"entered"}, {"/room/start 42", kCount}},
    // Fault 5: the start's answer comes while the host enters again (an
    // activation after 1005), and that entry fails.
    {"starting", "refused during a failed entry, start again",
        [](auto& t) { t.startAnsweredDuringAFailedEntry(false), t.start(); }, Stage::InRoom, true, true, {}, {}},
    {"starting", "started during a failed entry, activation",
        [](auto& t) { t.startAnsweredDuringAFailedEntry(true), t.host->flow->enterAgain(), t.settle(); }, Stage::InRoom,
        true, true, {}, {}},
    // A start that failed is over: nothing but the next tap enters the
    // audio room, whatever the flow meets meanwhile.
    {"start failed as the links went", "links back", [](auto& t) { t.startFailsAsTheHostsLinksGo(), t.hostsLinksBack(); },
        Stage::ChatOnly, false, false, {"enter failed 1006", "chat 10025"}, {}},
    {"start failed as the links went", "links back, a minute passes",
        [](auto& t) {
            t.startFailsAsTheHostsLinksGo(), t.hostsLinksBack();
            for (int i = 0; i < 30; ++i)
                t.tick();
        },
        Stage::ChatOnly, false, false, {"enter failed 1006", "chat 10025"}, {}},
    {"start failed as the links went", "links back, start",
        [](auto& t) { t.startFailsAsTheHostsLinksGo(), t.hostsLinksBack(), t.start(); }, Stage::InRoom, true, true,
        {"enter failed 1006", "chat 10025", "entered", "started"}, {"/room/start 42", kCount}},
    {"start failed (its audio room refused)", "activation",
        [](auto& t) {
            t.host->context->failNextEnter(1006);
            t.start();
            t.host->flow->enterAgain();
            t.settle();
        },
        Stage::ChatOnly, false, false, {"enter failed 1006", "chat 10025"}, {}},
};

TEST_F(FlowStatesTable, TheHostIsHeardOnlyFromASuccessfulStartOn)
{
    for (const HostRow& row : kHostRows) {
        SCOPED_TRACE(std::string(row.state) + " + " + row.event);
        startOver();
        openHost();
        const qsizetype logMark = host->recorder.steps().size();
        const qsizetype callMark = host->endpoints.calls.size();
        row.happen(*this);
        settle();
        const bool micOpen = host->context && host->context->micOn();
        const QStringList seen = row.seen.isEmpty() ? QStringList() : host->recorder.steps().mid(logMark);
        const QStringList sent = row.sent.isEmpty() ? QStringList() : host->endpoints.calls.mid(callMark);
        EXPECT_EQ(outcome(host->flow->stage(), "-", host->flow->room().roomState == kLiving, micOpen, seen, sent),
            outcome(row.stage, "-", row.onAir, row.micOpen, row.seen, row.sent));
        expectHostRules(std::string(row.state) + " + " + row.event);
    }
}

// The host taps 开始 while its first entry, the chat group of a live not
// started, is on its way: the start waits for that entry and goes on.
TEST_F(FlowStatesTable, AStartTappedWhileTheHostsGroupIsJoinedGoesOnAir)
{
    // A host signed in to the real-time services already (an earlier room
    // of this run) enters at once: its group's answer is still to come.
    Member& member = openHost();
    member.flow = std::make_unique<BLLiveRoomFlow>(*member.client, member.endpoints, member.recorder,
                                                   roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
    settle();
    host->flow->loginLiveSDK();
    ASSERT_EQ(host->flow->stage(), Stage::Entering);
    tapStart(*host);
    settle();
    EXPECT_EQ(host->flow->stage(), Stage::InRoom);
    EXPECT_EQ(host->flow->room().roomState, kLiving);
    EXPECT_TRUE(host->context && host->context->micOn());
    EXPECT_TRUE(host->endpoints.calls.contains(QStringLiteral("/room/start %1").arg(kRoomId)));
}

// ---- Every state meets every event ---------------------------------------------

struct Reach {
    const char* name;
    std::function<void(FlowStatesTest&)> reach;
};

struct Happening {
    const char* name;
    std::function<void(FlowStatesTest&)> happen;
};

void askingTheOnAirState(FlowStatesTest& t)
{
    waitingForTheGroup(t);
    t.openHost();
    t.start();
    t.listener->endpoints.holdLookUps = true;
    t.tick();
}
void outsideTheGroupAfterAFailedRejoin(FlowStatesTest& t)
{
    waitingForTheStart(t);
    t.listener->imClient->failNext(im::FakeIMClient::Op::JoinGroup, 6014);
    t.linkBlip();
}

// Every state a listener waits in, each reached by a path a user takes.
const Reach kListenerStates[] = {
    {"waiting for the group", waitingForTheGroup},
    {"asking the on-air state", askingTheOnAirState},
    {"waiting for the start", waitingForTheStart},
    {"waiting for the host", waitingForTheHost},
    {"in the room", inTheRoom},
    {"audio room lost", audioRoomLost},
    {"outside the group after a failed rejoin", outsideTheGroupAfterAFailedRejoin},
};

// Every event, each able to meet any state.
const Happening kEvents[] = {
    {"105", [](auto& t) { t.hostStarts(); }},
    {"start refused", [](auto& t) { t.hostStartRefused(); }},
    {"103", [](auto& t) { t.hostEndsLive(); }},
    {"1005", [](auto& t) { t.audioRoomCloses(); }},
    {"entry answers 1006", [](auto& t) { t.entryAnswers(1006); }},
    {"entry answers 4029", [](auto& t) { t.entryAnswers(4029); }},
    {"entry answers 10003", [](auto& t) { t.entryAnswers(audio::code::kHostAbsent); }},
    {"links go and come back", [](auto& t) { t.whileTheLinksAreAway([] {}); }},
    {"a 105 inside the links' gap", [](auto& t) { t.whileTheLinksAreAway([&t] { t.hostStarts(); }); }},
    {"a 103 inside the links' gap",
        [](auto& t) {
            t.linksGo();
            t.hostEndsLive();
            t.linksBack();
        }},
    {"cancelled inside the links' gap",
        [](auto& t) {
            t.ensureHost();
            t.linksGo();
            // Only a live that has not started can be cancelled; one on
            // air ends (the row above).
            if (t.live->state == kNotStarted)
                t.live->state = BLLiveRoomFlow::kRoomCancelled;
            t.linksBack();
        }},
    {"the host cancels", [](auto& t) { t.hostCancels(); }},
    {"the host cancels inside the links' gap", [](auto& t) { t.whileTheLinksAreAway([&t] { t.hostCancels(); }); }},
    {"cancelled where the host is not in the group", [](auto& t) { t.cancelledElsewhere(); }},
    {"the rejoin answers 6014",
        [](auto& t) {
            t.listener->imClient->failNext(im::FakeIMClient::Op::JoinGroup, 6014);
            t.linkBlip();
        }},
    {"the look-up fails",
        [](auto& t) {
            t.listener->endpoints.lookUpFails = true;
            t.linkBlip();
            t.tick();
        }},
    {"the look-up answers on air again",
        [](auto& t) {
            t.linksGo();
            t.hostStarts();
            t.serviceSaysOnAirAgain();
            t.linksBack();
        }},
    {"the look-up is slow across a link blip",
        [](auto& t) {
            t.listener->endpoints.holdLookUps = true;
            t.linkBlip();
            t.hostStarts();
        }},
    {"the host leaves and comes back", [](auto& t) { t.hostLeavesAndComesBack(); }},
    {"the host comes back into a new audio room", [](auto& t) { t.hostComesBackIntoANewAudioRoom(false); }},
    {"the host rejoins the group", [](auto& t) { t.hostComesBackIntoANewAudioRoom(true); }},
    {"activation", [](auto& t) { t.listener->flow->enterAgain(), t.settleAll(); }},
    {"time passes", [](auto& t) { t.tick(); }},
    {"close", [](auto& t) { t.listener->flow->close(), t.settleAll(); }},
};

// Each state, reached from a fresh live, meets each event; the rules hold
// after the path, after the event and after each timed try of the minute
// that follows.
TEST_F(FlowStatesTable, EveryListenerStateMeetsEveryEventAndNoWaitIsDead)
{
    for (const Reach& state : kListenerStates) {
        for (const Happening& event : kEvents) {
            const std::string step = std::string(state.name) + " + " + event.name;
            SCOPED_TRACE(step);
            startOver();
            state.reach(*this);
            settleAll();
            ASSERT_NE(listener, nullptr);
            expectRules(std::string(state.name));
            event.happen(*this);
            settleAll();
            expectRules(step);
            expectTheEnd(step);
            if (HasFailure())
                return; // the first row that fails says enough
        }
    }
}

// ---- The host out of its audio room ------------------------------------------

void hostOnAirInItsRoom(FlowStatesTest& t)
{
    t.openHost(kLiving);
}
void hostOnAirAfter1005(FlowStatesTest& t)
{
    t.openHost(kLiving);
    t.host->context->simulateRoomClosed();
    t.settleAll();
}
// The start is answered while the host's audio room is closed.
void startAnsweredOutOfTheRoom(FlowStatesTest& t)
{
    t.openHost();
    t.host->endpoints.holdStart = true;
    t.tapStart(*t.host);
    t.settleAll();
    t.host->context->simulateRoomClosed();
    t.settleAll();
    t.host->endpoints.holdStart = false;
    t.host->endpoints.releaseStart();
    t.settleAll();
}

const Reach kHostStates[] = {
    {"host on air in its room", hostOnAirInItsRoom},
    {"host on air after its 1005", hostOnAirAfter1005},
    {"start answered out of the audio room", startAnsweredOutOfTheRoom},
};

const Happening kHostEvents[] = {
    {"time passes", [](auto& t) { t.tick(); }},
    {"1005",
        [](auto& t) {
            if (t.host->flow->audioEntered())
                t.host->context->simulateRoomClosed();
            t.settleAll();
        }},
    {"entry answers 1006",
        [](auto& t) {
            t.host->context->failNextEnter(1006);
            t.tick();
        }},
    {"link blip",
        [](auto& t) {
            t.host->imClient->simulateLinkLost();
            t.settleAll();
            t.host->imClient->simulateReconnected();
            t.settleAll();
        }},
    {"the rejoin answers 6014",
        [](auto& t) {
            t.host->imClient->failNext(im::FakeIMClient::Op::CreateGroup, 6014);
            t.host->imClient->failNext(im::FakeIMClient::Op::JoinGroup, 6014);
            t.host->imClient->simulateLinkLost();
            t.settleAll();
            t.host->imClient->simulateReconnected();
            t.settleAll();
        }},
    {"activation", [](auto& t) { t.host->flow->enterAgain(), t.settleAll(); }},
};

// From a fresh live, the host's state meets the event (its links back
// after it, when asked) and a minute of timed tries: the host's rules hold
// after the path, the event and each try.
void hostMeetsThenAMinute(FlowStatesTest& t, const Reach& state, const Happening& event, const std::string& step,
                          bool linksBack = false)
{
    t.startOver();
    state.reach(t);
    t.settleAll();
    t.expectHostRules(state.name);
    event.happen(t);
    t.settleAll();
    t.expectHostRules(step);
    if (linksBack)
        t.hostsLinksBack();
    for (int i = 0; i < 30; ++i) {
        t.time.advance(BLLiveRoomFlow::kLaterEntryInterval);
        t.settleAll();
        t.expectHostRules(step + ", " + std::to_string(2 * (i + 1)) + " s later");
    }
}

// A host on air is back in its audio room within a minute whatever met it,
// and is told "直播中" only in there; a listener who joins it hears it.
TEST_F(FlowStatesTable, AHostOnAirOutOfItsAudioRoomIsBackInItWithinAMinute)
{
    for (const Reach& state : kHostStates) {
        for (const Happening& event : kHostEvents) {
            const std::string step = std::string(state.name) + " + " + event.name;
            SCOPED_TRACE(step);
            hostMeetsThenAMinute(*this, state, event, step);
            EXPECT_TRUE(hostOnAirInItsRoom()) << step << ": the host is not back in its audio room";
            const bool started = &state == &kHostStates[2];
            EXPECT_EQ(host->recorder.log.count(QStringLiteral("started")), started ? 1 : 0)
                << step << ": told once, in the audio room";
            openListener(kNotStarted);
            settleAll();
            EXPECT_TRUE(hears()) << step << ": a listener who opens the live hears the host";
            if (HasFailure())
                return;
        }
    }
}

// ---- A host whose start failed -------------------------------------------------

void startFailedAsTheLinksWent(FlowStatesTest& t)
{
    t.openHost();
    t.startFailsAsTheHostsLinksGo();
}
void startsAudioRoomRefused(FlowStatesTest& t)
{
    t.openHost();
    t.host->context->failNextEnter(1006);
    t.start();
}
void startRefused(FlowStatesTest& t)
{
    t.openHost();
    t.start(false);
    t.host->endpoints.startSucceeds = true;
}
void startNowsAudioRoomRefused(FlowStatesTest& t)
{
    t.openHostStartingNow(1006);
}

const Reach kFailedStarts[] = {
    {"start failed as the links went", startFailedAsTheLinksWent},
    {"start's audio room refused", startsAudioRoomRefused},
    {"start refused", startRefused},
    {"opened to start now, its audio room refused", startNowsAudioRoomRefused},
};

// A host told its start failed is not on air, and not in a new audio room,
// until its user taps 开始 again, whatever meets it and its links' return
// for a minute; the next tap puts it on air (a tap that fails again, on an
// entry failure still scripted, is told, and the user taps once more).
TEST_F(FlowStatesTable, AHostWhoseStartFailedGoesOnAirOnlyOnItsNextTap)
{
    for (const Reach& state : kFailedStarts) {
        for (const Happening& event : kHostEvents) {
            const std::string step = std::string(state.name) + " + " + event.name;
            SCOPED_TRACE(step);
            hostMeetsThenAMinute(*this, state, event, step, true);
            EXPECT_TRUE(host->recorder.log.contains(QStringLiteral("enter failed 1006"))
                        || host->recorder.log.contains(QStringLiteral("start failed 没有权限")))
                << step << ": the host was told its start failed";
            EXPECT_EQ(live->state, kNotStarted) << step;
            EXPECT_FALSE(host->flow->isOnAir()) << step;
            EXPECT_FALSE(host->flow->room().startNow) << step << ": the start is offered again";
            EXPECT_FALSE(host->recorder.log.contains(QStringLiteral("started"))) << step;

            for (int taps = 0; taps < 2 && !hostOnAirInItsRoom(); ++taps) {
                tapStart(*host);
                settleAll();
            }
            EXPECT_TRUE(hostOnAirInItsRoom()) << step << ": the next tap starts the live";
            EXPECT_EQ(host->recorder.log.count(QStringLiteral("started")), 1) << step;
            if (HasFailure())
                return;
        }
    }
}

} // namespace

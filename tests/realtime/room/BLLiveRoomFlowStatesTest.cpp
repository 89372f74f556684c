// Every state of a member's way into a live room and every event that can
// meet it, as one table: the stage after, what the member sees (the live on
// air or not, the texts its owner shows) and hears (the host's microphone,
// when the member is in the audio room), and what it sent. The rule the
// rows hold: a live is on air for a listener only when it was told so (105,
// or the service's answer), and nobody hears a host before its start was
// answered with success.
#include "LiveRoomFlowFixture.h"

#include <ostream>

namespace {

using namespace flowtest;
using Stage = BLLiveRoomFlow::Stage;

class FlowStatesTest : public BLLiveRoomFlowTest {
public:
    using BLLiveRoomFlowTest::arrived;
    using BLLiveRoomFlowTest::logged;
    using BLLiveRoomFlowTest::restartService;
    using BLLiveRoomFlowTest::settle;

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
        host->flow->startLiveNow();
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
    // The host ends the live (103).
    void hostEnds()
    {
        host->flow->sendMessage(BLRoomMessageTypeEndRoom);
        arrived(logged(*listener, QStringLiteral("ended by 103")));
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

using Wait = BLListenerWait::State;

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

constexpr qint64 kNotStarted = BLLiveRoomFlow::kRoomNotStarted;
constexpr qint64 kLiving = BLLiveRoomFlow::kRoomLiving;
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
        Stage::ChatOnly, Wait::ForStart, false, false, {"chat 0"}, {"101"}},
    {"opening a scheduled live", "10010", [](auto&) {}, [](auto& t) { t.openListener(kNotStarted); }, Stage::Idle,
        Wait::ForChatGroup, false, false, {"chat 10010"}, {}},
    {"opening a live starting now", "host counting down", [](auto&) {},
        [](auto& t) { t.openListener(kNotStarted, true); }, Stage::Idle, Wait::ForChatGroup, false, false,
        {"chat 10010"}, {}},

    // Waiting for the host's chat group (10010).
    {"waiting for the group", "still missing", waitingForTheGroup, [](auto& t) { t.tick(); }, Stage::Idle,
        Wait::ForChatGroup, false, false, {"chat 10010"}, {}},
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
        Stage::Idle, Wait::ForChatGroup, false, false, {"chat 6014"}, {}},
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
        Wait::ForStart, false, false, {"chat 0"}, {}},
    {"waiting for the start", "103", waitingForTheStart, [](auto& t) { t.hostEnds(); }, Stage::Closing, Wait::ForStart,
        false, false, {"ended by 103"}, {}},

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
        members.clear();
        service = std::make_shared<im::FakeIMService>();
        live = std::make_shared<ServiceLive>();
        host = listener = nullptr;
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
};

TEST_F(FlowStatesTable, TheHostIsHeardOnlyFromASuccessfulStartOn)
{
    for (const HostRow& row : kHostRows) {
        SCOPED_TRACE(std::string(row.state) + " + " + row.event);
        members.clear();
        service = std::make_shared<im::FakeIMService>();
        live = std::make_shared<ServiceLive>();
        host = listener = nullptr;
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
    host->flow->startLiveNow();
    settle();
    EXPECT_EQ(host->flow->stage(), Stage::InRoom);
    EXPECT_EQ(host->flow->room().roomState, kLiving);
    EXPECT_TRUE(host->context && host->context->micOn());
    EXPECT_TRUE(host->endpoints.calls.contains(QStringLiteral("/room/start %1").arg(kRoomId)));
}

} // namespace

// Entering a live room by role and state of the live, over the messaging
// and audio fakes: what reaches the service and the chat group, in which
// order, the toasts, and the one state timer.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLCountDownView.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveLabel.h"
#include "realtime/BLLiveRoomSender.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLRoomMessage.h"

namespace roomtest {

namespace im = sdk::im;

enum class Live { Scheduled, Running, StartNow };

struct EnterCase {
    bool host;
    Live live;
    int code;
    QStringList paths;
    int sent101;
    int sent105;
    bool timer;
    QString toast;
};

std::ostream& operator<<(std::ostream& out, const EnterCase& c)
{
    static const char* lives[] = {"scheduled", "running", "start-now"};
    return out << (c.host ? "host " : "listener ") << lives[int(c.live)] << " code " << c.code;
}

class RoomEnterTest : public RoomTest, public ::testing::WithParamInterface<EnterCase> {};

const QString kHostFailed = QStringLiteral("主播大大，您的直播间有小情绪了开播失败，请重新进入安抚TA");
const QString kListenerFailed = QStringLiteral("直播间受到灵魂暴击，重新进入拯救TA");
const QStringList kCounted = {"/room/countwatcher"};
const QStringList kStarted = {"/room/start", "/room/countwatcher"};
const QStringList kLookedUp = {"/room/queryById"};

// Codes of the chat group come from the messaging fake; codes of the
// audio room from the audio fake.
TEST_P(RoomEnterTest, EnteringAnswersEachCodeAsTheRoomExpects)
{
    const EnterCase c = GetParam();
    std::optional<Peer> peer;
    // The group exists already: made by the host itself before (10025), or
    // by somebody else (10021); listeners find it made by the host.
    const bool groupExists = c.host && !(c.live == Live::Scheduled) && (c.code == 10021 || c.code == 10025);
    if (!c.host || groupExists)
        peer.emplace(c.code == 10021 ? kListenerUid + 1 : kHostUid);
    signIn(c.host ? kHostUid : kListenerUid);
    signInRealtime(c.host ? kHostUid : kListenerUid);
    const bool chatOnly = c.live == Live::Scheduled;
    const bool groupCode = !groupExists && (c.code == 10021 || c.code == 10025 || (chatOnly && c.code != 0));
    if (groupCode)
        Realtime::shared().imClient->failNext(c.host ? im::FakeIMClient::Op::CreateGroup : im::FakeIMClient::Op::JoinGroup,
                                              c.code);
    else if (c.code != 0)
        Realtime::shared().context->failNextEnter(c.code);

    const qint64 state = c.live == Live::Running ? BLRoom::Living : BLRoom::NotStarted;
    auto* screen = open(room(state, c.live == Live::StartNow));
    settle(3500ms);

    EXPECT_EQ(roomPaths(), c.paths) << c;
    EXPECT_EQ(messages->countAfterWaiting("101", c.sent101), c.sent101) << c;
    EXPECT_EQ(messages->countAfterWaiting("105", c.sent105), c.sent105) << c;
    EXPECT_EQ(screen->isStateTimerRunning(), c.timer) << c;
    EXPECT_EQ(hud.lastToast(), c.toast) << c;
}

INSTANTIATE_TEST_SUITE_P(
    RolesStatesAndCodes, RoomEnterTest,
    ::testing::Values(
        // A scheduled live: the chat group only.
        EnterCase{true, Live::Scheduled, 0, {}, 0, 0, true, {}},
        EnterCase{true, Live::Scheduled, 10021, {}, 0, 0, true, {}},
        EnterCase{true, Live::Scheduled, 10025, {}, 0, 0, true, {}},
        EnterCase{true, Live::Scheduled, 10003, {}, 0, 0, false, {}},
        EnterCase{true, Live::Scheduled, 6014, {}, 0, 0, false, {}},
        // A listener's join asks the service's room once, whatever it
        // answered: the start may have gone by.
        EnterCase{false, Live::Scheduled, 0, kLookedUp, 1, 0, true, {}},
        EnterCase{false, Live::Scheduled, 10021, kLookedUp, 0, 0, true, {}},
        EnterCase{false, Live::Scheduled, 10025, kLookedUp, 0, 0, true, {}},
        // A join that failed is tried again 2 s later, and asks again.
        EnterCase{false, Live::Scheduled, 10003, kLookedUp + kLookedUp, 1, 0, true, {}},
        EnterCase{false, Live::Scheduled, 6014, kLookedUp + kLookedUp, 1, 0, true, {}},
        // A live on air: the audio room with the chat group.
        EnterCase{true, Live::Running, 0, kCounted, 0, 0, true, {}},
        EnterCase{true, Live::Running, 10025, kCounted, 0, 0, true, {}},
        EnterCase{true, Live::Running, 10021, kCounted, 0, 0, true, {}},
        EnterCase{true, Live::Running, 10003, {}, 0, 0, false, kHostFailed},
        EnterCase{true, Live::Running, 1001, {}, 0, 0, false, kHostFailed},
        EnterCase{false, Live::Running, 0, kCounted, 1, 0, true, {}},
        // The wait for the host tries the audio room again 2 s later.
        EnterCase{false, Live::Running, 10003, kCounted, 1, 0, true, QStringLiteral("播主暂时不在")},
        EnterCase{false, Live::Running, 1001, {}, 0, 0, false, kListenerFailed},
        // A live that starts now: the host starts it once in.
        EnterCase{true, Live::StartNow, 0, kStarted, 0, 1, true, QStringLiteral("观众可以听到你说话了")},
        EnterCase{true, Live::StartNow, 1001, {}, 0, 0, false, kHostFailed},
        // Not on air until its host's start: the chat group only.
        EnterCase{false, Live::StartNow, 0, kLookedUp, 1, 0, true, {}}));

TEST_F(RoomTest, ASignInFailureShowsItsToastAndEntersNothing)
{
    signIn(kListenerUid);
    Realtime::shared().imClient->failNext(im::FakeIMClient::Op::Login, 6208);
    auto* screen = open(room(BLRoom::Living, false));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("登录直播失败"));
    EXPECT_TRUE(roomPaths().isEmpty());
    EXPECT_FALSE(screen->isStateTimerRunning());
}

TEST_F(RoomTest, AWaitingListenerAnnouncesItselfOnceAndEntersTheAudioRoomOnTheHostsStart)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    EXPECT_EQ(messages->countAfterWaiting("101", 1), 1);
    EXPECT_EQ(roomPaths(), kLookedUp) << "the join asks the room's state; no count-in on the chat group alone";
    ASSERT_NE(h->child<BLLiveLabel>("statrTimeLabel"), nullptr);

    peer.send(BLRoomMessageTypeLiveStarted);
    bltest::waitUntil([&] { return screen->room().roomState() == BLRoom::Living; });
    settle();
    EXPECT_EQ(roomPaths(), kLookedUp + kCounted);
    EXPECT_EQ(messages->countAfterWaiting("101", 1), 1) << "the chat group's 101 counts for the audio room";
    EXPECT_EQ(screen->room().roomState(), BLRoom::Living);
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播中"));
    EXPECT_EQ(h->child<BLLiveLabel>("statrTimeLabel"), nullptr);
    EXPECT_TRUE(screen->isStateTimerRunning());
    h->grab(QStringLiteral("room-listener-375"));
}

TEST_F(RoomTest, AClosedAudioRoomIsEnteredAgainOnActivationAndTheListenerAnnouncesItselfAgain)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::Living, false));
    ASSERT_EQ(messages->countAfterWaiting("101", 1), 1);
    BLLiveRoomFlowDelegate& asFlowDelegate = *screen;
    hud.toasts.clear();
    // The service closes the audio room (1005): the flow knows it too, and
    // enters again on the activation, or on its own timer.
    Realtime::shared().context->simulateRoomClosed();
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->avRoomClosed(); }));
    EXPECT_TRUE(hud.toasts.isEmpty()) << "the room went; leaving did not fail";

    platform::Application::shared().setApplicationState(platform::Application::State::Background);
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
    settle();
    EXPECT_EQ(messages->countAfterWaiting("101", 2), 2);
    EXPECT_EQ(roomPaths(), (QStringList{"/room/countwatcher", "/room/countwatcher"}));
    EXPECT_FALSE(screen->avRoomClosed()) << "a successful entry clears the record";

    asFlowDelegate.audioRoomExited(1001);
    EXPECT_FALSE(screen->avRoomClosed()) << "only 1005 arms the re-entry";
    EXPECT_TRUE(screen->isStateTimerRunning());
    EXPECT_TRUE(hud.toasts.isEmpty()) << "nobody asked to leave";
}

// The service went down and came back, or the host's client died: the
// audio room closes under host and listener alike, which is no exit that
// failed.
TEST_F(RoomTest, AnAudioRoomClosedByTheServiceIsNoFailedExitForHostOrListener)
{
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "listener");
        std::optional<Peer> peer;
        if (!host)
            peer.emplace();
        signIn(host ? kHostUid : kListenerUid);
        signInRealtime(host ? kHostUid : kListenerUid);
        auto* screen = open(room(BLRoom::Living, false));
        ASSERT_TRUE(bltest::waitUntil([&] { return screen->flow()->audioEntered(); }));
        hud.toasts.clear();
        Realtime::shared().context->simulateRoomClosed();
        ASSERT_TRUE(bltest::waitUntil([&] { return screen->avRoomClosed(); }));
        settle();
        EXPECT_TRUE(hud.toasts.isEmpty()) << hud.toasts.join(' ').toStdString();
        closeRoomAndSignOut();
    }
}

// A listener who opens a scheduled live before its host made the chat
// group waits, and joins the group once it is there. The host's start
// then takes it into the audio room; when the host went on air before
// the listener was in the group, the start (105) never reached it, and
// the service's room, looked up on joining, tells it so.
TEST_F(RoomTest, AListenerBeforeTheHostsChatGroupJoinsItOnceItIsThereAndSeesTheLiveOnAirOnlyWhenTold)
{
    for (const bool onAirBeforeTheJoin : {false, true}) {
        SCOPED_TRACE(onAirBeforeTheJoin ? "the host went on air already" : "the host starts later");
        signIn(kListenerUid);
        signInRealtime(kListenerUid);
        auto* screen = open(room(BLRoom::NotStarted, false));
        settle();
        ASSERT_EQ(screen->flow()->chatGroupCode(), im::code::kGroupNotFound);
        EXPECT_TRUE(hud.toasts.isEmpty()) << "the card says the live has not started";
        EXPECT_FALSE(screen->isStateTimerRunning());

        std::optional<Peer> host;
        host.emplace();
        // The service's room, which the listener looks up on joining.
        api.answers["/room/queryById"] = bltest::CannedReply::envelope(
            200, QStringLiteral("ok"), Api::roomBody(onAirBeforeTheJoin ? BLRoom::Living : BLRoom::NotStarted));
        settle(std::chrono::milliseconds(BLLiveRoomFlow::kLaterEntryInterval) + 100ms);
        ASSERT_EQ(messages->countAfterWaiting("101", 1), 1);
        if (!onAirBeforeTheJoin) {
            EXPECT_EQ(screen->flow()->stage(), BLLiveRoomFlow::Stage::ChatOnly);
            EXPECT_TRUE(screen->isStateTimerRunning());
            EXPECT_EQ(roomPaths(), kLookedUp + kLookedUp) << "once for each join: the group missing, then there";
            EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播未开始"));
            host->send(BLRoomMessageTypeLiveStarted);
        }
        ASSERT_TRUE(bltest::waitUntil([&] { return screen->flow()->audioEntered(); }));
        settle();
        EXPECT_EQ(roomPaths(), kLookedUp + kLookedUp + kCounted);
        EXPECT_EQ(screen->room().roomState(), BLRoom::Living);
        EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播中"));
        EXPECT_EQ(h->child<BLLiveLabel>("statrTimeLabel"), nullptr);
        EXPECT_TRUE(screen->isStateTimerRunning());
        EXPECT_TRUE(hud.toasts.isEmpty());
        closeRoomAndSignOut();
        host.reset();
        api.paths.clear();
        messages->raw.clear();
    }
}

TEST_F(RoomTest, TheHostsStartCountsDownEntersThreeSecondsLaterAndGoesOnAir)
{
    signIn(kHostUid);
    signInRealtime(kHostUid);
    auto* screen = open(room(BLRoom::NotStarted, false, 300));
    ASSERT_TRUE(screen->isStateTimerRunning()) << "in the chat group";
    hud.toasts.clear();

    h->grab(QStringLiteral("room-host-waiting-375"));
    screen->startLive();
    auto* overlay = h->child<BLCountDownView>("countDownOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->shownImageName(), QStringLiteral("pic_countdown_3"));
    settle(2700ms);
    EXPECT_TRUE(roomPaths().isEmpty()) << "the audio room waits for the count-down";
    settle(600ms);
    EXPECT_EQ(roomPaths(), kStarted);
    EXPECT_EQ(messages->countAfterWaiting("105", 1), 1);
    EXPECT_EQ(hud.toasts, QStringList{"观众可以听到你说话了"});
    EXPECT_EQ(screen->room().roomState(), BLRoom::Living);
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播中"));
    EXPECT_EQ(h->child<BLCountDownView>("countDownOverlay"), nullptr);
}

// The overlay is made before the room sizes it: the "3" still springs in
// the middle of the disc over the avatar, at every screen size.
class CountDownAtSizes : public RoomTest, public ::testing::WithParamInterface<QString> {};

TEST_P(CountDownAtSizes, TheThreeSpringsInTheMiddleOfTheDisc)
{
    h = std::make_unique<bltest::ScreenHarness>(GetParam());
    signIn(kHostUid);
    signInRealtime(kHostUid);
    auto* screen = open(room(BLRoom::NotStarted, false, 300));
    screen->startLive();
    h->settle(std::chrono::milliseconds(500));
    auto* overlay = h->child<BLCountDownView>("countDownOverlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->shownImageName(), QStringLiteral("pic_countdown_3"));
    const QRectF disc(overlay->mapTo(&h->window(), QPoint()), overlay->size());
    EXPECT_EQ(disc.size(), QSizeF(164, 164));
    auto* digit = h->child("countDownDigit");
    ASSERT_NE(digit, nullptr);
    const QRectF shown(digit->mapTo(&h->window(), QPoint()), digit->size());
    EXPECT_TRUE(disc.contains(shown)) << "the digit lies inside the disc";
    EXPECT_NEAR(shown.center().x(), disc.center().x(), 1);
    EXPECT_NEAR(shown.center().y(), disc.center().y(), 1);
    // What the host sees: the white digit on the dark disc.
    const QImage grab = h->window().grab().toImage();
    const double scale = grab.devicePixelRatio();
    int white = 0;
    for (int y = int(disc.top() * scale); y < int(disc.bottom() * scale); ++y)
        for (int x = int(disc.left() * scale); x < int(disc.right() * scale); ++x)
            white += QColor(grab.pixel(x, y)).lightness() > 240 ? 1 : 0;
    EXPECT_GT(white, 100) << "white pixels of the digit in the disc";
    h->grab(QStringLiteral("room-host-countdown-") + GetParam().section('@', 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Screens, CountDownAtSizes,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("375x667@2"),
                                           QStringLiteral("414x736@3")));

TEST_F(RoomTest, AFailedStartShowsTheAnswerAndTheLiveStaysNotStarted)
{
    api.fail("/room/start", QStringLiteral("直播还没到开始时间"));
    signIn(kHostUid);
    h = std::make_unique<bltest::ScreenHarness>(); // the room's times on the screen's clock
    auto* screen = open(room(BLRoom::NotStarted, true, 0));
    settle(3500ms);
    settle();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("直播还没到开始时间"));
    EXPECT_FALSE(hud.toasts.contains(QStringLiteral("观众可以听到你说话了"))) << "nobody hears a refused start";
    EXPECT_EQ(screen->room().roomState(), BLRoom::NotStarted);
    EXPECT_EQ(messages->count("105"), 0);
    // The publish page's start-now live waits for a start like a planned one.
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播未开始"));
    auto* card = h->child<BLLiveInfomationView>("infoView");
    ASSERT_TRUE(card && card->hasCountDownView());
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("开始"));
}

TEST_F(RoomTest, ARefusedStartOffersTheStartAgainInPlaceAndOnlyTheStartThatHappenedIsHeard)
{
    auto* screen = openAsWaitingHost();
    api.fail("/room/start", QStringLiteral("直播还没到开始时间"));
    h->tap("countDownView");
    settle(3500ms);
    settle();
    EXPECT_EQ(hud.toasts, QStringList{"直播还没到开始时间"});
    EXPECT_EQ(screen->room().roomState(), BLRoom::NotStarted);
    EXPECT_EQ(messages->count("105"), 0);
    auto* card = h->child<BLLiveInfomationView>("infoView");
    ASSERT_TRUE(card && card->hasCountDownView()) << "the start button is back";
    EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("开始"));
    EXPECT_NE(h->child<BLLiveLabel>("statrTimeLabel"), nullptr);
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播未开始"));

    api.answers["/room/start"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), Api::roomBody(4));
    settle(3000ms); // the toast goes
    h->tap("countDownView");
    settle(3500ms);
    settle();
    EXPECT_EQ(roomPaths(), (QStringList{"/room/start", "/room/countwatcher", "/room/start"}))
        << "started from the audio room it is in";
    EXPECT_EQ(messages->countAfterWaiting("105", 1), 1);
    EXPECT_EQ(screen->room().roomState(), BLRoom::Living);
    EXPECT_EQ(hud.toasts, (QStringList{"直播还没到开始时间", "观众可以听到你说话了"}));
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播中"));
}

// The host taps 开始 and its real-time links go before the count-down ends:
// its audio room is not entered, and it reads that its start failed. The
// card offers 开始, 删除预告 and the start time again, as before the tap;
// the links' return starts nothing, and only the next tap starts the live.
TEST_F(RoomTest, AStartWhoseAudioRoomFailedIsOfferedAgainAndTheLinksReturnStartsNothing)
{
    auto* screen = openAsWaitingHost();
    Realtime& realtime = Realtime::shared();
    h->tap("countDownView");
    settle(1000ms);
    realtime.imClient->simulateLinkLost();
    realtime.context->failNextEnter(1006); // the audio link went too
    settle(2500ms);
    settle();
    EXPECT_EQ(hud.toasts, QStringList{kHostFailed});
    const auto expectOfferedAgain = [&](const char* when) {
        auto* card = h->child<BLLiveInfomationView>("infoView");
        ASSERT_TRUE(card && card->hasCountDownView()) << when << ": the start button is back";
        EXPECT_EQ(card->countDownView()->currentTitle(), QStringLiteral("开始")) << when;
        EXPECT_NE(card->cancelButton(), nullptr) << when << ": 删除预告";
        EXPECT_NE(h->child<BLLiveLabel>("statrTimeLabel"), nullptr) << when << ": the start time";
        EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播未开始")) << when;
        EXPECT_EQ(screen->room().roomState(), BLRoom::NotStarted) << when;
    };
    expectOfferedAgain("after the failure");
    const int entries = realtime.context->enterCount();

    realtime.imClient->simulateReconnected();
    settle(3000ms);
    settle(3000ms);
    EXPECT_EQ(realtime.context->enterCount(), entries) << "the links' return enters no audio room";
    EXPECT_FALSE(screen->flow()->audioEntered());
    EXPECT_FALSE(roomPaths().contains("/room/start"));
    EXPECT_EQ(messages->count("105"), 0);
    EXPECT_EQ(hud.toasts, QStringList{kHostFailed}) << "nobody is told the host is heard";
    expectOfferedAgain("after the links' return");

    h->tap("countDownView");
    settle(3500ms);
    settle();
    EXPECT_EQ(roomPaths(), (QStringList{"/room/start", "/room/countwatcher"}));
    EXPECT_EQ(messages->countAfterWaiting("105", 1), 1);
    EXPECT_TRUE(realtime.context->micOn());
    EXPECT_EQ(hud.toasts, (QStringList{kHostFailed, "观众可以听到你说话了"}));
    EXPECT_EQ(h->child<BLLiveStateView>("stateView")->titleLabel()->text(), QStringLiteral("直播中"));
}

// The member list is a listener's count-in on the chat group; the host who
// made the group asks for it once in its audio room.
TEST_F(RoomTest, TheHostWhoMakesTheChatGroupAsksForTheMemberListOnlyOnceOnAir)
{
    const QString group = QString::number(roomId());
    signIn(kHostUid);
    signInRealtime(kHostUid);
    auto* screen = open(room(BLRoom::NotStarted, false, 300));
    settle(3500ms);
    ASSERT_TRUE(screen->isStateTimerRunning()) << "in the chat group it made";
    EXPECT_NE(Realtime::shared().imClient->groupOfLastMembersQuery(), group);

    screen->startLive();
    settle(3500ms);
    settle();
    ASSERT_EQ(screen->room().roomState(), BLRoom::Living);
    EXPECT_EQ(Realtime::shared().imClient->groupOfLastMembersQuery(), group) << "asked once in the audio room";
}

TEST_F(RoomTest, TheStartButtonDoesNothingWhileNobodyIsSignedInToTheRealtimeServices)
{
    signIn(kHostUid);
    Realtime::shared().imClient->failNext(im::FakeIMClient::Op::Login, 6208);
    auto* screen = open(room(BLRoom::NotStarted, false, 300));
    ASSERT_TRUE(BMSDKClient::sharedClient().getLoginUser().isEmpty());
    screen->startLive();
    settle(3500ms);
    EXPECT_EQ(h->child<BLCountDownView>("countDownOverlay"), nullptr);
    EXPECT_TRUE(roomPaths().isEmpty());
}

TEST_F(RoomTest, BadRoomsAreLoggedAndNeverCrashTheScreen)
{
    logintest::LogCapture log;
    signIn(kListenerUid);
    BLRoom noIds = room(BLRoom::Living, false);
    noIds.setRoomID(0);
    auto* screen = open(noIds, true, std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("no room id"))) << log.text().toStdString();
    EXPECT_FALSE(screen->isStateTimerRunning());

    signIn(kHostUid);
    BLRoom badPush = room(BLRoom::Living, false);
    badPush.setPushFlow(QStringLiteral("file:///tmp/x"));
    auto* host = open(badPush);
    EXPECT_TRUE(log.text().contains(QStringLiteral("not rtmp or rtmps")));
    EXPECT_FALSE(host->flow()->relayStarted());
    EXPECT_FALSE(log.text().contains(QStringLiteral("sig-7"))) << "the signature is never logged";
}

TEST(BLLiveRoomSender, TasksRunInOrderOnTheRoomQueueAndNoneSendsOnceTheSenderIsGone)
{
    BLUser user;
    user.setUid(9);
    user.setName(QStringLiteral("听众"));
    BLUserInfo::saveUser(user);
    std::mutex mutex;
    QList<QByteArray> sent;
    QStringList labels;
    const auto whoSends = [] {
        return BLLiveRoomEndpoints::Account{BLUserInfo::uidString(), BLUserInfo::userName(), BLUserInfo::userHeadImage()};
    };
    auto sender = std::make_unique<BLLiveRoomSender>(whoSends, [&](const QByteArray& data) {
        std::lock_guard lock(mutex);
        sent << data;
        labels << platform::SerialQueue::currentLabel();
    });
    for (qint32 type : {101, 105, 210})
        sender->send(type);
    sender->waitIdle();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(labels.first(), QStringLiteral("com.bemo.bmLive"));
    const QJsonObject first = QJsonDocument::fromJson(sent.first()).object();
    EXPECT_EQ(first.value("t"), QJsonValue(QStringLiteral("101"))) << "the type goes as text";
    EXPECT_EQ(first.value("u"), QJsonValue(QStringLiteral("9")));
    EXPECT_TRUE(sent.first().contains('\n')) << "pretty-printed";
    EXPECT_EQ(QJsonDocument::fromJson(sent.last()).object().value("t").toString(), QStringLiteral("210"));

    // A task still queued when the sender goes sends nothing.
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    sender->queue().async([opened] { opened.wait(); });
    sender->send(200);
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        gate.set_value();
    });
    sender.reset();
    release.join();
    EXPECT_EQ(sent.size(), 3);
    BLUserInfo::removeUser();
}

} // namespace roomtest

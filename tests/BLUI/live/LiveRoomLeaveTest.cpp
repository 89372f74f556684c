// Every way out of a live room: the close button by role and state, the
// host's end and cancel with their confirmations, the end of the live
// reaching a listener, the end of the login, and the destructor; what is
// reported, which rooms are left, how the screen goes and that it closes
// down.
#include "LiveRoomFixture.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLUI/Live/BLFinishLiveViewController.h"
#include "BLUI/Live/BLInfoView.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "realtime/BLLiveRoomFlow.h"
#include "platform/AudioSession.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "platform/ui/Label.h"
#include "realtime/BLRoomMessage.h"

namespace roomtest {

namespace im = sdk::im;

// Fixture for the leave tests. Its helpers read the realtime service's chat group named after the
// room and the audio context's enter and exit counts, so each test can check which rooms a way out
// left behind.
class RoomLeaveTest : public RoomTest {
protected:
    // The group is keyed by the decimal room id, so groupExists() and inGroup() look up the same
    // group that the screen made or joined.
    QString group() const { return QString::number(roomId()); }
    bool groupExists() const { return Realtime::shared().service->groupExists(group()); }
    bool inGroup(qint64 uid) const
    {
        // Members are held as decimal uid strings, so the uid is converted before the lookup.
        return Realtime::shared().service->groupMembers(group()).contains(QString::number(uid));
    }
    bool inAudioRoom() const
    {
        // With no context, no audio room was ever made, and that counts as being outside one.
        auto context = Realtime::shared().context;
        // Inside while more enters than exits have been counted: 2 enters and 1 exit is inside,
        // while 2 and 2 is out.
        return context && context->enterCount() > context->exitCount();
    }
    // Signs the host in to both the API and the realtime service before opening, so the screen can
    // make the group. startNow is passed on to room().
    BLLiveViewController* openAsHost(qint64 state, bool startNow = false)
    {
        signIn(kHostUid);
        signInRealtime(kHostUid);
        return open(room(state, startNow));
    }
    // Null when no alert view is on screen, which the tests use to show that an alert went away.
    BLLiveAlertView* alert() const { return h->child<BLLiveAlertView>("BLLiveAlertView"); }
    // In these tests, index 0 keeps the live as it is and index 1 goes ahead with the end or the
    // delete.
    void tapAlert(int index)
    {
        // A failed ASSERT returns only from this helper, not from the calling test, which goes on
        // running.
        ASSERT_NE(alert(), nullptr);
        alert()->buttons().at(index)->click();
        settle();
    }
    // The close-down effects shared by every way out: the screen is flagged closed, the idle timer
    // is enabled again and the state timer is stopped.
    void expectClosedDown(BLLiveViewController* screen)
    {
        EXPECT_TRUE(screen->isClosedDown());
        EXPECT_FALSE(platform::IdleTimer::isDisabled()) << "the idle timer is back on";
        EXPECT_FALSE(screen->isStateTimerRunning());
    }
};

// A host peer is kept for the whole test, so the room the listener joins stays live until the
// close.
TEST_F(RoomLeaveTest, AListenerClosesOutOfBothRoomsAndBackToTheFirstPage)
{
    Peer host;
    signIn(kListenerUid);
    QPointer<BLLiveViewController> screen = open(room(BLRoom::Living, false));
    ASSERT_TRUE(inGroup(kListenerUid));
    EXPECT_TRUE(platform::IdleTimer::isDisabled());
    // Clears the recorded requests, so only those the close makes are compared.
    api.paths.clear();
    h->tap("closeButton");
    settle();
    // A listener's close sends only the likes report; it sends no end of the live.
    EXPECT_EQ(roomPaths(), QStringList{"/room/countlikes"});
    EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_closeroom"});
    EXPECT_FALSE(inGroup(kListenerUid));
    EXPECT_EQ(topScreenName(), QStringLiteral("BLViewController"));
    EXPECT_FALSE(platform::IdleTimer::isDisabled());
}

TEST_F(RoomLeaveTest, AHostClosingAScheduledLiveKeepsTheChatGroup)
{
    // A NotStarted room without startNow, opened by its host, stands for a scheduled live.
    auto* screen = openAsHost(BLRoom::NotStarted);
    ASSERT_TRUE(groupExists());
    // Clicks the button itself rather than going through h->tap; the close runs the same either
    // way.
    h->child<platform::Button>("closeButton")->click();
    settle();
    EXPECT_EQ(roomPaths(), QStringList{"/room/countlikes"}) << "the likes are reported all the same";
    EXPECT_TRUE(groupExists()) << "kept for the live to come";
    EXPECT_EQ(topScreenName(), QStringLiteral("BLViewController"));
    // The pointer is only needed to open the screen, so Q_UNUSED silences the warning.
    Q_UNUSED(screen);
}

TEST_F(RoomLeaveTest, AHostClosingANotStartedLiveAfterEnteringItsAudioRoomGoesOffAirButKeepsTheGroup)
{
    // The start is made to fail, so the room stays NotStarted even though startNow enters the
    // audio room after its delay.
    api.fail("/room/start", QStringLiteral("开播失败"));
    auto* screen = openAsHost(BLRoom::NotStarted, true);
    // The wait is longer than the start-now delay, so the audio room has been entered before the
    // close.
    settle(3500ms);
    ASSERT_TRUE(screen->flow()->audioEntered());
    ASSERT_TRUE(inAudioRoom());
    h->child<platform::Button>("closeButton")->click();
    settle();
    EXPECT_FALSE(inAudioRoom()) << "not on air after the screen went";
    EXPECT_TRUE(groupExists());
    EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_closeroom"});

    // Opening the live again finds the group made already (10025) and
    // starts the timer.
    auto* again = open(room(BLRoom::NotStarted, false));
    // A running state timer shows that the reopened screen got past making the group.
    EXPECT_TRUE(again->isStateTimerRunning());
}

// Only the API sign-in is done here. The realtime sign-in is left to the start-now delay, which
// the close must cancel.
TEST_F(RoomLeaveTest, TheDelayedSignInOfAStartNowLiveNeverRunsAfterTheScreenClosed)
{
    signIn(kHostUid);
    auto* screen = open(room(BLRoom::NotStarted, true));
    h->tap("closeButton");
    // The wait runs past the start-now delay, so a sign-in still pending would have happened by
    // now.
    settle(4000ms);
    // An empty login user shows that the realtime sign-in never ran.
    EXPECT_TRUE(BMSDKClient::sharedClient().getLoginUser().isEmpty()) << "no sign-in after close";
    EXPECT_EQ(roomPaths(), QStringList{"/room/countlikes"});
    Q_UNUSED(screen);
}

TEST_F(RoomLeaveTest, AHostInAnyOtherStateClosesLikeAListener)
{
    // LivingAgain is neither scheduled nor on air, so the host gets no end question and leaves as
    // a listener would.
    auto* screen = openAsHost(BLRoom::LivingAgain);
    ASSERT_TRUE(groupExists());
    h->tap("closeButton");
    settle();
    EXPECT_EQ(alert(), nullptr) << "no end confirmation";
    // Unlike the scheduled case, the group is dismissed here.
    EXPECT_FALSE(groupExists()) << "the host's leave dismisses the group";
    EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_closeroom"});
    Q_UNUSED(screen);
}

// Three rounds on one screen: the end is cancelled, then it fails, then it succeeds.
TEST_F(RoomLeaveTest, TheEndConfirmationCancelsOrEndsTheLiveAndTheFinishPageFollows)
{
    auto* screen = openAsHost(BLRoom::Living);
    h->tap("closeButton");
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->messageLabel()->text(), QStringLiteral("确定结束直播吗？"));
    EXPECT_EQ(alert()->iconView()->imageName(), QStringLiteral("icon_bro_popup_end"));
    // Cancelling removes the alert and leaves the screen open and the group standing.
    tapAlert(0);
    EXPECT_EQ(alert(), nullptr);
    // The likes are reported once per close tap, not once per alert button.
    EXPECT_EQ(roomPaths().count("/room/countlikes"), 1) << "the close tap reported the likes";
    EXPECT_TRUE(groupExists()) << "still on air";
    EXPECT_FALSE(screen->isClosedDown());

    // A failed end shows the service's message as a toast and keeps the alert, so the host can
    // confirm again.
    api.fail("/room/end", QStringLiteral("结束失败"));
    h->tap("closeButton");
    settle();
    EXPECT_EQ(roomPaths().count("/room/countlikes"), 2) << "each tap reports the likes";
    tapAlert(1);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("结束失败"));
    EXPECT_NE(alert(), nullptr) << "the alert stays";
    EXPECT_TRUE(groupExists());

    // The paths are cleared after the canned success, so the end is the first request recorded
    // from here on.
    api.answers["/room/end"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), Api::liveEndBody());
    api.paths.clear();
    tapAlert(1);
    EXPECT_FALSE(groupExists()) << "ending dismisses the group";
    expectClosedDown(screen);
    EXPECT_EQ(topScreenName(), QStringLiteral("BLFinishLiveViewController"));
    EXPECT_EQ(h->child<platform::Label>("liveEndTipLabel")->text(), QStringLiteral("直播结束"));
    // The audience figure comes from Api::liveEndBody() and is shown in the finish page's
    // formatted form.
    EXPECT_EQ(h->child<BLInfoView>("audienceView")->topLabel()->text(), QStringLiteral("12.3万"));
    // Two close taps, one cancel and two confirms. A confirm is logged whether or not the end
    // succeeds.
    EXPECT_EQ(clickEvents(), (QStringList{"click_liveroom_canclecloseroom", "click_liveroom_cancledeletepreview",
                                          "click_liveroom_canclecloseroom", "click_liveroom_confirmcloseroom",
                                          "click_liveroom_confirmcloseroom"}));
    EXPECT_EQ(roomPaths().first(), QStringLiteral("/room/end"));
}

// Both clicks land before settle(), so the second confirm comes while the first end is still
// unanswered and must be dropped.
TEST_F(RoomLeaveTest, TwoQuickConfirmsOfTheEndSendOneEndAndPushOneFinishPage)
{
    openAsHost(BLRoom::Living);
    h->tap("closeButton");
    settle();
    ASSERT_NE(alert(), nullptr);
    alert()->buttons().at(1)->click();
    alert()->buttons().at(1)->click();
    settle();
    int finishPages = 0;
    // Counts every finish page in the stack, not only the top one, so a second page pushed beneath
    // would still be caught.
    for (platform::ViewController* screen : h->navigationController()->viewControllers())
        finishPages += qobject_cast<BLFinishLiveViewController*>(screen) ? 1 : 0;
    EXPECT_EQ(finishPages, 1);
    EXPECT_EQ(roomPaths().count("/room/end"), 1);
}

// The same double confirm on the cancel path: one delete, one toast, one close callback and one
// 103 in the group.
TEST_F(RoomLeaveTest, TwoQuickConfirmsOfTheCancelSendOneDeleteAndLeaveOnce)
{
    auto* screen = openAsHost(BLRoom::NotStarted);
    int closed = 0;
    // With a close block set, the close calls it instead of popping the screen.
    screen->setCloseBlock([&] { ++closed; });
    screen->clickCancelLive();
    ASSERT_NE(alert(), nullptr);
    alert()->buttons().at(1)->click();
    alert()->buttons().at(1)->click();
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(hud.toasts.count(QStringLiteral("取消直播成功")), 1);
    EXPECT_EQ(roomPaths().count("/room/delete"), 1);
    EXPECT_EQ(messages->countAfterWaiting("103", 1), 1) << "the group is told once";
}

TEST_F(RoomLeaveTest, AnEndOfTheLiveAnsweredAfterTheListenerClosedOpensNoFinishPage)
{
    // The audienceEnd answer is held back by 300 ms, so the listener can close while it is still
    // on its way.
    api.answers["/room/audienceEnd"].delayMs = 300;
    Peer host;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::Living, false));
    int closed = 0;
    screen->setCloseBlock([&] { ++closed; });
    // The host's 103 makes the listener ask the service for its end of the live.
    host.send(103);
    // Waits until that request is sent, then closes while its answer is still pending. The late
    // answer must push no page and show no toast.
    ASSERT_TRUE(bltest::waitUntil([&] { return roomPaths().contains("/room/audienceEnd"); }));
    h->tap("closeButton");
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(topScreenName(), QStringLiteral("BLLiveViewController"));
    EXPECT_TRUE(hud.toasts.isEmpty());
}

TEST_F(RoomLeaveTest, CancellingAScheduledLiveKeepsTheGroupAndReportsAfterTheAnswerEitherWay)
{
    auto* screen = openAsHost(BLRoom::NotStarted);
    // The first delete fails and the second succeeds, to show what each outcome reports.
    api.fail("/room/delete", QStringLiteral("删除失败"));
    screen->clickCancelLive();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->messageLabel()->text(), QStringLiteral("你要删除这场直播预告吗？"));
    tapAlert(1);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("删除失败"));
    EXPECT_NE(alert(), nullptr);
    EXPECT_EQ(clickEvents(), QStringList{"click_liveroom_confirmdeletepreview"});
    // After a failed delete, no 103 is sent to the group.
    EXPECT_EQ(messages->count("103"), 0) << "a live not deleted is not over";

    api.ok("/room/delete");
    tapAlert(1);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("取消直播成功"));
    // Every listener waiting in the group hears the end, as at a live's.
    EXPECT_EQ(messages->countAfterWaiting("103", 1), 1);
    // Even a cancelled scheduled live keeps its group.
    EXPECT_TRUE(groupExists());
    EXPECT_EQ(topScreenName(), QStringLiteral("BLViewController"));
    EXPECT_EQ(clickEvents().count("click_liveroom_confirmdeletepreview"), 2);
}

TEST_F(RoomLeaveTest, TheEndOfTheLiveTakesAListenerToTheFinishPageAfterClosingDown)
{
    // Each case pairs the outcome of audienceEnd with the top screen and the toast expected. The
    // listener closes down in both.
    struct Case {
        bool endSucceeds;
        QString top;
        QString toast;
    };
    for (const Case& c : {Case{true, "BLFinishLiveViewController", {}},
                          Case{false, "BLLiveViewController", "退出直播间失败"}}) {
        // The failure is set before opening, so it is in place when the 103 asks for the end.
        if (!c.endSucceeds)
            api.fail("/room/audienceEnd", QStringLiteral("no"));
        Peer host;
        signIn(kListenerUid);
        auto* screen = open(room(BLRoom::Living, false));
        // Drops any toasts from opening, so only those from the end are checked.
        hud.toasts.clear();
        host.send(103);
        // The message passes the IM manager's own queue on its way.
        bltest::waitUntil([&] { return screen->isClosedDown(); });
        settle();
        EXPECT_FALSE(inGroup(kListenerUid));
        expectClosedDown(screen);
        EXPECT_EQ(topScreenName(), c.top);
        if (!c.toast.isEmpty())
            EXPECT_EQ(hud.lastToast(), c.toast);
        else
            EXPECT_EQ(h->child<platform::Label>("liveEndTipLabel")->text(), QStringLiteral("直播已结束"));
        // Each round closes the room and signs out, and swaps in a fresh Api, so one round's
        // canned failure and recorded paths never reach the next.
        closeRoomAndSignOut();
        Api fresh;
        api = fresh;
    }
}

// A listener waiting for the start of a live its host deletes sees what a
// listener of a finished live sees: told by the host's 103 in the group,
// or, when no word comes (deleted from a list screen), by the look-up of
// the service's room that waiting for the start makes once a minute.
TEST_F(RoomLeaveTest, AListenerWaitingForTheStartOfADeletedLiveGetsTheFinishPage)
{
    for (const bool toldInTheGroup : {true, false}) {
        SCOPED_TRACE(toldInTheGroup ? "the host's 103" : "the minute's look-up");
        Peer host;
        signIn(kListenerUid);
        // A new harness each round, so the previous round's screens are gone.
        h = std::make_unique<bltest::ScreenHarness>();
        auto* screen = open(room(BLRoom::NotStarted, false));
        // Opening a screen that waits for the start makes exactly one room look-up.
        ASSERT_EQ(roomPaths(), QStringList{"/room/queryById"});
        // From here on the look-up answers with a different room body, the one the minute's check
        // must act on.
        api.answers["/room/queryById"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), Api::roomBody(2));
        if (toldInTheGroup)
            host.send(103);
        // Up to sixty one-second settles, enough for the once-a-minute look-up. The loop stops
        // early once the 103 has closed the screen down.
        for (int second = 0; second < 60 && !screen->isClosedDown(); ++second)
            settle(1000ms);
        settle();
        expectClosedDown(screen);
        EXPECT_FALSE(inGroup(kListenerUid));
        EXPECT_EQ(topScreenName(), QStringLiteral("BLFinishLiveViewController"));
        EXPECT_TRUE(roomPaths().contains("/room/audienceEnd"));
        closeRoomAndSignOut();
        Api fresh;
        api = fresh;
    }
}

// The host's leaving closes the audio room (1005), which may reach the
// listener before the end of the live (103, or the group's dismissal):
// the finish page comes, and nobody is told that leaving failed.
TEST_F(RoomLeaveTest, TheAudioRoomClosingAsTheLiveEndsIsNoFailedExit)
{
    for (const bool dismissed : {false, true}) {
        SCOPED_TRACE(dismissed ? "the group dismissed" : "103");
        // Kept in an optional so the round can destroy the host partway through, which dismisses
        // the group.
        std::optional<Peer> host;
        host.emplace();
        signIn(kListenerUid);
        auto* screen = open(room(BLRoom::Living, false));
        ASSERT_TRUE(bltest::waitUntil([&] { return screen->flow()->audioEntered(); }));
        hud.toasts.clear();
        // The audio room closes first, before any word of the end, which is the order this test is
        // about.
        Realtime::shared().context->simulateRoomClosed();
        settle();
        if (dismissed)
            host.reset();
        else
            host->send(BLRoomMessageTypeEndRoom);
        ASSERT_TRUE(bltest::waitUntil([&] { return screen->isClosedDown(); }));
        settle();
        EXPECT_EQ(topScreenName(), QStringLiteral("BLFinishLiveViewController"));
        // Any stray toasts are joined into the failure message.
        EXPECT_TRUE(hud.toasts.isEmpty()) << hud.toasts.join(' ').toStdString();
        closeRoomAndSignOut();
    }
}

TEST_F(RoomLeaveTest, TheEndOfTheLoginLeavesTheRoomsAndClosesDownWithoutLeavingTheScreen)
{
    struct Case {
        QString name;
        std::function<void()> end;
    };
    // Three ways the login ends: the API's token error notification, a forced offline and an
    // expired user signature from the IM client.
    const QList<Case> cases = {
        {"token_error",
         [] { platform::NotificationCenter::defaultCenter().post(QString::fromUtf8(BLAPICoreManager::kTokenErrorNotification)); }},
        {"forceOffline", [] { Realtime::shared().imClient->simulateForceOffline(); }},
        {"tokenExpired", [] { Realtime::shared().imClient->simulateUserSigExpired(); }},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh host screen, since the previous case's screen was closed down.
        auto* screen = openAsHost(BLRoom::Living);
        ASSERT_TRUE(groupExists()) << c.name.toStdString();
        c.end();
        settle();
        EXPECT_FALSE(groupExists()) << c.name.toStdString();
        expectClosedDown(screen);
        EXPECT_EQ(topScreenName(), QStringLiteral("BLLiveViewController")) << "the application delegate replaces the root";
        // Dropping the harness destroys the screen. The fresh Api then clears the requests for the
        // next case.
        h.reset();
        settle();
        Api fresh;
        api = fresh;
    }
}

TEST_F(RoomLeaveTest, ACloseCallbackRunsInsteadOfPoppingAndTheDestructorClosesDownOnce)
{
    signIn(kListenerUid);
    BLRoom scheduled = room(BLRoom::NotStarted, false);
    h = std::make_unique<bltest::ScreenHarness>();
    h->show<BLViewController>();
    // The screen is built directly so the close block is set before it is shown.
    auto* screen = new BLLiveViewController(scheduled, hostUser());
    int closed = 0;
    screen->setCloseBlock([&] { ++closed; });
    h->showScreen(screen);
    settle();
    h->tap("closeButton");
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(topScreenName(), QStringLiteral("BLLiveViewController"));

    // A second, living screen disables the idle timer. Popping it without animation destroys it,
    // and the QPointer turns null.
    QPointer<BLLiveViewController> other = open(room(BLRoom::Living, false));
    EXPECT_TRUE(platform::IdleTimer::isDisabled());
    h->navigationController()->popViewController(false);
    settle();
    EXPECT_TRUE(other.isNull());
    // The idle timer is enabled again only because the destructor ran the close-down, which no
    // close tap did here.
    EXPECT_FALSE(platform::IdleTimer::isDisabled()) << "the destructor closed down";
}

TEST_F(RoomLeaveTest, OutsideAnyRoomTheAudioSessionIsLetGoInTheBackground)
{
    // Both notification names must be equal for the realtime manager to hear the application going
    // to the background.
    EXPECT_STREQ(BMMultiLiveManagerImp::kDidEnterBackgroundNotification,
                 platform::Application::kDidEnterBackgroundNotification);
    auto& app = platform::Application::shared();
    auto& session = platform::AudioSession::sharedInstance();
    app.setApplicationState(platform::Application::State::Active);
    // Resetting the session empties its recorded changes, so the final list holds only this test's
    // changes.
    session.reset();
    Peer host;
    signIn(kListenerUid);
    open(room(BLRoom::Living, false));
    EXPECT_EQ(session.category(), platform::AudioSession::Category::PlayAndRecord) << "set on entering";
    app.setApplicationState(platform::Application::State::Background);
    EXPECT_TRUE(session.isActive()) << "a room keeps it";

    app.setApplicationState(platform::Application::State::Active);
    h->child<platform::Button>("closeButton")->click();
    settle();
    app.setApplicationState(platform::Application::State::Background);
    EXPECT_FALSE(session.isActive());
    // The category is set once and the session activated once. It is deactivated only on the
    // background after the room was left.
    EXPECT_EQ(session.changes(), (QStringList{"category playAndRecord", "active true", "active false"}));
    // Ends in the foreground, so later tests start from an active application.
    app.setApplicationState(platform::Application::State::Active);
}

} // namespace roomtest

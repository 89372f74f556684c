/*
 * Drives BLJumpUtil, which opens rooms, playbacks, user pages, web pages and lists on the first
 * tab's stack, against RouterFixture's scripted server and recorded screens. A feed tap with a
 * forced look-up asks for the room, then for its host, and the room's state then decides between a
 * live screen, a playback, a toast or nothing. Taps made before their look-ups answer are
 * coalesced, so only the one tapped last opens. Notifications act only when the delegate says the
 * app opened from the notification bar, and that flag is cleared on use. Web links open only for
 * http and https, and nothing opens under a login root or a presented page.
 */
#include "RouterTestSupport.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLUI/Common/BLWebViewController.h"

#include <QCoreApplication>

using namespace routertest;

namespace {

class JumpTest : public RouterFixture {
protected:
    // A feed tap: forced look-up, no host, failures recorded.
    void tapFeedCard(qint64 roomID)
    {
        BLJumpUtil::jumpLiveRoom(roomOf(roomID, BLRoom::Living), std::nullopt, false, nullptr, true,
                                 [this](const QString& message) { failures << message; });
    }
    QStringList failures;
};

} // namespace

TEST_F(JumpTest, ForcedLookUpThenHostThenTheStateTable)
{
    // The sweep covers states 0 to 20. Only 1, 4 and 11 open a live screen, 10 and 19 a playback,
    // 2 and 3 toast, and any other state opens nothing. Room ids of 100 plus the state keep the
    // look-ups of each state apart.
    for (qint64 state = 0; state <= 20; ++state) {
        SCOPED_TRACE(state);
        BLJumpUtil::popToRootViewController();
        server.clear();
        made.clear();
        hud.toasts.clear();
        roomState = state;
        const qint64 roomID = 100 + state;
        tapFeedCard(roomID);
        settle();

        EXPECT_EQ(lookUps(), (QStringList{kRoomLookUp + " " + QString::number(roomID), kHostLookUp + " 77"}));
        EXPECT_TRUE(failures.isEmpty());
        QStringList expectedMade;
        QStringList expectedToasts;
        if (state == 1 || state == 4 || state == 11)
            expectedMade << QStringLiteral("liveRoom %1").arg(roomID);
        else if (state == 10 || state == 19)
            expectedMade << QStringLiteral("playBack %1").arg(roomID);
        else if (state == 2)
            expectedToasts << QStringLiteral("播主已取消直播");
        else if (state == 3)
            expectedToasts << QStringLiteral("该直播已经过期");
        EXPECT_EQ(made, expectedMade);
        EXPECT_EQ(hud.toasts, expectedToasts);
        if (!expectedMade.isEmpty()) {
            auto* screen = topAs<StandInScreen>();
            auto* page = topAs<StandInPage>();
            ASSERT_TRUE(screen || page);
            // Whichever screen opened gets the looked-up state and host 77. A live screen must
            // also be marked as pushed.
            EXPECT_EQ(screen ? screen->room.roomState() : page->room.roomState(), state);
            const std::optional<BLUser>& host = screen ? screen->user : page->user;
            ASSERT_TRUE(host);
            EXPECT_EQ(host->uid(), 77);
            EXPECT_TRUE(!screen || screen->isPush);
        }
    }
}

TEST_F(JumpTest, AKnownHostOpensWithoutAnyRequest)
{
    // With a host given and no forced look-up, no request is made: EndedRecorded opens a playback
    // directly and Expired only toasts.
    BLJumpUtil::jumpLiveRoom(roomOf(5, BLRoom::EndedRecorded), hostOf(), false);
    settle();
    EXPECT_TRUE(lookUps().isEmpty());
    EXPECT_EQ(made, QStringList{"playBack 5"});

    BLJumpUtil::jumpLiveRoom(roomOf(6, BLRoom::Expired), hostOf(), false);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("该直播已经过期"));
    EXPECT_TRUE(lookUps().isEmpty());
}

TEST_F(JumpTest, TheScreenGetsTheFreshRoomAndTheCloseCallback)
{
    // roomPaid makes the server answer a paid room. The stale Expired room passed in is replaced
    // by the Living one looked up, the given host 5 is kept, and the close block is handed to the
    // screen.
    roomPaid = true;
    int closes = 0;
    BLRoom stale = roomOf(8, BLRoom::Expired);
    BLJumpUtil::jumpLiveRoom(stale, hostOf(5), false, [&closes] { ++closes; }, true, nullptr);
    settle();
    EXPECT_EQ(lookUps(), QStringList{kRoomLookUp + " 8"});
    auto* screen = topAs<StandInScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->room.roomState(), BLRoom::Living);
    EXPECT_TRUE(screen->room.isPaid());
    EXPECT_EQ(screen->user->uid(), 5);
    ASSERT_TRUE(screen->closeBlock);
    screen->closeBlock();
    EXPECT_EQ(closes, 1);
}

TEST_F(JumpTest, RoomLookUpFailuresReachOnlyTheFailureCallback)
{
    struct Case {
        bltest::CannedReply reply;
        QString message;
    };
    const QList<Case> cases{
        {bltest::CannedReply::envelope(4004, QStringLiteral("房间不存在")), QStringLiteral("房间不存在")},
        {bltest::CannedReply::envelope(200, QStringLiteral("ok"), QByteArrayLiteral("[1]")), QStringLiteral("房间信息错误")},
        {bltest::CannedReply::envelope(200, QStringLiteral("ok"), QByteArrayLiteral("\"room\"")), QStringLiteral("房间信息错误")},
    };
    // Incrementing the room id for each case keeps a new look-up from being joined to an earlier
    // one for the same room.
    qint64 roomID = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        failures.clear();
        server.clear();
        roomReply = c.reply;
        tapFeedCard(++roomID);
        settle();
        EXPECT_EQ(failures, QStringList{c.message});
        EXPECT_EQ(lookUps(), QStringList{kRoomLookUp + " " + QString::number(roomID)});
    }
    // No failure may toast or open anything; it reaches only the failure callback.
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_TRUE(made.isEmpty());
}

TEST_F(JumpTest, AHostLookUpFailureIsAToastNeverTheFailureCallback)
{
    hostReply = bltest::CannedReply::envelope(5001, QStringLiteral("用户不存在"));
    tapFeedCard(40);
    settle();
    EXPECT_EQ(hud.toasts, QStringList{"用户不存在"});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(made.isEmpty());
}

TEST_F(JumpTest, EachLookUpServiceLivesUntilItsAnswerThenIsFreed)
{
    // The hanging server never answers, so the look-up for room 50 stays in flight.
    auto hanging = std::make_unique<bltest::LoopbackHttpServer>();
    hanging->setHandler([](const bltest::RecordedRequest&) {
        bltest::CannedReply never;
        never.hang = true;
        return never;
    });
    BLHttpSettings::setApiRoot(hanging->apiRoot());
    tapFeedCard(50);
    // The home feed of the tabs may ask too: count the room look-ups.
    const auto roomLookUps = [&] {
        return std::count_if(hanging->requests().cbegin(), hanging->requests().cend(),
                             [](const bltest::RecordedRequest& r) { return r.path.endsWith(kRoomLookUp); });
    };
    ASSERT_TRUE(bltest::waitUntil([&] { return roomLookUps() == 1; }));
    EXPECT_EQ(BLJumpUtil::lookUpsInFlight(), 1);

    BLHttpSettings::setApiRoot(server.apiRoot());
    // Room 51 opens from the working server while the look-up for room 50 is still counted.
    tapFeedCard(51);
    settle(1);
    EXPECT_EQ(BLJumpUtil::lookUpsInFlight(), 1); // the unanswered one lives on
    EXPECT_EQ(made, QStringList{"liveRoom 51"});

    // Dropping the hanging server makes room 50's look-up fail: one failure is reported, and
    // nothing more opens.
    hanging.reset(); // its connection drops: the look-up answers a failure
    settle();
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(made, QStringList{"liveRoom 51"});
}

TEST_F(JumpTest, ATapIsAnsweredWhenTheSameLookUpStartsElsewhereMeanwhile)
{
    tapFeedCard(60);
    // The room screen, say, asks the very same question before the router
    // heard back.
    int elsewhere = 0;
    // The same room query, started elsewhere while the tap waits, must still let the tap open its
    // room, and both callers get their answer.
    BLAPIManager::queryRoomWithID(60, [&elsewhere](const BLAPIResult&) { ++elsewhere; });
    settle();
    EXPECT_EQ(made, QStringList{"liveRoom 60"});
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(BLJumpUtil::lookUpsInFlight(), 0);
}

TEST_F(JumpTest, QuittingWithALookUpOnItsWayReleasesItBeforeStaticsGo)
{
    bltest::LoopbackHttpServer hanging;
    hanging.setHandler([](const bltest::RecordedRequest&) {
        bltest::CannedReply never;
        never.hang = true;
        return never;
    });
    BLHttpSettings::setApiRoot(hanging.apiRoot());
    tapFeedCard(70);
    ASSERT_TRUE(bltest::waitUntil([&] { return !hanging.requests().isEmpty(); }));
    ASSERT_EQ(BLJumpUtil::lookUpsInFlight(), 1);

    // Emits aboutToQuit directly. Look-ups in flight must be released at once, with no request
    // left running.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(BLJumpUtil::lookUpsInFlight(), 0);
    EXPECT_EQ(BLHttpRequestManager::instance().runningRequestCount(), 0);

    // The room is no longer counted as waiting: a later tap asks again.
    BLHttpSettings::setApiRoot(server.apiRoot());
    tapFeedCard(70);
    settle();
    EXPECT_EQ(made, QStringList{"liveRoom 70"});
}

TEST_F(JumpTest, AfterTheTabBarWasReplacedNothingOpens)
{
    // The tabs are replaced while the look-ups run. Both look-ups finish, but nothing opens on the
    // new tabs.
    tapFeedCard(60);
    BLTabBarController* newTabs = showTabs();
    settle();
    EXPECT_EQ(lookUps().size(), 2);
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(delegate.tabs, newTabs);
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);
}

TEST_F(JumpTest, ADoubleTapOnAFeedCardOpensOneScreen)
{
    tapFeedCard(70);
    tapFeedCard(70);
    settle();
    EXPECT_EQ(made, QStringList{"liveRoom 70"});
    EXPECT_EQ(lookUps(), (QStringList{kRoomLookUp + " 70", kHostLookUp + " 77"}));
    // Once the first has opened, another tap finds the room's screen.
    tapFeedCard(70);
    settle();
    EXPECT_EQ(made, QStringList{"liveRoom 70"});
    EXPECT_EQ(stack(0)->viewControllers().size(), 2);
    // Once the screen has gone, the room opens again.
    BLJumpUtil::popToRootViewController();
    tapFeedCard(70);
    settle();
    EXPECT_EQ(made, (QStringList{"liveRoom 70", "liveRoom 70"}));
}

// Cards tapped before the first look-up answers open one room screen: the
// one tapped last, whichever look-up answers first.
TEST_F(JumpTest, OfRoomsTappedBeforeTheirLookUpsAnswerOnlyTheOneTappedLastOpens)
{
    struct Case {
        qint64 firstState;
        qint64 secondState;
        QList<qint64> taps;
        qint64 slowRoom;
        QString opened;
    };
    const qint64 first = 301;
    const qint64 second = 302;
    // slowRoom delays that room's answer by 300 ms. In the last case the taps go 301, 302, 301
    // with 302 slow, so 301 opens, and as Ended it opens as a playback.
    for (const Case& c : {Case{BLRoom::Living, BLRoom::EndedRecorded, {first, second}, second, "playBack 302"},
                          Case{BLRoom::Ended, BLRoom::EndedRecorded, {first, second}, first, "playBack 302"},
                          Case{BLRoom::Ended, BLRoom::Living, {first, second}, first, "liveRoom 302"},
                          Case{BLRoom::Ended, BLRoom::Living, {first, second, first}, second, "playBack 301"}}) {
        SCOPED_TRACE(c.opened.toStdString());
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        roomStates = {{first, c.firstState}, {second, c.secondState}};
        roomDelayMs = {{c.slowRoom, 300}};
        for (qint64 room : c.taps)
            tapFeedCard(room);
        settle();
        EXPECT_EQ(made, QStringList{c.opened});
        EXPECT_EQ(stack(0)->viewControllers().size(), 2);
    }
}

TEST_F(JumpTest, NothingOpensWhileTheLoginStackIsRootOrAPageIsPresented)
{
    // With a login stack as root nothing opens. Later, with a page presented over the tabs,
    // nothing opens either and the first stack keeps only its root.
    window.setRootViewController(new BLNavigationController(new BLViewController));
    BLJumpUtil::jumpLiveRoom(roomOf(80, BLRoom::Living), hostOf(), false);
    BLJumpUtil::jumpUserDetailViewController(9);
    settle();
    EXPECT_TRUE(made.isEmpty());

    showTabs();
    delegate.tabs->presentViewController(new BLNavigationController(new BLViewController), false);
    BLJumpUtil::jumpLiveRoom(roomOf(81, BLRoom::Living), hostOf(), false);
    BLJumpUtil::jumpLiveRoom(roomOf(82, BLRoom::Ended), hostOf(), false);
    BLJumpUtil::jumpWebViewController(QStringLiteral("https://example.org/"));
    BLJumpUtil::jumpLivePrewViewController();
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);
}

TEST_F(JumpTest, PushJumpsActOnlyOnceAfterAnOpeningFromANotification)
{
    BLRemoteNotification payload;
    payload.setJumpType(1);
    payload.setRoom(roomOf(90));
    // Without the notification-bar flag the push is ignored and nothing is looked up.
    BLJumpUtil::jumpWithRemote(payload);
    settle();
    EXPECT_TRUE(lookUps().isEmpty());

    delegate.fromNotificationBar = true;
    roomPaid = true;
    BLJumpUtil::jumpWithRemote(payload);
    EXPECT_FALSE(delegate.fromNotificationBar);
    EXPECT_TRUE(hud.progressShown);
    EXPECT_EQ(hud.progressTexts.value(0), QStringLiteral("房间加载中..."));
    // The flag was cleared by the call before, so this repeat adds no look-up or screen: one pair
    // of look-ups and one screen result.
    BLJumpUtil::jumpWithRemote(payload);
    settle();
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(lookUps(), (QStringList{kRoomLookUp + " 90", kHostLookUp + " 77"}));
    EXPECT_EQ(made, QStringList{"liveRoom 90"});
}

// A tapped notification is asked for at the tap, as a tapped card is: of a
// push and a card, whichever look-up answers first, the one tapped last
// opens alone and nothing opens to be closed again.
TEST_F(JumpTest, OfAPushAndACardTappedBeforeTheirLookUpsAnswerOnlyTheOneTappedLastOpens)
{
    struct Case {
        bool pushFirst;
        qint64 slowRoom;
        QString opened;
    };
    const qint64 pushed = 311;
    const qint64 card = 312;
    // Every order of push and card, with either room slow, must open only the room tapped last.
    for (const Case& c : {Case{true, pushed, "liveRoom 312"}, Case{true, card, "liveRoom 312"},
                          Case{false, card, "liveRoom 311"}, Case{false, pushed, "liveRoom 311"}}) {
        SCOPED_TRACE(QStringLiteral("%1 first, %2 slow").arg(c.pushFirst ? "push" : "card").arg(c.slowRoom).toStdString());
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        roomDelayMs = {{c.slowRoom, 300}};
        BLRemoteNotification payload;
        payload.setJumpType(1);
        payload.setRoom(roomOf(pushed));
        const auto tapNotification = [&] {
            delegate.fromNotificationBar = true;
            BLJumpUtil::jumpWithRemote(payload);
        };
        if (c.pushFirst) {
            tapNotification();
            tapFeedCard(card);
        } else {
            tapFeedCard(card);
            tapNotification();
        }
        settle();
        EXPECT_EQ(made, QStringList{c.opened});
        EXPECT_EQ(stack(0)->viewControllers().size(), 2);
    }
}

TEST_F(JumpTest, PushRoomFailuresToastRoomLoadFailed)
{
    BLRemoteNotification noRoom;
    noRoom.setJumpType(2);
    BLRemoteNotification failing;
    failing.setJumpType(3);
    failing.setRoom(roomOf(91));
    roomReply = bltest::CannedReply::envelope(4004, QStringLiteral("房间不存在"));

    delegate.fromNotificationBar = true;
    // Type 2 without a room and type 3 with a failing look-up both toast the load-failure text,
    // and neither leaves the progress up.
    BLJumpUtil::jumpWithRemote(noRoom);
    EXPECT_EQ(hud.toasts, QStringList{"房间加载失败"});
    EXPECT_FALSE(hud.progressShown);
    delegate.fromNotificationBar = true;
    BLJumpUtil::jumpWithRemote(failing);
    settle();
    EXPECT_EQ(hud.toasts, (QStringList{"房间加载失败", "房间加载失败"}));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(lookUps(), QStringList{kRoomLookUp + " 91"});
    EXPECT_TRUE(made.isEmpty());
}

TEST_F(JumpTest, WebPagesFromOutsideOpenOnlyForHttpAndHttps)
{
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("https://example.org/a?b=1"), true},
        {QStringLiteral("HTTP://example.org"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("agreement.html"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("bemolive://room/1"), false},
        {QStringLiteral("http://"), false},
        {QString(), false},
    };
    for (const auto& [address, opens] : cases) {
        SCOPED_TRACE(address.toStdString());
        BLJumpUtil::popToRootViewController();
        BLRemoteNotification page;
        page.setJumpType(BLRemoteNotification::WebPage);
        page.setContent(address);
        delegate.fromNotificationBar = true;
        BLJumpUtil::jumpWithRemote(page);
        settle();
        auto* web = topAs<BLWebViewController>();
        EXPECT_EQ(web != nullptr, opens);
        // An opened web page keeps the address exactly as given.
        EXPECT_EQ(web ? web->urlString() : address, address);

        BLJumpUtil::popToRootViewController();
        BLAd banner;
        banner.setLinkType(BLAd::WebPage);
        banner.setLinkURL(address);
        // Banners follow the same scheme rule as notifications.
        BLJumpUtil::jumpPageByAdInfo(banner);
        settle();
        EXPECT_EQ(topAs<BLWebViewController>() != nullptr, opens);
    }
}

TEST_F(JumpTest, BannersOpenTheirTargetsAndNothingWithoutOne)
{
    BLAd room;
    room.setLinkType(BLAd::LiveRoom);
    room.setParams(QString::fromUtf8(roomJsonBytes(95, BLRoom::Expired)));
    BLAd user;
    user.setLinkType(BLAd::UserPage);
    user.setParams(QStringLiteral("{\"uid\":12}"));
    BLJumpUtil::jumpPageByAdInfo(room);
    BLJumpUtil::jumpPageByAdInfo(user);
    settle();
    EXPECT_EQ(lookUps(), (QStringList{kRoomLookUp + " 95", kHostLookUp + " 77"}));
    // The user page opens at once, while the room waits for its look-ups, so it comes second.
    EXPECT_EQ(made, (QStringList{"userPage 12", "liveRoom 95"}));

    // The room's close callback pops the current stack to its root, animated.
    auto* screen = topAs<StandInScreen>();
    ASSERT_TRUE(screen && screen->closeBlock);
    screen->closeBlock();
    // The close callback starts an animated pop, which settles back to the stack's root.
    EXPECT_TRUE(stack(0)->isTransitioning());
    settle();
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    made.clear();
    BLAd noRoom;
    noRoom.setLinkType(BLAd::LiveRoom);
    noRoom.setParams(QStringLiteral("not json"));
    BLAd noUser;
    noUser.setLinkType(BLAd::UserPage);
    BLAd unknown;
    unknown.setLinkType(9);
    unknown.setParams(QString::fromUtf8(roomJsonBytes(96, BLRoom::Living)));
    // Unparsable params, missing params, unknown link type 9 and no banner at all open nothing.
    // The look-up count stays at the two made earlier.
    for (const BLAd& ad : {noRoom, noUser, unknown})
        BLJumpUtil::jumpPageByAdInfo(ad);
    BLJumpUtil::jumpPageByAdInfo(std::nullopt);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(lookUps().size(), 2);
}

TEST_F(JumpTest, BadInputOpensNothingAndNeverCrashes)
{
    BLJumpUtil::jumpLiveRoom(std::nullopt, std::nullopt, false, nullptr, true, [this](const QString& m) { failures << m; });
    BLJumpUtil::jumpLiveRoom(std::nullopt, nullptr);
    delegate.fromNotificationBar = true;
    BLJumpUtil::jumpWithRemote(std::nullopt);
    EXPECT_FALSE(delegate.fromNotificationBar);
    // Jump types 0, 5, 6 and -1 are ignored, as are user ids 0 and -3 and room id -4; none of them
    // toasts or asks the server.
    for (qint64 type : {0, 5, 6, -1}) {
        BLRemoteNotification other;
        other.setJumpType(type);
        other.setRoom(roomOf(97, BLRoom::Living));
        delegate.fromNotificationBar = true;
        BLJumpUtil::jumpWithRemote(other);
    }
    for (qint64 uid : {0, -3})
        BLJumpUtil::jumpUserDetailViewController(uid);
    BLJumpUtil::jumpLiveRoom(roomOf(-4, 77), hostOf(), false);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(lookUps().isEmpty());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(hud.toasts.isEmpty());
}

TEST_F(JumpTest, ListsAndUserPagesComeFromTheirMakersAndAMissingMakerOpensNothing)
{
    BLJumpUtil::jumpLivePrewViewController();
    BLJumpUtil::jumpAnthorListViewController();
    BLJumpUtil::jumpTestDiscoveryViewController();
    BLJumpUtil::jumpUserDetailViewController(3);
    settle();
    EXPECT_EQ(made, (QStringList{"livePrew", "anthorList", "testDiscovery", "userPage 3"}));
    // The stack holds its root plus the four pages.
    EXPECT_EQ(stack(0)->viewControllers().size(), 5);

    // With the makers cleared, neither the user page nor the room opens, and the stack stays at
    // five.
    BLScreenMakers::shared().userPage = nullptr;
    BLScreenMakers::shared().liveRoom = nullptr;
    BLJumpUtil::jumpUserDetailViewController(4);
    BLJumpUtil::jumpLiveRoom(roomOf(98, BLRoom::Living), hostOf(), false);
    settle();
    EXPECT_EQ(stack(0)->viewControllers().size(), 5);
}

// What the user asks for while a page covers the tabs (the publish page, the
// first-login page, a picker): a room, a web page, a user page. It opens
// once that page goes, in sight, as it is then, unless something else was
// asked for since; a sign-out in between drops it.
#include "RouterTestSupport.h"

#include "BLUI/Common/BLWebViewController.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "platform/ui/TextField.h"

using namespace routertest;

namespace {

class WaitingRoomTest : public RouterFixture {
protected:
    // The publish page, presented over the tabs as the centre button does.
    BLNavigationController* presentPage()
    {
        auto* page = new BLNavigationController(new BLViewController);
        delegate.tabs->presentViewController(page, false);
        return page;
    }
    void closePage(bool animated = false)
    {
        delegate.tabs->dismissViewController(animated);
        settle();
    }
    void tapFeedCard(qint64 roomID)
    {
        BLJumpUtil::jumpLiveRoom(roomOf(roomID, BLRoom::Living), std::nullopt, false, nullptr, true,
                                 [this](const QString& message) { failures << message; });
    }
    void tapPush(qint64 roomID)
    {
        BLRemoteNotification payload;
        payload.setJumpType(1);
        payload.setRoom(roomOf(roomID));
        delegate.fromNotificationBar = true;
        BLJumpUtil::jumpWithRemote(payload);
    }
    void tapWebPush(const QString& address)
    {
        BLRemoteNotification payload;
        payload.setJumpType(BLRemoteNotification::WebPage);
        payload.setContent(address);
        delegate.fromNotificationBar = true;
        BLJumpUtil::jumpWithRemote(payload);
    }

    // Where the first-login page shows: pushed on the login stack after a
    // phone login, or presented over the tabs at a signed-in start.
    enum class FirstLogin { OnTheLoginStack, OverTheTabs };
    BLSetUserInfoForFirstViewController* showFirstLoginPage(FirstLogin where)
    {
        auto* page = new BLSetUserInfoForFirstViewController;
        if (where == FirstLogin::OverTheTabs) {
            delegate.tabs->presentViewController(new BLNavigationController(page), false);
        } else {
            delegate.tabs = nullptr;
            auto* login = new BLNavigationController(new BLViewController);
            window.setRootViewController(login);
            login->pushViewController(page, false);
        }
        settle();
        return page;
    }
    // Types a name and taps "进入...": the save's answer makes new tabs the
    // root, with the cross-dissolve of the end of a login.
    void saveName(BLSetUserInfoForFirstViewController* page)
    {
        delegate.onRestoreRoot = [this] {
            delegate.tabs = new StandInTabBar;
            window.transitionToRootViewController(delegate.tabs, 0.5);
        };
        platform::ViewController* before = window.rootViewController();
        page->nameField()->becomeFirstResponder();
        page->nameField()->insertText(QStringLiteral("新来的"));
        ASSERT_TRUE(page->enterButton()->isEnabled());
        page->enterButton()->click();
        ASSERT_TRUE(bltest::waitUntil([&] { return window.rootViewController() != before; }));
        settle();
    }

    // The pages on the selected tab's stack above its root: room screens as
    // their makers recorded them, web pages by their address.
    QStringList opened() const
    {
        QStringList pages;
        const QList<platform::ViewController*> shown = BLJumpUtil::currentNavigationController()->viewControllers();
        for (platform::ViewController* page : shown.mid(1)) {
            if (auto* screen = dynamic_cast<StandInScreen*>(page))
                pages << QStringLiteral("%1 %2").arg(screen->kind).arg(screen->room.roomID());
            else if (auto* other = dynamic_cast<StandInPage*>(page))
                pages << QStringLiteral("%1 %2").arg(other->kind).arg(other->uid);
            else if (auto* web = dynamic_cast<BLWebViewController*>(page))
                pages << QStringLiteral("web %1").arg(web->urlString());
            else
                pages << QStringLiteral("other");
        }
        return pages;
    }

    QStringList failures;
};

} // namespace

TEST_F(WaitingRoomTest, ARoomAskedForOverAPresentedPageOpensOnceThatPageCloses)
{
    struct Case {
        const char* how;
        qint64 state;
        QString opened;
    };
    const QList<Case> cases{{"push", BLRoom::Living, "liveRoom 401"},
                            {"push", BLRoom::Ended, "playBack 401"},
                            {"card", BLRoom::Living, "liveRoom 401"},
                            {"known host", BLRoom::EndedRecorded, "playBack 401"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.how).arg(c.state).toStdString());
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        roomState = c.state;
        presentPage();
        if (QLatin1String(c.how) == QLatin1String("push"))
            tapPush(401);
        else if (QLatin1String(c.how) == QLatin1String("card"))
            tapFeedCard(401);
        else
            BLJumpUtil::jumpLiveRoom(roomOf(401, c.state), hostOf(), false);
        settle();
        EXPECT_TRUE(made.isEmpty()) << "nothing opens out of sight";
        EXPECT_EQ(stack(0)->viewControllers().size(), 1);

        closePage();
        EXPECT_EQ(made, QStringList{c.opened});
        auto* screen = topAs<StandInScreen>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->liveRoomID(), 401);
        ASSERT_TRUE(screen->user);
        EXPECT_EQ(screen->user->uid(), 77);
        EXPECT_TRUE(failures.isEmpty());
    }
}

// The last asked wins also here: whether the later room waits with the
// first, is still being looked up when the page closes, or fails.
TEST_F(WaitingRoomTest, OfRoomsAskedOverAPresentedPageOnlyTheLastAskedOpens)
{
    struct Case {
        const char* name;
        qint64 second;
        QStringList opened;
    };
    // 402 waits; 403 also waits; 404's look-up is slow (it runs once the
    // page closes); 405's look-up fails.
    roomDelayMs = {{404, 400}};
    const QList<Case> cases{{"both wait", 403, {"liveRoom 403"}},
                            {"the later one still looked up", 404, {"liveRoom 404"}},
                            {"the later one failed", 405, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        failures.clear();
        presentPage();
        tapPush(402);
        settle();
        if (c.second == 405)
            roomReply = bltest::CannedReply::envelope(4004, QStringLiteral("房间不存在"));
        tapFeedCard(c.second);
        if (c.second != 404)
            settle();
        closePage();
        roomReply.reset();
        EXPECT_EQ(made, c.opened);
        EXPECT_EQ(stack(0)->viewControllers().size(), 1 + c.opened.size());
        EXPECT_EQ(failures, c.second == 405 ? QStringList{"房间不存在"} : QStringList{});
    }
}

// A page presented over the page asked over (a picture picker over the
// publish page), or in its place as it closes, keeps the room waiting: it
// opens only once the tabs are in sight.
TEST_F(WaitingRoomTest, ThePageClosingIntoAnotherPresentedPageKeepsTheRoomWaiting)
{
    BLNavigationController* page = presentPage();
    page->presentViewController(new BLViewController, false);
    tapPush(406);
    settle();
    page->dismissViewController(false); // the picker closes over the page
    settle();
    EXPECT_TRUE(made.isEmpty());
    delegate.tabs->dismissViewController(false, [this] {
        delegate.tabs->presentViewController(new BLNavigationController(new BLViewController), false);
    });
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    closePage();
    EXPECT_EQ(made, QStringList{"liveRoom 406"});
}

// Signing out closes the page and replaces the tabs: the room never opens,
// neither then nor under the tabs of the next sign-in.
TEST_F(WaitingRoomTest, ASignOutWhileTheRoomWaitsDropsIt)
{
    presentPage();
    tapPush(407);
    settle();
    delegate.tabs->dismissViewController(true);
    window.setRootViewController(new BLNavigationController(new BLViewController));
    settle();
    EXPECT_TRUE(made.isEmpty());

    showTabs();
    presentPage();
    closePage();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);
}

// The room that waits leaves the open room screen only once it opens.
TEST_F(WaitingRoomTest, TheOpenRoomIsLeftOnlyWhenTheWaitingRoomOpens)
{
    auto* open = new StandInScreen;
    open->room = roomOf(408, BLRoom::Living);
    open->events = &made;
    stack(0)->pushViewController(open, false);
    settle();
    presentPage();
    tapPush(409);
    settle();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->topViewController(), open);

    closePage();
    EXPECT_EQ(made, (QStringList{"left 408", "liveRoom 409"}));
    EXPECT_EQ(topAs<StandInScreen>()->liveRoomID(), 409);
}

// The host's own live, opened on the publish page after the ask, is the
// room the user went to last: when that page closes, the room asked for
// before does not open.
TEST_F(WaitingRoomTest, ARoomOpenedOnThePageSinceKeepsTheWaitingRoomFromOpening)
{
    BLNavigationController* page = presentPage();
    tapPush(410);
    settle();
    auto* ownLive = new StandInScreen;
    ownLive->room = roomOf(411, BLRoom::Living);
    page->pushViewController(ownLive, false);
    settle();
    closePage();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    // Nor later, when another page closes.
    presentPage();
    closePage();
    EXPECT_TRUE(made.isEmpty());
}

// The first-login page covers the tabs until its save makes new tabs the
// root; it never closes. What was pushed while it showed opens once, after
// the save, on the new tabs, also when the push's look-up answers after the
// page came.
TEST_F(WaitingRoomTest, WhatIsPushedOnTheFirstLoginPageOpensOnceAfterTheSave)
{
    struct Case {
        const char* name;
        FirstLogin where;
        std::function<void()> ask;
        QString opened;
    };
    const QString address = QStringLiteral("https://example.org/news");
    const QList<Case> cases{
        {"a room, on the login stack", FirstLogin::OnTheLoginStack, [this] { tapPush(501); }, "liveRoom 501"},
        {"a room, over the tabs", FirstLogin::OverTheTabs, [this] { tapPush(502); }, "liveRoom 502"},
        {"a room pushed twice", FirstLogin::OverTheTabs, [this] { tapPush(503); tapPush(503); }, "liveRoom 503"},
        {"a web page, on the login stack", FirstLogin::OnTheLoginStack, [&] { tapWebPush(address); },
         "web " + address},
        {"a web page, over the tabs", FirstLogin::OverTheTabs, [&] { tapWebPush(address); }, "web " + address},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showTabs();
        made.clear();
        server.clear();
        BLSetUserInfoForFirstViewController* page = showFirstLoginPage(c.where);
        c.ask();
        settle();
        EXPECT_TRUE(made.isEmpty()) << "nothing opens out of sight";

        saveName(page);
        EXPECT_EQ(opened(), QStringList{c.opened});
        EXPECT_EQ(made.size(), c.opened.startsWith(QLatin1String("web")) ? 0 : 1);
    }
}

// At a signed-in start the first-login page comes over the tabs once the
// real-time sign-in answers: a push tapped just before, whose look-ups
// answer under the page, opens after the save.
TEST_F(WaitingRoomTest, ARoomWhoseLookUpAnswersUnderTheFirstLoginPageOpensAfterTheSave)
{
    roomDelayMs = {{504, 300}};
    tapPush(504);
    BLSetUserInfoForFirstViewController* page = showFirstLoginPage(FirstLogin::OverTheTabs);
    settle();
    EXPECT_TRUE(made.isEmpty());

    saveName(page);
    EXPECT_EQ(opened(), QStringList{"liveRoom 504"});
}

// The ask is kept, not its answer: a live that ends while the page covers
// the tabs opens as its replay, one that starts opens on air.
TEST_F(WaitingRoomTest, ARoomOpensByItsStateWhenTheCoveringPageGoes)
{
    struct Case {
        const char* name;
        bool push;
        qint64 stateAtTheAsk;
        qint64 stateAtTheEnd;
        QString opened;
    };
    const QList<Case> cases{
        {"pushed, the live ends", true, BLRoom::Living, BLRoom::Ended, "playBack 511"},
        {"a card, the live ends recorded", false, BLRoom::Living, BLRoom::EndedRecorded, "playBack 511"},
        {"pushed, the live starts", true, BLRoom::NotStarted, BLRoom::Living, "liveRoom 511"},
        {"a card, the live starts", false, BLRoom::NotStarted, BLRoom::Living, "liveRoom 511"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        roomStates = {{511, c.stateAtTheAsk}};
        presentPage();
        if (c.push)
            tapPush(511);
        else
            tapFeedCard(511);
        settle();
        roomStates = {{511, c.stateAtTheEnd}};
        closePage();

        EXPECT_EQ(made, QStringList{c.opened});
        auto* screen = topAs<StandInScreen>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->room.roomState(), c.stateAtTheEnd);
    }
}

// Not only rooms wait: a web page or a user page asked for under a covering
// page opens when it closes, also when a room screen was on that page
// before the ask.
TEST_F(WaitingRoomTest, AWebPageOrAUserPageAskedForUnderACoveringPageOpensWhenItCloses)
{
    const QString address = QStringLiteral("https://example.org/news");
    BLAd webBanner;
    webBanner.setLinkType(BLAd::WebPage);
    webBanner.setLinkURL(address);
    BLAd userBanner;
    userBanner.setLinkType(BLAd::UserPage);
    userBanner.setParams(QStringLiteral("{\"uid\":88}"));
    struct Case {
        const char* name;
        std::function<void()> ask;
        QString opened;
        bool ownLiveOnThePage = false;
    };
    const QList<Case> cases{
        {"a pushed web page", [&] { tapWebPush(address); }, "web " + address},
        {"a banner's web page", [&] { BLJumpUtil::jumpPageByAdInfo(webBanner); }, "web " + address},
        {"a banner's user page", [&] { BLJumpUtil::jumpPageByAdInfo(userBanner); }, "userPage 88"},
        {"a user page", [] { BLJumpUtil::jumpUserDetailViewController(89); }, "userPage 89"},
        {"a room, then a web page", [&] { tapPush(512); settle(); tapWebPush(address); }, "web " + address},
        {"a web page, then a room", [&] { tapWebPush(address); tapPush(512); }, "liveRoom 512"},
        {"a web page over the host's own live on the page", [&] { tapWebPush(address); }, "web " + address,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLJumpUtil::popToRootViewController();
        settle();
        made.clear();
        BLNavigationController* page = presentPage();
        if (c.ownLiveOnThePage) {
            auto* ownLive = new StandInScreen;
            ownLive->room = roomOf(513, BLRoom::NotStarted);
            page->pushViewController(ownLive, false);
            settle();
        }
        c.ask();
        settle();
        EXPECT_TRUE(made.isEmpty());
        EXPECT_EQ(stack(0)->viewControllers().size(), 1) << "nothing opens out of sight";

        closePage();
        EXPECT_EQ(opened(), QStringList{c.opened});
    }
}

// However the login ends while a target waits, it never opens, neither then
// nor under the tabs of the next sign-in.
TEST_F(WaitingRoomTest, ASignOutDropsWhatWaits)
{
    enum class SignOut { ClosingThePage, ReplacingTheRoot, ReplacingTheLoginStack };
    struct Case {
        const char* name;
        SignOut how;
        std::function<void()> ask;
    };
    const QList<Case> cases{
        {"a room, logout", SignOut::ClosingThePage, [this] { tapPush(521); }},
        {"a room, token refused", SignOut::ReplacingTheRoot, [this] { tapPush(521); }},
        {"a web page, logout", SignOut::ClosingThePage, [this] { tapWebPush(QStringLiteral("https://example.org/")); }},
        {"a user page, token refused", SignOut::ReplacingTheRoot, [] { BLJumpUtil::jumpUserDetailViewController(90); }},
        {"a room, on the first-login page", SignOut::ReplacingTheLoginStack, [this] { tapPush(521); }},
        {"a web page, on the first-login page", SignOut::ReplacingTheLoginStack,
         [this] { tapWebPush(QStringLiteral("https://example.org/")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showTabs();
        made.clear();
        if (c.how == SignOut::ReplacingTheLoginStack)
            showFirstLoginPage(FirstLogin::OnTheLoginStack);
        else
            presentPage();
        c.ask();
        settle();
        if (c.how == SignOut::ClosingThePage)
            delegate.tabs->dismissViewController(true);
        window.setRootViewController(new BLNavigationController(new BLViewController));
        settle();
        EXPECT_TRUE(made.isEmpty());

        // The next sign-in: its first-login page saved, a page closed.
        showTabs();
        saveName(showFirstLoginPage(FirstLogin::OnTheLoginStack));
        presentPage();
        closePage();
        EXPECT_TRUE(made.isEmpty());
        EXPECT_EQ(opened(), QStringList{});
    }
}

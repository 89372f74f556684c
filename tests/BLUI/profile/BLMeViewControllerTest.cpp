// The own tab: the signed-in user's page with its bar buttons, the
// invite-code row, lives reloaded on every appearance, deleting a free
// live by a long press, and the stored user re-read on every login.
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Profile/BLFriendViewController.h"
#include "BLUI/Profile/BLStandInViewController.h"
#include "BLUI/Profile/BLMeViewController.h"
#include "BLUI/Profile/BLSettingViewController.h"
#include "BLUI/Profile/BLUserInfoViewController.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/Wallet/BLDiamondViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include "BLUI/wallet/UserSwitchSupport.h"
#include "ProfileTestSupport.h"

#include <atomic>

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

// Fixture for the signed-in user's own tab. Each test starts with the profile and the live list
// already answered by the fake service, and may replace either answer before the screen is shown.
class OwnTab : public ProfileScreenTest {
protected:
    void SetUp() override
    {
        ProfileScreenTest::SetUp();
        // This profile answer sets the count that showTab waits to see as "我的直播 5".
        answer(QStringLiteral("/user/queryUserInfo"),
               QJsonDocument(userJson(kSignedInUid, QStringLiteral("自己"), 2, 5)).toJson(QJsonDocument::Compact));
        // Two lives: going by the tests below, the first (300) is priced and the second (301) is
        // free, so row 0 is the priced one.
        QJsonArray lives;
        lives.append(roomJson(300, 10, 9));
        lives.append(roomJson(301, 10));
        answer(QStringLiteral("/room/liveList"), pageBody(lives));
    }
    // Waits until both the profile and the live list are shown: the label reads 5 and the table
    // has a section. A timeout fails the test but still returns the tab.
    BLMeViewController* showTab(bltest::ScreenHarness& harness)
    {
        auto* tab = harness.show<BLMeViewController>();
        EXPECT_TRUE(waitFor(harness, [&] {
            return tab->liveLabel()->text() == QStringLiteral("我的直播 5") && tab->tableView()->numberOfSections() > 0;
        }));
        return tab;
    }
    // Gives nullptr for an index past the rows of section 0 instead of asking the table target.
    BLTableRowNodePtr row(BLMeViewController* tab, int index)
    {
        return tab->tableView()->numberOfRowsInSection(0) > index ? tab->tableTarget()->rowNodeAtIndexPath({0, index})
                                                                  : nullptr;
    }
    // Presses the cell shown at that index, so the row must be on screen.
    void pressRow(bltest::ScreenHarness& harness, BLMeViewController* tab, int index)
    {
        longPress(harness, visibleCell(tab->tableView(), index));
    }
    // Shows the tab and deletes its first live, the answer held back until
    // the test runs `release`.
    BLMeViewController* deleteFirstLiveHeldBack(bltest::ScreenHarness& harness, std::function<void()>& release)
    {
        // A 200 envelope whose delivery is handed to heldBack. Storing that callback in release
        // lets the test choose when the service answers. release is captured by reference, so it
        // must outlive the request.
        Reply held = Reply::envelope(200);
        held.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        replies.insert(QStringLiteral("/room/delete"), held);
        auto* tab = showTab(harness);
        pressRow(harness, tab, 0);
        // Button 1 of the deletion alert confirms; button 0 cancels.
        harness.tap(shownAlert(harness)->buttonAtIndex(1));
        // release is set once the request has reached the fake service.
        waitFor(harness, [&] { return bool(release); });
        return tab;
    }
    // The gold button's title label holds the count, with the word on a second line, as in
    // "5\n金币".
    static QString goldText(BLMeViewController* tab)
    {
        return tab->glodButton()->findChild<platform::AttributedLabel*>(QStringLiteral("glodButtonTitleLabel"))->text();
    }
};

} // namespace

TEST_F(OwnTab, APricedLiveCannotBeDeleted)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* tab = showTab(harness);
    pressRow(harness, tab, 0);
    auto* alert = shownAlert(harness);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("付费直播不能删除"));
    // A priced live gets a notice with a single button, and no deletion request is sent.
    EXPECT_EQ(alert->numberOfButtons(), 1);
    harness.tap(alert->buttonAtIndex(0));
    harness.settle();
    EXPECT_EQ(requestCount(QStringLiteral("/room/delete")), 0);
}

TEST_F(OwnTab, DeletingFreeLivesAsksThenLowersTheCount)
{
    bltest::ScreenHarness harness("320x480@2");
    // Only the free live 301 is listed here, so row 0 can be deleted.
    QJsonArray lives;
    lives.append(roomJson(301, 10));
    answer(QStringLiteral("/room/liveList"), pageBody(lives));
    auto* tab = showTab(harness);

    pressRow(harness, tab, 0);
    auto* alert = shownAlert(harness);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("确认删除该回放？"));
    harness.tap(alert->buttonAtIndex(0)); // 取消
    harness.settle();
    EXPECT_EQ(requestCount(QStringLiteral("/room/delete")), 0);

    // A failing deletion shows the service's message as a toast and keeps the row.
    fail(QStringLiteral("/room/delete"), QStringLiteral("直播中不能删除"));
    pressRow(harness, tab, 0);
    harness.tap(shownAlert(harness)->buttonAtIndex(1));
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("直播中不能删除"));
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 1) << "the row stays";

    // With an empty success body the row goes away, and the request names room 301.
    answer(QStringLiteral("/room/delete"), "{}");
    pressRow(harness, tab, 0);
    harness.tap(shownAlert(harness)->buttonAtIndex(1));
    EXPECT_TRUE(waitFor(harness, [&] { return tab->tableView()->numberOfRowsInSection(0) == 0; }));
    const auto deleted = requestsTo(QStringLiteral("/room/delete")).last();
    EXPECT_TRUE(deleted.fields().contains({QStringLiteral("roomId"), QStringLiteral("301")}));
    EXPECT_EQ(tab->liveLabel()->text(), QStringLiteral("我的直播 4")) << "the profile's count less one, not the rows";
    // With no rows left, the table footer holds the empty placeholder.
    ASSERT_NE(tab->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(tab->tableView()->tableFooterView()->findChild<platform::Label*>(QStringLiteral("emptyLabel"))->text(),
              QStringLiteral("您还没有发布过直播"));
}

TEST_F(OwnTab, LivesReloadOnEveryAppearance)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* tab = showTab(harness);
    // Counted after the first load, so popping back below must add exactly one request.
    const int before = requestCount(QStringLiteral("/room/liveList"));
    harness.tap(QStringLiteral("settingButton"));
    harness.settle();
    EXPECT_TRUE(events().contains(QStringLiteral("click_myresume_setting")));
    EXPECT_NE(qobject_cast<BLSettingViewController*>(harness.navigationController()->topViewController()), nullptr);
    // Popping back makes the tab appear again, and that alone triggers the reload; both lives come
    // back.
    harness.navigationController()->popViewController(false);
    EXPECT_TRUE(waitFor(harness, [&] { return requestCount(QStringLiteral("/room/liveList")) == before + 1; }));
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(OwnTab, VisitsThatFindNoLivesLeaveNoHiddenPlaceholderBehind)
{
    const QString liveList = QStringLiteral("/room/liveList");
    // Every live-list read answers empty, so each reload ends with the placeholder.
    answer(liveList, pageBody({}));
    bltest::ScreenHarness harness("375x667@2");
    auto* tab = harness.show<BLMeViewController>();
    // The first load is done once the footer exists.
    ASSERT_TRUE(waitFor(harness, [&] { return tab->tableView()->tableFooterView() != nullptr; }));
    const auto visit = [&] {
        const int before = requestCount(liveList);
        harness.tap(QStringLiteral("settingButton"));
        harness.settle();
        harness.navigationController()->popViewController(false);
        EXPECT_TRUE(waitFor(harness, [&] { return requestCount(liveList) == before + 1; }));
        // An always-false predicate makes this a plain 300 ms wait, which leaves time for the
        // reply to be applied before views are counted.
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300)); // the answer is shown
        harness.settle();
    };
    // Counts every widget under the table, so a placeholder left behind by an earlier reload would
    // raise the number.
    const auto viewsInTheList = [&] { return tab->tableView()->findChildren<QWidget*>().size(); };
    // The first visit sets the baseline, and three more visits must leave the count unchanged.
    visit();
    const qsizetype firstVisit = viewsInTheList();
    for (int again = 0; again < 3; ++again)
        visit();
    EXPECT_EQ(viewsInTheList(), firstVisit) << "each reload shows the one placeholder again";
    QWidget* placeholder = tab->tableView()->tableFooterView();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->findChild<platform::Label*>()->text(), QStringLiteral("您还没有发布过直播"));
}

TEST_F(OwnTab, ALoginReReadsTheStoredUserEvenOutOfView)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* tab = showTab(harness);
    harness.show<BLStandInViewController>(QStringLiteral("over"), QStringLiteral("over"));
    // The saved user 8 replaces the stored one before the notice. The checks follow the post with
    // no wait, so the tab must re-read the stored user while the post runs.
    BLUserInfo::saveUser(BLUser::parse(userJson(8, QStringLiteral("新用户"))));
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey));
    EXPECT_EQ(tab->uid(), 8);
    EXPECT_EQ(tab->user()->name(), QStringLiteral("新用户"));
}

TEST_F(OwnTab, CountsAndRowsOpenTheirPagesWithTheirEvents)
{
    // The lists load quietly: no toast covers the counts.
    answer(QStringLiteral("/userrelation/getfollows"), pageBody({}));
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody({}));
    answer(QStringLiteral("/goods/list"), R"({"data": []})");
    // The balance is answered too, for the gold and diamond pages.
    answer(QStringLiteral("/account/balance"), R"({"gold": 5, "diamond": 4})");
    bltest::ScreenHarness harness("414x736@3");
    auto* tab = showTab(harness);
    auto* navigation = harness.navigationController();
    // Each button paired with the event its tap must log.
    const std::pair<const char*, const char*> entries[] = {
        {"followButton", "click_myresume_myfollow"}, {"fanButton", "click_myresume_myfollower"},
        {"glodButton", "click_myresume_mygold"}, {"diamondButton", "click_myresume_mydiamond"},
        {"codeButton", "click_myresume_myinvitecoda"}, {"editButton", "click_myresume_editinfo"}};
    for (const auto& [button, event] : entries) {
        harness.tap(QString::fromLatin1(button));
        harness.settle();
        // Each tap pushes exactly one page above the tab.
        EXPECT_EQ(navigation->viewControllers().size(), 2) << button;
        EXPECT_TRUE(events().contains(QString::fromLatin1(event))) << event;
        // Returns to the tab without animation before the next button is tapped.
        navigation->popToViewController(tab, false);
        harness.settle();
    }
    harness.tap(QStringLiteral("fanButton"));
    harness.settle();
    auto* fans = qobject_cast<BLFriendViewController*>(navigation->topViewController());
    ASSERT_NE(fans, nullptr);
    // The fan button opens the friend page as a follower list, not a follow list.
    EXPECT_FALSE(fans->isFollowList());
    // Saves a screenshot of the page now shown under this name.
    harness.grab(QStringLiteral("profile-own-414"));
}

// The charge page closes at the store's approval; the service credits the
// gold a moment later, and the own page shows it then, without leaving
// the tab.
TEST_F(OwnTab, ASettledChargeShowsTheNewGoldAtOnce)
{
    // The notice can arrive in two ways. It may carry the new balance in its userInfo, or it may
    // name only the charged user, and then the tab reads the profile again and gets the 830
    // answered below.
    const struct {
        const char* name;
        QVariantMap userInfo;
    } cases[] = {
        {"the balance comes with the settlement", usertest::chargeOf(kSignedInUid, 830)},
        {"the profile is asked again", {{QString::fromLatin1(BLPayManager::kChargedUserKey), kSignedInUid}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each round, because the previous round left the profile answering 830.
        answer(QStringLiteral("/user/queryUserInfo"),
               QJsonDocument(userJson(kSignedInUid, QStringLiteral("自己"), 2, 5)).toJson(QJsonDocument::Compact));
        // A new harness for each case shows a fresh tab.
        bltest::ScreenHarness harness("375x667@2");
        auto* tab = showTab(harness);
        ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("5\n金币"); }));
        // The credited profile differs from the first only in its gold, 830.
        QJsonObject credited = userJson(kSignedInUid, QStringLiteral("自己"), 2, 5);
        QJsonObject counts = credited.value(QStringLiteral("statisticInfo")).toObject();
        counts.insert(QStringLiteral("gold"), 830);
        credited.insert(QStringLiteral("statisticInfo"), counts);
        answer(QStringLiteral("/user/queryUserInfo"), QJsonDocument(credited).toJson(QJsonDocument::Compact));
        // The notice is posted with no sender, and the test then waits for 830 while staying on
        // the tab.
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(BLPayManager::kGoldChargedNotification),
                                                           nullptr, c.userInfo);
        EXPECT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("830\n金币"); })) << goldText(tab).toStdString();
    }
}

// User A's answers may come after A signed out and user B (77 gold) signed
// in: A's settled charge of 60 gold, A's balance then 560, and A's profile
// asked before the sign-out. B's tab shows B's counts, B's stored record
// keeps them, and B's gold page, its read failing, shows B's 77.
TEST_F(OwnTab, AnotherUsersLateAnswerIsNeitherShownNorStoredForTheSignedInUser)
{
    const struct {
        const char* name;
        bool lateProfile; // else A's charge settles late
    } cases[] = {{"A's charge settles", false}, {"A's profile answers", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> release;
        // Answers by the uid field. A (7) gets gold 500, or 560 when the late answer is A's
        // profile; B (8) gets 77. In the late-profile case only A's first read is held, since
        // release is empty only then.
        handlers.insert(QStringLiteral("/user/queryUserInfo"), [&](const bltest::RecordedRequest& request) {
            const bool forA = request.field(QStringLiteral("uid")) == QStringLiteral("7");
            QJsonObject user = forA ? userJson(7, QStringLiteral("甲"), 2, 5) : userJson(8, QStringLiteral("乙"), 1, 0);
            QJsonObject counts = user.value(QStringLiteral("statisticInfo")).toObject();
            counts.insert(QStringLiteral("gold"), forA ? (c.lateProfile ? 560 : 500) : 77);
            user.insert(QStringLiteral("statisticInfo"), counts);
            Reply reply = Reply::envelope(200, QStringLiteral("ok"), QJsonDocument(user).toJson(QJsonDocument::Compact));
            if (forA && c.lateProfile && !release)
                reply.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
            return reply;
        });
        // The balance read fails, so the gold page must fall back to the stored user record.
        fail(QStringLiteral("/account/balance"), QStringLiteral("余额查询失败"));
        answer(QStringLiteral("/goods/list"), R"({"list": []})");
        // A signs in before the tab is shown.
        usertest::switchUser(7, QStringLiteral("token-7"));
        bltest::ScreenHarness harness("375x667@2");
        auto* tab = harness.show<BLMeViewController>();
        // Either A's profile read is now held at the service, or A's 500 is already shown.
        if (c.lateProfile)
            ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
        else
            ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("500\n金币"); }));

        // Switching to B makes the tab show B's 77 before A's late answer arrives.
        usertest::switchUser(8, QStringLiteral("token-8"));
        ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("77\n金币"); }));
        // Either A's held profile answer is delivered or A's charge of 560 is posted, and both
        // happen after B signed in.
        if (c.lateProfile)
            release();
        else
            usertest::postCharge(usertest::chargeOf(7, 560));
        // Waits until no request is running and then lets the screen settle, so any late answer
        // has been handled before the checks.
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        harness.settle();
        EXPECT_EQ(goldText(tab), QStringLiteral("77\n金币"));
        EXPECT_EQ(tab->user()->uid(), 8);
        EXPECT_EQ(BLUserInfo::user().statisticInfo().value_or(BLStatisticInfo()).gold(), 77) << "B's stored record";

        // The gold page opens; its balance read fails, so it shows B's stored 77.
        harness.tap(QStringLiteral("glodButton"));
        harness.settle();
        auto* navigation = harness.navigationController();
        ASSERT_EQ(navigation->viewControllers().size(), 2);
        // Waits until the balance read was sent and has finished.
        ASSERT_TRUE(waitFor(harness, [&] {
            return requestCount(QStringLiteral("/account/balance")) >= 1
                && BLHttpRequestManager::instance().runningRequestCount() == 0;
        }));
        const auto* amount =
            navigation->topViewController()->view()->findChild<platform::Label*>(QStringLiteral("themeAmountLabel"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->text(), QStringLiteral(" 77"));
    }
}

// A purchase of 60 gold on a slow network: the gold page closes at the
// store's approval and the own tab, shown again, asks for the profile; the
// service credits the gold and the charge notice brings 560; then the
// profile read, sent before the credit, answers with the 500 from before.
// The tab keeps 560, shown and stored, and the gold page, its own read
// failing, shows it too. A read sent after the charge is taken as it
// comes, gold included.
TEST_F(OwnTab, APurchasesGoldIsNotUndoneByAProfileReadSentBeforeItsCharge)
{
    // The gold the service reports, and whether the next profile read is held; the handler reads
    // both while the test changes them.
    std::atomic<qint64> serviceGold = 500;
    std::atomic<bool> holdNext = false;
    std::function<void()> release;
    handlers.insert(QStringLiteral("/user/queryUserInfo"), [&](const bltest::RecordedRequest&) {
        QJsonObject user = userJson(kSignedInUid, QStringLiteral("自己"), 2, 5);
        QJsonObject counts = user.value(QStringLiteral("statisticInfo")).toObject();
        counts.insert(QStringLiteral("gold"), serviceGold.load());
        user.insert(QStringLiteral("statisticInfo"), counts);
        // The introduction records which gold a read carried, so the late read can be recognised
        // once the tab takes it.
        user.insert(QStringLiteral("introduction"), QStringLiteral("读到%1").arg(serviceGold.load()));
        Reply reply = Reply::envelope(200, QStringLiteral("ok"), QJsonDocument(user).toJson(QJsonDocument::Compact));
        // exchange clears the flag, so only the one read after it is set gets held.
        if (holdNext.exchange(false))
            reply.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        return reply;
    });
    fail(QStringLiteral("/account/balance"), QStringLiteral("余额查询失败"));
    answer(QStringLiteral("/goods/list"), R"({"list": []})");
    bltest::ScreenHarness harness("375x667@2");
    auto* tab = showTab(harness);
    ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("500\n金币"); }));
    auto* navigation = harness.navigationController();
    // Opens the gold page, reads its amount once no request is running, and returns to the tab; a
    // missing label gives an empty string.
    const auto goldPageShows = [&] {
        harness.tap(QStringLiteral("glodButton"));
        harness.settle();
        EXPECT_EQ(navigation->viewControllers().size(), 2);
        EXPECT_TRUE(waitFor(harness, [&] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
        const auto* amount =
            navigation->topViewController()->view()->findChild<platform::Label*>(QStringLiteral("themeAmountLabel"));
        const QString shown = amount ? amount->text() : QString();
        navigation->popToViewController(tab, false);
        return shown;
    };
    const auto storedGold = [] { return BLUserInfo::user().statisticInfo().value_or(BLStatisticInfo()).gold(); };

    // The store approves: the gold page closes and the tab asks again.
    holdNext = true;
    // The balance read fails, so the page shows the stored 500; returning to the tab sends the
    // profile read that is then held.
    EXPECT_EQ(goldPageShows(), QStringLiteral(" 500"));
    ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
    // The service now holds 560, and the charge notice carries 560, which the tab shows at once
    // without waiting.
    serviceGold = 560;
    usertest::postCharge(usertest::chargeOf(kSignedInUid, 560));
    EXPECT_EQ(goldText(tab), QStringLiteral("560\n金币"));
    // The held read, sent before the charge, now answers with gold 500.
    release();
    bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
    harness.settle();
    EXPECT_EQ(tab->summaryLabel()->text(), QStringLiteral("读到500")) << "the rest of the late read is taken";
    // Its gold is not taken: 560 stays shown and stored, and the gold page shows 560 too.
    EXPECT_EQ(goldText(tab), QStringLiteral("560\n金币"));
    EXPECT_EQ(storedGold(), 560) << "the stored record";
    EXPECT_EQ(goldPageShows(), QStringLiteral(" 560"));

    // A read sent after the charge: the service's count, whatever it is.
    serviceGold = 540;
    // Showing another page and popping back makes the tab read the profile again, now after the
    // charge, and its 540 is taken even though it is lower.
    harness.show<BLViewController>();
    navigation->popToViewController(tab, false);
    ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("540\n金币"); }));
    EXPECT_EQ(storedGold(), 540);
}

// User A's live is deleted, the answer held back while A signs out and user
// B signs in: B's live count, shown and stored, stays B's.
TEST_F(OwnTab, ADeletionAnsweredAfterAnotherUserSignedInLeavesThatUsersCount)
{
    // A has the single live 301, so row 0 is that live.
    answer(QStringLiteral("/room/liveList"), pageBody(rooms(1, 301)));
    // A's profile comes from uid 7 and B's from uid 8; B's answer makes the label read 3.
    handlers.insert(QStringLiteral("/user/queryUserInfo"), [](const bltest::RecordedRequest& request) {
        const bool forA = request.field(QStringLiteral("uid")) == QStringLiteral("7");
        const QJsonObject user = forA ? userJson(7, QStringLiteral("甲"), 2, 5) : userJson(8, QStringLiteral("乙"), 1, 3);
        return Reply::envelope(200, QStringLiteral("ok"), QJsonDocument(user).toJson(QJsonDocument::Compact));
    });
    std::function<void()> release;
    bltest::ScreenHarness harness("320x480@2");
    // Deletes A's live and holds the answer back.
    auto* tab = deleteFirstLiveHeldBack(harness, release);
    ASSERT_TRUE(release);

    // B's list holds a different live, 401.
    answer(QStringLiteral("/room/liveList"), pageBody(rooms(1, 401)));
    usertest::switchUser(8, QStringLiteral("token-8"));
    ASSERT_TRUE(waitFor(harness, [&] { return tab->liveLabel()->text() == QStringLiteral("我的直播 3"); }));
    // A's deletion succeeds only now, after B signed in; the label and B's stored room count must
    // stay at 3.
    release();
    bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
    harness.settle();
    EXPECT_EQ(tab->liveLabel()->text(), QStringLiteral("我的直播 3"));
    EXPECT_EQ(BLUserInfo::user().statisticInfo().value_or(BLStatisticInfo()).room(), 3) << "B's stored record";
}

// The wallet pages load the balance themselves: until it answers they show
// the counts the own tab showed last (kept in the session's record of the
// user), never a 0 they were not told.
TEST_F(OwnTab, TheWalletPagesShowTheOwnTabsCountsUntilTheirReadAnswers)
{
    // The own tab's profile gives gold 530 and diamonds 44.
    QJsonObject user = userJson(kSignedInUid, QStringLiteral("自己"), 2, 5);
    QJsonObject counts = user.value(QStringLiteral("statisticInfo")).toObject();
    counts.insert(QStringLiteral("gold"), 530);
    counts.insert(QStringLiteral("diamondNumber"), 44);
    user.insert(QStringLiteral("statisticInfo"), counts);
    answer(QStringLiteral("/user/queryUserInfo"), QJsonDocument(user).toJson(QJsonDocument::Compact));
    // A reply with hang set never answers, so the wallet pages never get their own balance during
    // this test.
    handlers.insert(QStringLiteral("/account/balance"), [](const bltest::RecordedRequest&) {
        Reply reply;
        reply.hang = true;
        return reply;
    });
    answer(QStringLiteral("/goods/list"), R"({"list": []})");
    bltest::ScreenHarness harness("375x667@2");
    auto* tab = showTab(harness);
    ASSERT_TRUE(waitFor(harness, [&] { return goldText(tab) == QStringLiteral("530\n金币"); }));
    auto* navigation = harness.navigationController();
    // Each wallet button with the amount its page must show, taken from the tab's last counts.
    const std::pair<const char*, const char*> pages[] = {{"glodButton", " 530"}, {"diamondButton", " 44"}};
    for (const auto& [button, shown] : pages) {
        harness.tap(QString::fromLatin1(button));
        harness.settle();
        ASSERT_EQ(navigation->viewControllers().size(), 2) << button;
        const auto* amount = navigation->topViewController()->view()->findChild<platform::Label*>(
            QStringLiteral("themeAmountLabel"));
        ASSERT_NE(amount, nullptr) << button;
        EXPECT_EQ(amount->text(), QString::fromLatin1(shown)) << button;
        navigation->popToViewController(tab, false);
        harness.settle();
    }
}

// A live whose deletion is held back: a second long press asks nothing and
// sends nothing, and the count goes down once.
TEST_F(OwnTab, ALiveBeingDeletedIsNotDeletedAgain)
{
    // One free live, so the first press leads to the confirmation alert.
    QJsonArray lives;
    lives.append(roomJson(301, 10));
    answer(QStringLiteral("/room/liveList"), pageBody(lives));
    std::function<void()> release;
    bltest::ScreenHarness harness("320x480@2");
    auto* tab = deleteFirstLiveHeldBack(harness, release);
    ASSERT_TRUE(release);
    // A second press while the deletion is held.
    pressRow(harness, tab, 0);
    EXPECT_EQ(shownAlert(harness), nullptr) << "nothing to ask while the deletion is on its way";
    // If an alert appears anyway, confirming it lets the request count below catch a second send.
    if (auto* alert = shownAlert(harness))
        harness.tap(alert->buttonAtIndex(1));
    // Leaves time for any second request to be sent before the first answer is released.
    harness.settle(std::chrono::milliseconds(300));
    release();
    EXPECT_TRUE(waitFor(harness, [&] { return tab->tableView()->numberOfRowsInSection(0) == 0; }));
    harness.settle(std::chrono::milliseconds(300));
    // One deletion request in all, and the count drops once, from 5 to 4.
    EXPECT_EQ(requestCount(QStringLiteral("/room/delete")), 1);
    EXPECT_EQ(tab->liveLabel()->text(), QStringLiteral("我的直播 4"));
}

} // namespace profiletest

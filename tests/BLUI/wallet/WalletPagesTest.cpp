// The gold and diamond pages: the header's count (the opener's, then the
// service's, the last count known kept after a failed read), the package
// rows and their layout, the footers, a failed list, and a purchase that
// closes the page.
#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Pay/BLPendingPurchases.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Wallet/BLChargeTableViewCell.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/Wallet/BLDiamondViewController.h"
#include "BLUI/Wallet/BLWalletHeaderView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "BLBusiness/pay/PayTestSupport.h"
#include "BLCore/BLHttpRequest.h"
#include "BLUI/wallet/UserSwitchSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedEnv.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using bltest::CannedReply;
using bltest::RecordedRequest;

// Two packages: the first has no bonus and an empty description, the second has addGolds 30 and a
// description, which gives its row a sub-title.
const QByteArray kPackages = R"({"list": [
    {"id": 101, "typeId": 2, "name": "小包", "price": 6, "golds": 60, "addGolds": 0, "addGoldsDesc": ""},
    {"id": 102, "typeId": 2, "name": "大包", "price": 30, "golds": 300, "addGolds": 30, "addGoldsDesc": "加送30金币"}]})";

// The parameter is a screen spec, which is passed to each harness.
class WalletPagesTest : public ::testing::TestWithParam<const char*> {
protected:
    // The handler reads goods and balance at request time, so a test can reassign either member to
    // change later answers.
    WalletPagesTest()
    {
        BLAPIFilter::instance().cleanupAPILimitedData();
        BLHttpSettings::setApiRoot(server.apiRoot());
        // The session is uid 7 with token-7; the charge notices in the tests name 7 as the buyer.
        BLUserInfo::saveAccessToken(QStringLiteral("token-7"));
        BLUser user;
        user.setUid(7);
        BLUserInfo::saveUser(user);
        server.setHandler([this](const RecordedRequest& request) {
            if (request.path.endsWith(QLatin1String("/goods/list")))
                return goods;
            if (request.path.endsWith(QLatin1String("/account/balance")))
                return balance;
            // Any other path gets a 200 envelope with payStatus 0.
            return CannedReply::envelope(200, QStringLiteral("充值成功"), R"({"payStatus": 0})");
        });
        paytest::clearStore();
    }
    ~WalletPagesTest() override
    {
        // Running requests are drained before the API root, token and user are cleared, so no
        // answer arrives after those settings change.
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
        paytest::clearStore();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
    }

    // The charge page over a root page, once both answers are in. Tests that
// read toasts make their recording HUD after the harness, whose window
// installs the widget one.
    BLChargeViewController* showCharge(bltest::ScreenHarness& h, qint64 openerCount)
    {
        // A root page goes first, so the charge page is pushed and the stack holds two pages; the
        // purchase test waits for it to drop back to one.
        h.show<BLViewController>();
        auto* page = new BLChargeViewController;
        page->setGoldCount(openerCount);
        h.showScreen(page);
        // This is read right after the page is shown, before any answer, so it records what the
        // opener's count displays.
        openerAmount = h.child<platform::Label>("themeAmountLabel")->text();
        // Two recorded requests mean both the list and the balance were asked; the page is then
        // settled once both have finished.
        EXPECT_TRUE(bltest::waitUntil([&] { return server.requests().size() >= 2; }));
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        h.settle();
        return page;
    }

    bltest::LoopbackHttpServer server;
    CannedReply goods = CannedReply::envelope(200, QStringLiteral("ok"), kPackages);
    // By default the balance answers 500 gold and 42 diamonds.
    CannedReply balance = CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 500, "diamond": 42})");
    QString openerAmount;
};

TEST_P(WalletPagesTest, TheGoldPageShowsTheOpenersCountThenTheServersAndThePackages)
{
    bltest::ScopedEnv email("BL_FEEDBACK_EMAIL", "help@example.org");
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    BLChargeViewController* page = showCharge(h, 12);
    // The amount label puts a space before the figure.
    EXPECT_EQ(openerAmount, QStringLiteral(" 12"));
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 500"));
    EXPECT_EQ(h.child<platform::Label>("themeTitleLabel")->text(), QStringLiteral("余额"));
    EXPECT_EQ(page->goldCount(), 500);

    // The logo is drawn just before the amount, the pair centred.
    auto* logo = h.child<platform::ImageView>("logoImageView");
    auto* amount = h.child<platform::Label>("themeAmountLabel");
    EXPECT_EQ(logo->imageName(), QStringLiteral("icon_gold_recharge_card"));
    const QRectF logoFrame = platform::frame(logo);
    const QRectF amountFrame = platform::frame(amount);
    EXPECT_LE(logoFrame.right(), amountFrame.left());
    // With the pair centred, the gap left of the logo equals the gap right of the amount. On a
    // 320-wide screen, a logo starting at 100 needs the amount to end at 220.
    EXPECT_NEAR(logoFrame.left() + amountFrame.right(), platform::mainScreenBounds().width(), 1.0);

    platform::TableView* table = page->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).height(), 33);
    EXPECT_EQ(h.child<platform::Label>("sectionLeftLabel")->text(), QStringLiteral("充值"));
    EXPECT_EQ(h.child<platform::Label>("sectionRightLabel")->text(), QStringLiteral("应用内支付"));

    auto* plain = static_cast<BLChargeTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
    auto* bonus = static_cast<BLChargeTableViewCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(plain && bonus);
    EXPECT_EQ(plain->titleLabel()->text(), QStringLiteral("60金币"));
    EXPECT_EQ(plain->buyButton()->currentTitle(), QStringLiteral("¥6"));
    EXPECT_TRUE(plain->subTitleLabel()->isHidden());
    // With no sub-title, the title sits at 30, half the 60-high row.
    EXPECT_NEAR(platform::frame(plain->titleLabel()).center().y(), 30, 0.5) << "alone, the title is centred";
    EXPECT_EQ(bonus->subTitleLabel()->text(), QStringLiteral("加送30金币"));
    // The bonus row moves its title up to 10 to make room for the sub-title under it.
    EXPECT_DOUBLE_EQ(platform::frame(bonus->titleLabel()).top(), 10);
    EXPECT_EQ(platform::frame(plain->buyButton()).size(), QSizeF(70, 26));
    // The buy button's right edge is 12 in from the screen's right edge.
    EXPECT_DOUBLE_EQ(platform::frame(plain->buyButton()).right(), platform::mainScreenBounds().width() - 12);
    EXPECT_FALSE(plain->separatorLine()->isHidden());
    EXPECT_DOUBLE_EQ(platform::frame(plain->separatorLine()).left(), 40);
    EXPECT_TRUE(bonus->separatorLine()->isHidden()) << "no line under the last row";

    // The footer text ends with the address taken from BL_FEEDBACK_EMAIL, set above.
    EXPECT_EQ(h.child<platform::Label>("footerLabel")->text(), QStringLiteral("充值遇到问题请联系 help@example.org"));
    EXPECT_EQ(page->pageName(), QStringLiteral("BLChargeViewController"));
    // The first three characters of the screen spec, such as 320, tell the two screenshots apart.
    h.grab(QStringLiteral("wallet-charge-%1").arg(QString::fromLatin1(GetParam()).left(3)));
}

TEST_P(WalletPagesTest, AFailedBalanceKeepsTheOpenersCountAndAFailedListToastsOverAnEmptyTable)
{
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    paytest::RecordingHud hud;
    // Both reads fail, so the header keeps the opener's 12 and the table has no rows.
    balance = CannedReply::envelope(500, QStringLiteral("服务器内部错误"));
    goods = CannedReply::envelope(500, QStringLiteral("服务器内部错误"));
    BLChargeViewController* page = showCharge(h, 12);
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 12"));
    EXPECT_EQ(page->goldCount(), 12);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
    // Two toasts come in this order, the list's failure first.
    EXPECT_EQ(hud.toasts, (QStringList{"服务器内部错误", "服务器内部错误"})) << "the list's failure and the balance's";
}

// Opened without a count, as the own tab opens them, the pages never show
// a balance they were not told: while the read is held back and after it
// failed they show the session's record of the user, or no figure.
TEST_P(WalletPagesTest, ABalanceNotReadYetOrNotReadableIsNeverShownAsANumber)
{
    struct Case {
        const char* page;
        std::optional<BLStatisticInfo> counts;
        const char* shown;
    };
    BLStatisticInfo record;
    record.setGold(500);
    record.setDiamond(1000);
    // Gold 500 and diamonds 1000 differ, so each page shows which count it reads; a user without a
    // record shows " --".
    const Case cases[] = {{"charge", record, " 500"}, {"charge", std::nullopt, " --"},
                          {"diamond", record, " 1000"}, {"diamond", std::nullopt, " --"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.counts ? " with the record's counts" : " without counts"));
        BLUser user;
        user.setUid(7);
        user.setStatisticInfo(c.counts);
        // The user is removed and saved again so each case starts with only this case's record.
        BLUserInfo::removeUser();
        BLUserInfo::saveUser(user);
        std::function<void()> release;
        balance = CannedReply::envelope(500, QStringLiteral("网络连接已中断。"));
        // The failing answer is captured rather than sent, so the test decides when it arrives.
        balance.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        {
            bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
            paytest::RecordingHud hud;
            if (QLatin1String(c.page) == QLatin1String("charge"))
                h.show<BLChargeViewController>();
            else
                h.show<BLDiamondViewController>();
            // Once release is set, the balance read has reached the server and is waiting.
            ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
            h.settle();
            EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QString::fromLatin1(c.shown)) << "while the read runs";
            release();
            // The toast shows the failure was handled before the label is checked again.
            ASSERT_TRUE(bltest::waitUntil([&] { return hud.toasts.contains(QStringLiteral("网络连接已中断。")); }));
            h.settle();
            EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QString::fromLatin1(c.shown)) << "after it failed";
        }
        // Requests drain after the harness closes, so the next case's handler is not hit by this
        // case's read.
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
    }
}

TEST_P(WalletPagesTest, APurchaseClosesThePageAFailedOneLeavesIt)
{
    // The store knows only product 101, the first package, which is the row bought here.
    paytest::ScopedCatalogue catalogue({QStringLiteral("101")});
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    paytest::RecordingHud hud;
    // QPointer is used because the page can be deleted once the purchase closes it.
    QPointer<BLChargeViewController> page = showCharge(h, 0);
    auto firstRowButton = [&] {
        return static_cast<BLChargeTableViewCell*>(page->tableView()->cellForRowAtIndexPath({0, 0}))->buyButton();
    };

    platform::StoreScript::scriptNextPayment(platform::PaymentOutcome::Cancel);
    h.tap(firstRowButton());
    // At least two progress texts with the HUD hidden again mean the cancelled payment ran its
    // course; it leaves the page open with no toast.
    ASSERT_TRUE(bltest::waitUntil([&] { return hud.progressTexts.size() >= 2 && !hud.progressShown; }));
    h.settle();
    EXPECT_EQ(h.navigationController()->topViewController(), page.data());
    EXPECT_TRUE(hud.toasts.isEmpty());

    platform::StoreScript::scriptNextPayment(platform::PaymentOutcome::Approve);
    h.tap(firstRowButton());
    // An approved payment pops the page, leaving only the root, and clears the pending purchase
    // records.
    ASSERT_TRUE(bltest::waitUntil([&] { return h.navigationController()->viewControllers().size() == 1; }));
    ASSERT_TRUE(bltest::waitUntil([] { return BLPendingPurchases::records().isEmpty(); }));
    h.settle();
    EXPECT_FALSE(hud.progressShown);
}

TEST_P(WalletPagesTest, TheDiamondPageShowsTheReceivedDiamondsUnderItsHeader)
{
    bltest::ScopedEnv email("BL_FEEDBACK_EMAIL", "help@example.org");
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    auto* page = h.show<BLDiamondViewController>();
    ASSERT_TRUE(bltest::waitUntil([&] { return page->diamondCount() == 42; }));
    h.settle();
    EXPECT_EQ(h.child<platform::Label>("themeTitleLabel")->text(), QStringLiteral("我收到的钻石"));
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 42"));
    EXPECT_EQ(h.child<platform::ImageView>("logoImageView")->imageName(), QStringLiteral("icon_diamond_withdraw_card"));
    const QRectF header = platform::frame(page->headerView());
    // The header starts at 64 and is 164 high, and the footer begins where it ends.
    EXPECT_EQ(header, QRectF(0, 64, platform::mainScreenBounds().width(), 164));
    EXPECT_DOUBLE_EQ(platform::frame(page->footerView()).top(), header.bottom());
    EXPECT_EQ(h.child<platform::Label>("footerLabel")->text(), QStringLiteral("钻石相关问题请咨询客服 help@example.org"));
    EXPECT_EQ(page->pageName(), QStringLiteral("BLDiamondViewController"));
    h.grab(QStringLiteral("wallet-diamond-%1").arg(QString::fromLatin1(GetParam()).left(3)));

    balance = CannedReply::envelope(500, QStringLiteral("服务器内部错误"));
    // A second read that fails must leave the 42 from the first.
    page->requestResouceData();
    ASSERT_TRUE(bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
    h.settle();
    EXPECT_EQ(page->diamondCount(), 42) << "a failed read keeps the last count known";
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 42"));
}

// A purchase settled while the page is open (one sent again from an
// earlier run) brings its balance to the header; without one the page
// asks the service.
TEST_P(WalletPagesTest, ASettledChargeWhileThePageIsOpenShowsTheNewBalance)
{
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    showCharge(h, 0);
    ASSERT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 500"));
    auto& center = platform::NotificationCenter::defaultCenter();
    const QString charged = QString::fromLatin1(BLPayManager::kGoldChargedNotification);
    // A notice that carries gold updates the header before post returns, with no wait.
    center.post(charged, nullptr, usertest::chargeOf(7, 830));
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 830"));
    balance = CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 1160, "diamond": 42})");
    // A notice with only the buyer makes the page read the balance, which now answers 1160.
    const QVariantMap withoutBalance{{QString::fromLatin1(BLPayManager::kChargedUserKey), 7}};
    center.post(charged, nullptr, withoutBalance);
    EXPECT_TRUE(bltest::waitUntil(
        [&] { return h.child<platform::Label>("themeAmountLabel")->text() == QStringLiteral(" 1160"); }));

    // A read that fails right after a settled purchase keeps what was shown.
    balance = CannedReply::envelope(500, QStringLiteral("服务器内部错误"));
    // Counting requests first shows that this notice sent a new read before its failure is
    // checked.
    const qsizetype asked = server.requests().size();
    center.post(charged, nullptr, withoutBalance);
    ASSERT_TRUE(bltest::waitUntil([&] { return server.requests().size() > asked; }));
    ASSERT_TRUE(bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
    h.settle();
    EXPECT_EQ(h.child<platform::Label>("themeAmountLabel")->text(), QStringLiteral(" 1160"));
}

// The page's balance read goes out before a purchase is credited and
// answers after the charge notice, with the count from before: the header
// keeps the charged balance. A read sent after the notice (one that brings
// no balance) is shown as it comes.
TEST_P(WalletPagesTest, ABalanceReadSentBeforeAChargeDoesNotUndoIt)
{
    std::function<void()> release;
    // The first balance read is held back and answers 500; every later one answers 620.
    std::atomic<int> reads = 0;
    server.setHandler([&](const RecordedRequest& request) {
        if (request.path.endsWith(QLatin1String("/goods/list")))
            return goods;
        if (reads++ > 0)
            return CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 620, "diamond": 42})");
        CannedReply late = CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 500, "diamond": 42})");
        late.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        return late;
    });
    bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
    h.show<BLViewController>();
    h.show<BLChargeViewController>();
    const auto amount = [&] { return h.child<platform::Label>("themeAmountLabel")->text(); };
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
    // postCharge credits uid 7 before posting, so the held read counts as older than the charge,
    // and the notice shows 560 at once.
    usertest::postCharge(usertest::chargeOf(7, 560));
    EXPECT_EQ(amount(), QStringLiteral(" 560"));
    // The stale 500 arrives now and must not replace 560.
    release();
    bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
    h.settle();
    EXPECT_EQ(amount(), QStringLiteral(" 560"));

    // A charge without gold makes the page read again, and this newer read's 620 is shown.
    usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), 7}});
    EXPECT_TRUE(bltest::waitUntil([&] { return amount() == QStringLiteral(" 620"); })) << amount().toStdString();
}

// User A's answers may come after A signed out and user B signed in (B has
// 77 gold and 33 diamonds): A's balance read, asked by a page opened for A,
// and A's settled charge of 60 gold, its balance then 560. Neither is
// shown, and B's own settled charge still is.
TEST_P(WalletPagesTest, AnotherUsersBalanceArrivingAfterASignInIsNeverShown)
{
    struct Case {
        const char* page;
        bool lateRead; // else A's charge settles while B's page is open
        const char* shown;
    };
    // A's late read leaves the header at the dash the page started with; with B signed in first,
    // B's 77 is shown and A's charge is ignored.
    const Case cases[] = {{"charge", true, " --"}, {"diamond", true, " --"}, {"charge", false, " 77"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.lateRead ? ", A's read answered late" : ", A's charge settled late"));
        // User 7 starts each case with no stored counts, so a page opened for 7 starts at " --".
        usertest::switchUser(7, QStringLiteral("token-7"));
        std::function<void()> release;
        server.setHandler([&](const RecordedRequest& request) {
            if (request.path.endsWith(QLatin1String("/goods/list")))
                return goods;
            // Answers depend on the token: token-8 gets B's counts, any other token gets A's
            // held-back 560 and 900.
            if (request.header(BLHttpRequest::kAuthTokenHeader) == "token-8")
                return CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 77, "diamond": 33})");
            CannedReply late = CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 560, "diamond": 900})");
            late.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
            return late;
        });
        if (!c.lateRead)
            usertest::switchUser(8, QStringLiteral("token-8"), usertest::counts(77, 33));
        {
            bltest::ScreenHarness h(QString::fromLatin1(GetParam()));
            if (QLatin1String(c.page) == QLatin1String("charge"))
                h.show<BLChargeViewController>();
            else
                h.show<BLDiamondViewController>();
            const auto amount = [&] { return h.child<platform::Label>("themeAmountLabel")->text(); };
            if (c.lateRead) {
                ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
                // B signs in while A's read is still held, and only then is A's answer released.
                usertest::switchUser(8, QStringLiteral("token-8"), usertest::counts(77, 33));
                release();
            } else {
                // B's read answered first: the page shows the count B's
                // record knew even before it.
                ASSERT_TRUE(bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));
                ASSERT_EQ(amount(), QStringLiteral(" 77"));
                usertest::postCharge(usertest::chargeOf(7, 560));
            }
            bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
            h.settle();
            EXPECT_EQ(amount(), QString::fromLatin1(c.shown));
            if (!c.lateRead) {
                // A charge naming B, uid 8, still reaches B's page.
                usertest::postCharge(usertest::chargeOf(8, 137));
                EXPECT_EQ(amount(), QStringLiteral(" 137")) << "B's own charge";
            }
        }
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
    }
}

TEST_P(WalletPagesTest, AHeaderWithoutTitleOrAmountShowsDashes)
{
    bltest::WindowHarness h(QString::fromLatin1(GetParam()));
    auto* header = new BLWalletHeaderView;
    platform::addSubview(h.contentView(), header);
    // An empty title and no amount give "--" for the title and " --" for the amount.
    header->setHeaderTitle(QString(), std::nullopt, QStringLiteral("icon_gold_recharge_card"));
    EXPECT_EQ(header->themeTitleLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(header->themeAmountLabel()->text(), QStringLiteral(" --"));
    EXPECT_EQ(platform::frame(header).size(), QSizeF(platform::mainScreenBounds().width(), 164));
}

// The suite runs at 320x480 and at 375x667.
INSTANTIATE_TEST_SUITE_P(Screens, WalletPagesTest, ::testing::Values("320x480@2", "375x667@2"));

} // namespace

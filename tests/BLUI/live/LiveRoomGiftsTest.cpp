// Gifts on the room screen: the listener's gift list and panel, the
// balance check with its way to the charge page, the order and its
// announcement, and the strip's end at close-down.
#include "LiveRoomFixture.h"

#include "BLBusiness/Pay/BLPayManager.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Live/BLGiftCell.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "BLUI/Live/BLSendGiftView.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/wallet/UserSwitchSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QJsonArray>

#include <limits>

namespace roomtest {

namespace {

constexpr const char* kGiftList = R"({"list": [
    {"id": 1, "typeId": 1, "name": "咖啡", "price": 10, "pic": "http://127.0.0.1:9/files/coffee.png"},
    {"id": 2, "typeId": 1, "name": "无图", "price": 5, "pic": ""},
    {"id": 3, "typeId": 1, "name": "跑车", "price": 500, "pic": "http://127.0.0.1:9/files/car.png"}]})";

} // namespace

class RoomGiftsTest : public RoomTest {
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        api.answers["/goods/list"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kGiftList);
        setGold(10);
        ok("/order/create");
    }
    void ok(const QString& path) { api.ok(path); }
    // Closes the room and gives the next row of a table a fresh service.
    void startRowOver()
    {
        h.reset();
        settle();
        api = Api();
        api.answers["/goods/list"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kGiftList);
    }
    void setGold(qint64 gold)
    {
        api.answers["/account/balance"] = bltest::CannedReply::envelope(
            200, QStringLiteral("ok"), QStringLiteral(R"({"gold": %1, "diamond": 0})").arg(gold).toUtf8());
    }
    BLLiveViewController* openAsListener()
    {
        signIn(kListenerUid);
        signInRealtime(kListenerUid);
        return open(room(BLRoom::Living, false));
    }
    // Opens the panel and lets the list and the balance arrive.
    void openPanel(BLLiveViewController* screen)
    {
        screen->showSendGiftView();
        settle(1000ms);
    }
    BLGoods giftNamed(BLLiveViewController* screen, const QString& name)
    {
        for (const BLGoods& gift : screen->gifts().giftsArray())
            if (gift.name() == name)
                return gift;
        ADD_FAILURE() << "no gift " << name.toStdString();
        return BLGoods();
    }
    int orders() const { return int(api.paths.count(QStringLiteral("/order/create"))); }
    QList<QJsonObject> giftMessages() const
    {
        QList<QJsonObject> contents;
        for (const QByteArray& data : messages->raw) {
            const QJsonObject object = QJsonDocument::fromJson(data).object();
            if (object.value(QStringLiteral("t")).toString() == QStringLiteral("220"))
                contents << object;
        }
        return contents;
    }
    BLAlertView* alert() const { return h->window().findChild<BLAlertView*>(); }
};

TEST_F(RoomGiftsTest, AListenerLoadsTheGiftListAtOnceAndTheHostDoesNot)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    EXPECT_EQ(api.paths.count(QStringLiteral("/goods/list")), 1);
    ASSERT_EQ(screen->gifts().giftsArray().size(), 3);
    EXPECT_EQ(screen->gifts().giftsArray().at(0).name(), QStringLiteral("咖啡"));
    h.reset();
    settle();

    api.paths.clear();
    signIn(kHostUid);
    signInRealtime(kHostUid);
    open(room(BLRoom::Living, false));
    EXPECT_EQ(api.paths.count(QStringLiteral("/goods/list")), 0);
}

TEST_F(RoomGiftsTest, AFailedGiftListShowsItsMessageAndThePanelAsksAgain)
{
    Peer host;
    api.fail(QStringLiteral("/goods/list"), QStringLiteral("礼物加载失败"));
    BLLiveViewController* screen = openAsListener();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("礼物加载失败"));
    EXPECT_TRUE(screen->gifts().giftsArray().isEmpty());

    api.answers["/goods/list"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kGiftList);
    openPanel(screen);
    EXPECT_EQ(api.paths.count(QStringLiteral("/goods/list")), 2);
    EXPECT_EQ(screen->gifts().giftsArray().size(), 3);
    ASSERT_EQ(screen->giftView()->resultArray().size(), 1);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：10金币"));
    EXPECT_EQ(screen->gifts().goldCount(), 10);
}

TEST_F(RoomGiftsTest, OpeningThePanelHandsItTheListAndTheBalanceAndStopsThePageScroll)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    auto* pages = h->child<platform::ScrollView>("scrollView");
    ASSERT_TRUE(pages);
    ASSERT_TRUE(pages->isScrollEnabled());
    EXPECT_FALSE(screen->giftView()->isVisible());
    screen->showSendGiftView();
    EXPECT_FALSE(pages->isScrollEnabled());
    settle(1000ms);
    EXPECT_TRUE(screen->giftView()->isVisible());
    EXPECT_EQ(api.paths.count(QStringLiteral("/goods/list")), 1) << "the loaded list is used";
    EXPECT_EQ(api.paths.count(QStringLiteral("/account/balance")), 1);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：10金币"));
}

TEST_F(RoomGiftsTest, TooLittleGoldAsksToChargeAndOpensTheChargePageWithTheCount)
{
    Peer host;
    setGold(9);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("余额不足"));
    EXPECT_EQ(alert()->message(), QStringLiteral("当前余额不足，充值才能继续送礼，是否去充值？"));
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), QStringLiteral("取消"));
    EXPECT_EQ(alert()->buttonTitleAtIndex(1), QStringLiteral("充值"));
    EXPECT_EQ(orders(), 0);

    alert()->buttonAtIndex(0)->click();
    settle();
    EXPECT_EQ(topScreenName(), QStringLiteral("BLLiveViewController"));

    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    ASSERT_TRUE(alert());
    alert()->buttonAtIndex(1)->click();
    settle(1000ms);
    ASSERT_EQ(topScreenName(), QStringLiteral("BLChargeViewController"));
    auto* charge = qobject_cast<BLChargeViewController*>(h->navigationController()->topViewController());
    EXPECT_EQ(charge->goldCount(), 9);
    EXPECT_EQ(orders(), 0);
}

// The charge page closes when the store approves; the gold reaches the
// wallet a little later, and the panel then shows it and lets it be spent.
TEST_F(RoomGiftsTest, GoldChargedWhileInTheRoomReachesThePanelAndPaysTheNextGift)
{
    Peer host;
    setGold(0);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：0金币"));

    setGold(60);
    usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), kListenerUid}});
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->gifts().goldCount() == 60; }));
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：60金币"));
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    EXPECT_FALSE(alert());
    EXPECT_EQ(orders(), 1);
}

// The panel's balance read goes out before a purchase is credited and
// answers after the charge notice, with the count from before: the panel
// keeps the charged balance, on its button and in the check. A read sent
// after a notice that brings no balance is taken as it comes.
TEST_F(RoomGiftsTest, ABalanceReadSentBeforeAChargeDoesNotUndoIt)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    std::function<void()> release;
    bltest::CannedReply late = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 0, "diamond": 0})");
    late.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
    api.answers["/account/balance"] = late;
    screen->showSendGiftView();
    // The panel asks once it is up.
    ASSERT_TRUE(bltest::waitUntil([&] {
        h->time.advance(50ms);
        return bool(release);
    }));
    setGold(60);

    usertest::postCharge(usertest::chargeOf(kListenerUid, 60));
    EXPECT_EQ(screen->gifts().goldCount(), 60) << "the notice's balance, at once";
    release();
    settle(1000ms);
    EXPECT_EQ(screen->gifts().goldCount(), 60);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：60金币"));

    setGold(75);
    usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), kListenerUid}});
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->gifts().goldCount() == 75; }));
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：75金币"));
}

// A balance read goes out (a charge notice without a balance asks it), a
// gift is bought before it answers, and it answers with the count from
// before the gift: the panel keeps the spent balance, or the next gift
// would pass its check only for the order to be refused.
TEST_F(RoomGiftsTest, ABalanceReadSentBeforeAGiftDoesNotGiveItsGoldBack)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    ASSERT_EQ(screen->gifts().goldCount(), 10);
    std::function<void()> release;
    bltest::CannedReply late = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 10, "diamond": 0})");
    late.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
    api.answers["/account/balance"] = late;
    usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), kListenerUid}});
    ASSERT_TRUE(bltest::waitUntil([&] {
        h->time.advance(50ms);
        return bool(release);
    }));

    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    ASSERT_EQ(orders(), 1);
    EXPECT_EQ(screen->gifts().goldCount(), 0);
    release();
    settle(1000ms);
    EXPECT_EQ(screen->gifts().goldCount(), 0);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：0金币"));
}

// A gift's order takes the gold at once and answers late, with the balance
// the service holds then. Meanwhile the panel learns a count that already
// has the gift's price off: a read sent after the order (the panel closed
// and opened again), or a charge notice. The order's answer leaves the
// service's count on the panel, and the next gift the user can pay goes
// out.
TEST_F(RoomGiftsTest, AGiftAnsweredLateDoesNotTakeItsPriceOffTwice)
{
    const struct {
        const char* what;
        qint64 gold;
        // What the panel learns while the order's answer is on its way,
        // with the service's count then.
        std::function<void(BLLiveViewController*, qint64 held)> meanwhile;
        qint64 held;
        // The service's answers carry it; the panel does without.
        bool answerBringsGold = true;
    } cases[] = {
        {"the panel opened again", 50,
         [](BLLiveViewController* screen, qint64) {
             screen->giftView()->hide();
             screen->showSendGiftView();
         },
         40},
        {"gold bought from the panel", 50,
         [](BLLiveViewController*, qint64 held) { usertest::postCharge(usertest::chargeOf(kListenerUid, held)); },
         46},
        {"a charge without its balance", 50,
         [](BLLiveViewController*, qint64) {
             usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), kListenerUid}});
         },
         46},
        {"enough for one more gift only after the charge", 15,
         [](BLLiveViewController*, qint64 held) { usertest::postCharge(usertest::chargeOf(kListenerUid, held)); },
         11},
        {"the panel opened again, an answer without the balance", 50,
         [](BLLiveViewController* screen, qint64) {
             screen->giftView()->hide();
             screen->showSendGiftView();
         },
         40, false},
        {"gold bought, an answer without the balance", 50,
         [](BLLiveViewController*, qint64 held) { usertest::postCharge(usertest::chargeOf(kListenerUid, held)); },
         46, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Peer host;
        setGold(c.gold);
        BLLiveViewController* screen = openAsListener();
        openPanel(screen);
        ASSERT_EQ(screen->gifts().goldCount(), c.gold);
        const BLGoods coffee = giftNamed(screen, QStringLiteral("咖啡"));
        std::function<void()> release;
        const auto answer = [&c](qint64 gold) {
            return bltest::CannedReply::envelope(
                200, QStringLiteral("赠送成功"),
                c.answerBringsGold ? QStringLiteral(R"({"orderId": 1, "gold": %1})").arg(gold).toUtf8() : "{}");
        };
        bltest::CannedReply late = answer(c.gold - 10);
        late.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        api.answers["/order/create"] = late;
        screen->sendButtonClikedWithGift(coffee);
        ASSERT_TRUE(bltest::waitUntil([&] {
            h->time.advance(50ms);
            return bool(release);
        }));

        setGold(c.held);
        c.meanwhile(screen, c.held);
        ASSERT_TRUE(bltest::waitUntil([&] {
            h->time.advance(50ms);
            return screen->gifts().goldCount() == c.held;
        })) << "the service's count, the price off once";
        release();
        settle(1000ms);
        EXPECT_EQ(screen->gifts().goldCount(), c.held) << "the order's answer takes nothing off again";
        EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：%1金币").arg(c.held));

        api.answers["/order/create"] = answer(c.held - 10);
        screen->sendButtonClikedWithGift(coffee);
        settle();
        EXPECT_FALSE(alert()) << "a gift the user can pay for";
        EXPECT_EQ(orders(), 2);
        EXPECT_EQ(screen->gifts().goldCount(), c.held - 10);
        startRowOver();
    }
}

// The order's own answer brings the balance the service holds after it,
// whichever count the panel showed: a read sent before the order and
// answered after it gives nothing back, and a read sent before the order
// that answers late with the spent count changes nothing either.
TEST_F(RoomGiftsTest, AGiftsAnswerShowsTheBalanceItBrings)
{
    Peer host;
    setGold(50);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    std::function<void()> release;
    bltest::CannedReply late = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 50, "diamond": 0})");
    late.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
    api.answers["/account/balance"] = late;
    screen->giftView()->hide();
    settle();
    screen->showSendGiftView();
    ASSERT_TRUE(bltest::waitUntil([&] {
        h->time.advance(50ms);
        return bool(release);
    }));
    // The service took another gift of this user meanwhile (another phone).
    api.answers["/order/create"] =
        bltest::CannedReply::envelope(200, QStringLiteral("赠送成功"), R"({"orderId": 1, "gold": 20})");
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    EXPECT_TRUE(bltest::waitUntil([&] {
        h->time.advance(50ms);
        return screen->gifts().goldCount() == 20;
    }));
    release();
    settle(1000ms);
    EXPECT_EQ(screen->gifts().goldCount(), 20);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：20金币"));
}

// Two gifts go out and the second is answered first, with both prices off;
// the first's answer, with only its own off, is older and moves nothing
// back.
TEST_F(RoomGiftsTest, AGiftAnsweredAfterALaterOneLeavesTheLaterCount)
{
    Peer host;
    setGold(50);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    const BLGoods coffee = giftNamed(screen, QStringLiteral("咖啡"));
    QList<std::function<void()>> releases;
    const auto sendHeld = [&](qint64 answeredGold) {
        bltest::CannedReply late = bltest::CannedReply::envelope(
            200, QStringLiteral("赠送成功"), QStringLiteral(R"({"orderId": 1, "gold": %1})").arg(answeredGold).toUtf8());
        late.heldBack = [&releases](std::function<void()> answer) { releases << std::move(answer); };
        api.answers["/order/create"] = late;
        const qsizetype held = releases.size();
        screen->sendButtonClikedWithGift(coffee);
        return bltest::waitUntil([&] {
            h->time.advance(50ms);
            return releases.size() == held + 1;
        });
    };
    ASSERT_TRUE(sendHeld(40));
    ASSERT_TRUE(sendHeld(30));
    setGold(30);
    releases[1]();
    ASSERT_TRUE(bltest::waitUntil([&] {
        h->time.advance(50ms);
        return screen->gifts().goldCount() == 30;
    }));
    releases[0]();
    settle(1000ms);
    EXPECT_EQ(screen->gifts().goldCount(), 30);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：30金币"));
}

// A purchase of user A settles after A signed out and user B signed in
// (A's balance then 560): the panel neither asks for nor shows a balance
// then. B's own settled purchase still brings B's new balance.
TEST_F(RoomGiftsTest, AnotherUsersSettledChargeArrivingAfterASignInIsNotThePanels)
{
    constexpr qint64 kUserA = 21;
    Peer host;
    setGold(77);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    ASSERT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：77金币"));
    api.paths.clear();

    setGold(560);
    usertest::postCharge(usertest::chargeOf(kUserA, 560));
    settle();
    EXPECT_EQ(api.paths.count(QStringLiteral("/account/balance")), 0);
    EXPECT_EQ(screen->gifts().goldCount(), 77);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：77金币"));

    setGold(137);
    usertest::postCharge(usertest::chargeOf(kListenerUid, 137));
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->gifts().goldCount() == 137; }));
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：137金币"));
}

// Closed down when the live ended, the room lies under the finish page:
// gold charged from there on is not its business any more.
TEST_F(RoomGiftsTest, AClosedDownRoomNoLongerFollowsChargedGold)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    host.send(103);
    ASSERT_TRUE(bltest::waitUntil([&] { return screen->isClosedDown(); }));
    settle();
    ASSERT_EQ(topScreenName(), QStringLiteral("BLFinishLiveViewController"));
    api.paths.clear();
    setGold(60);
    usertest::postCharge({{QString::fromLatin1(BLPayManager::kChargedUserKey), kListenerUid}});
    settle();
    EXPECT_EQ(api.paths.count(QStringLiteral("/account/balance")), 0);
    EXPECT_EQ(screen->gifts().goldCount(), 0);
}

TEST_F(RoomGiftsTest, BeforeTheFirstBalanceEveryPricedGiftAsksToCharge)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    EXPECT_EQ(screen->gifts().goldCount(), 0);
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("无图")));
    settle();
    EXPECT_TRUE(alert());
    EXPECT_EQ(orders(), 0);
}

// Bought with exactly enough gold: the order names the gift, the room and
// the host; the room hears of it from the signed-in user, and the balance
// drops without asking again.
TEST_F(RoomGiftsTest, AnOrderWithExactlyEnoughGoldIsAnnouncedAndLowersTheBalance)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    BLSendGiftView* panel = screen->giftView();
    auto* grid = panel->collectionView();
    grid->tapCell(grid->cellForItemAtIndexPath({0, 0}));
    panel->sendButton()->click();
    settle();
    EXPECT_FALSE(alert());
    ASSERT_EQ(orders(), 1);
    const auto order = std::find_if(server.requests().rbegin(), server.requests().rend(), [](const auto& request) {
        return request.path.endsWith(QStringLiteral("/order/create"));
    });
    ASSERT_NE(order, server.requests().rend());
    EXPECT_EQ(order->field(QStringLiteral("goodsId")).value_or(QString()), QStringLiteral("1"));
    EXPECT_EQ(order->field(QStringLiteral("roomId")).value_or(QString()), QString::number(roomId()));
    EXPECT_EQ(order->field(QStringLiteral("receiveId")).value_or(QString()), QString::number(kHostUid));

    ASSERT_TRUE(bltest::waitUntil([&] { return giftMessages().size() == 1; }));
    const QJsonObject message = giftMessages().first();
    EXPECT_EQ(message.value(QStringLiteral("u")).toString(), QString::number(kListenerUid));
    EXPECT_EQ(message.value(QStringLiteral("c")).toObject(),
              (QJsonObject{{"name", "咖啡"}, {"pic", "http://127.0.0.1:9/files/coffee.png"}, {"price", 10}}));
    EXPECT_TRUE(message.value(QStringLiteral("c")).toObject().value(QStringLiteral("price")).isDouble());
    EXPECT_EQ(screen->gifts().goldCount(), 0);
    EXPECT_EQ(panel->purchaseButton()->currentTitle(), QStringLiteral("充值：0金币"));
    EXPECT_EQ(api.paths.count(QStringLiteral("/account/balance")), 1);
}

TEST_F(RoomGiftsTest, AGiftWithoutAPictureIsNotAnnouncedButItsGoldIsSpent)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("无图")));
    settle();
    EXPECT_EQ(orders(), 1);
    EXPECT_TRUE(giftMessages().isEmpty());
    EXPECT_EQ(screen->gifts().goldCount(), 5);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：5金币"));
}

TEST_F(RoomGiftsTest, AFailedOrderShowsAndChangesNothing)
{
    Peer host;
    api.answers["/order/create"] = bltest::CannedReply::envelope(409, QStringLiteral("金币不足，请先充值"));
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    hud.toasts.clear();
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    EXPECT_EQ(orders(), 1);
    EXPECT_TRUE(giftMessages().isEmpty());
    EXPECT_EQ(screen->gifts().goldCount(), 10);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：10金币"));
    EXPECT_FALSE(alert());
}

// The service took the gold, but the order's answer came back unreadable:
// the panel reads the balance again and shows what the service holds, not
// the count from before the order.
TEST_F(RoomGiftsTest, AnOrderWhoseAnswerIsUnreadableReadsTheBalanceAgain)
{
    Peer host;
    setGold(50);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    ASSERT_EQ(screen->gifts().goldCount(), 50);
    api.answers["/order/create"] = bltest::CannedReply::json("<html>bad gateway</html>", 502);
    setGold(40);
    hud.toasts.clear();
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle(1000ms);
    EXPECT_EQ(orders(), 1);
    EXPECT_TRUE(giftMessages().isEmpty());
    EXPECT_EQ(screen->gifts().goldCount(), 40);
    EXPECT_EQ(screen->giftView()->purchaseButton()->currentTitle(), QStringLiteral("充值：40金币"));
}

TEST_F(RoomGiftsTest, TwoQuickSendsPlaceTwoOrdersEachAnswered)
{
    Peer host;
    setGold(20);
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    const BLGoods coffee = giftNamed(screen, QStringLiteral("咖啡"));
    screen->sendButtonClikedWithGift(coffee);
    screen->sendButtonClikedWithGift(coffee);
    settle();
    EXPECT_EQ(orders(), 2);
    EXPECT_TRUE(bltest::waitUntil([&] { return giftMessages().size() == 2; }));
    EXPECT_EQ(screen->gifts().goldCount(), 0);
}

TEST_F(RoomGiftsTest, ClosingDownClosesTheStrip)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    BLReceiveGiftView* strip = screen->receiveGiftView();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_DOUBLE_EQ(strip->width(), 248);
    EXPECT_DOUBLE_EQ(strip->height(), 104);
    BLGoods gift;
    gift.setName(QStringLiteral("咖啡"));
    gift.setSender(hostUser());
    strip->receiveGift(gift);
    h->tap("closeButton");
    settle();
    EXPECT_FALSE(strip->isTimerRunning());
    EXPECT_EQ(strip->gitTableView(), nullptr);
}

// A gift announced by another member (here the host's side of the group).
class RoomGiftReceiveTest : public RoomGiftsTest {
protected:
    void sendGift(Peer& from, const QJsonValue& content)
    {
        sdk::im::Message message;
        message.elements.append(sdk::im::Element::makeCustom(BLRoomMessage::build(
            BLRoomMessageTypeGift, {QString::number(kHostUid), QStringLiteral("主播"), QString()}, content)));
        from.client->getConversation(sdk::im::ConversationType::Group, QString::number(roomId()))
            ->sendMessage(message, [](const sdk::im::Message&) {}, [](int, const QString&) {});
        from.client->waitIdle();
        settle();
    }
    QStringList giftLines(BLLiveViewController* screen) const
    {
        QStringList lines;
        for (const BLMessage& message : screen->comments().messageArray())
            if (message.contentText.startsWith(QStringLiteral("我送了播主一个")))
                lines << message.senderName + QLatin1Char(':') + message.contentText;
        return lines;
    }
};

TEST_F(RoomGiftReceiveTest, AnAnnouncedGiftGoesToTheStripTheCountAndTheList)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    sendGift(host, QJsonObject{{"name", "咖啡"}, {"pic", "http://127.0.0.1:9/files/coffee.png"}, {"price", 10}});
    BLReceiveGiftView* strip = screen->receiveGiftView();
    ASSERT_TRUE(strip->isVisible());
    ASSERT_EQ(strip->giftArray().size(), 1);
    const BLGoods shown = strip->giftArray().first();
    EXPECT_EQ(shown.name(), QStringLiteral("咖啡"));
    ASSERT_TRUE(shown.sender());
    EXPECT_EQ(shown.sender()->uid(), kHostUid);
    EXPECT_EQ(shown.sender()->name(), QStringLiteral("主播"));
    EXPECT_EQ(screen->diamondNumber(), 10);
    EXPECT_EQ(h->child<platform::Label>("diamondCountLabel")->text(), QStringLiteral("10"));
    EXPECT_EQ(giftLines(screen), QStringList{"主播:我送了播主一个咖啡"});
}

// What a member may put in a gift message: content that is not an object
// is dropped; a price that is missing, not a number or negative counts 0;
// names stay plain text.
TEST_F(RoomGiftReceiveTest, BadGiftContentCountsNothing)
{
    const struct {
        const char* what;
        QJsonValue content;
        bool listed;
        qint64 diamonds;
    } cases[] = {
        {"text content", QJsonValue(QStringLiteral("咖啡")), false, 0},
        {"array content", QJsonArray{1, 2}, false, 0},
        {"no price", QJsonObject{{"name", "咖啡"}, {"pic", ""}}, true, 0},
        {"price as text", QJsonObject{{"name", "咖啡"}, {"price", "10"}}, true, 0},
        {"negative price", QJsonObject{{"name", "咖啡"}, {"price", -5}}, true, 0},
        {"fractional price", QJsonObject{{"name", "咖啡"}, {"price", 2.5}}, true, 2},
        {"markup in the name", QJsonObject{{"name", "<b>咖啡</b>"}, {"price", 1}}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Peer host;
        BLLiveViewController* screen = openAsListener();
        sendGift(host, c.content);
        EXPECT_EQ(screen->diamondNumber(), c.diamonds);
        EXPECT_EQ(screen->receiveGiftView()->giftArray().size(), c.listed ? 1 : 0);
        EXPECT_EQ(giftLines(screen).size(), c.listed ? 1 : 0);
        startRowOver();
    }
}

TEST_F(RoomGiftReceiveTest, TheDiamondCountStopsAtItsLargestValue)
{
    Peer host;
    BLRoom full = room(BLRoom::Living, false);
    full.setDiamonds(std::numeric_limits<qint64>::max() - 5);
    signIn(kListenerUid);
    signInRealtime(kListenerUid);
    BLLiveViewController* screen = open(full);
    sendGift(host, QJsonObject{{"name", "火箭"}, {"price", 500}});
    EXPECT_EQ(screen->diamondNumber(), std::numeric_limits<qint64>::max());
    sendGift(host, QJsonObject{{"name", "火箭"}, {"price", 500}});
    EXPECT_EQ(screen->diamondNumber(), std::numeric_limits<qint64>::max());
}

TEST_F(RoomGiftReceiveTest, TheSendersOwnGiftComesBackToItsStripAndCount)
{
    Peer host;
    BLLiveViewController* screen = openAsListener();
    openPanel(screen);
    screen->sendButtonClikedWithGift(giftNamed(screen, QStringLiteral("咖啡")));
    settle();
    ASSERT_TRUE(bltest::waitUntil([&] {
        settle(50ms);
        return screen->receiveGiftView()->giftArray().size() == 1;
    }));
    EXPECT_EQ(screen->receiveGiftView()->giftArray().first().sender()->uid(), kListenerUid);
    EXPECT_EQ(screen->diamondNumber(), 10);
    EXPECT_EQ(giftLines(screen), QStringList{"user-8:我送了播主一个咖啡"});
}

TEST_F(RoomGiftReceiveTest, TheGiftEntryOpensThePanelAndATapOnTheContentFreesThePage)
{
    Peer host;
    openAsListener();
    h->tap("pictureOrGiftButton");
    settle(1000ms);
    EXPECT_TRUE(clickEvents().contains(QStringLiteral("click_liveroom_gift")));
    EXPECT_TRUE(h->child<BLSendGiftView>("giftView")->isVisible());
    auto* pages = h->child<platform::ScrollView>("scrollView");
    EXPECT_FALSE(pages->isScrollEnabled());
    h->tap("coverControl");
    settle(1000ms);
    h->child<platform::Button>("mainContentView")->click();
    settle();
    EXPECT_TRUE(pages->isScrollEnabled());
}

} // namespace roomtest

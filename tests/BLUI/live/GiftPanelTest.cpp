// The gift panel: pages and places of any list, selection by identity,
// sending and charging through its delegate, the balance title, the page
// dots following the grid.
#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Live/BLGiftCell.h"
#include "BLUI/Live/BLSendGiftView.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ProgressHud.h"

#include "support/LoopbackHttpServer.h"
#include "support/RecordingHud.h"
#include "support/TestSupport.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// Builds count goods whose ids and prices both run from 1 to count, each named with its own
// number: gifts(3) gives ids 1, 2, 3 with prices 1, 2, 3. The tests rely on the gift at list index
// i carrying the number i + 1.
QList<BLGoods> gifts(int count)
{
    QList<BLGoods> list;
    for (int i = 0; i < count; ++i) {
        BLGoods gift;
        gift.setID(i + 1);
        gift.setName(QStringLiteral("礼物%1").arg(i + 1));
        gift.setPrice(i + 1);
        list << gift;
    }
    return list;
}

// Records the name of every gift it is handed and counts charge requests. answersSend lets a test
// make the delegate report that it does not take the send call.
class Delegate : public BLSendGiftViewDelegate {
public:
    void sendButtonClikedWithGift(const BLGoods& gift) override { sent << gift.name(); }
    bool answersSendButtonClikedWithGift() const override { return answersSend; }
    void goToChargeView() override { ++charges; }

    QStringList sent;
    int charges = 0;
    bool answersSend = true;
};

// Every test starts with a fresh window harness, a recording hud and a panel that is already
// shown, with the delegate set and the window settled.
class GiftPanel : public ::testing::Test {
protected:
    bltest::WindowHarness h;
    bltest::RecordingHud hud;
    Delegate delegate;
    BLSendGiftView* panel = nullptr;

    void SetUp() override { panel = make(); }

    // The delegate is set before the panel is added and shown. The settle lets the layout and any
    // pending show work run before a test reads the grid.
    BLSendGiftView* make()
    {
        auto* made = new BLSendGiftView;
        made->setDelegate(&delegate);
        platform::addSubview(h.contentView(), made);
        made->showWithBlock();
        h.settle();
        return made;
    }
    // Scrolls to the item without animation and settles before fetching its cell. qobject_cast
    // yields null if the cell found there is not a BLGiftCell.
    BLGiftCell* cell(int section, int item)
    {
        auto* grid = panel->collectionView();
        grid->scrollToItemAtIndexPath({section, item}, platform::ScrollView::ScrollPosition::Left, false);
        h.settle();
        return qobject_cast<BLGiftCell*>(grid->cellForItemAtIndexPath({section, item}));
    }
    // ASSERT_TRUE in this void helper ends only the helper, so the calling test carries on after a
    // missing cell.
    void tapSlot(int section, int item)
    {
        BLGiftCell* slot = cell(section, item);
        ASSERT_TRUE(slot);
        panel->collectionView()->tapCell(slot);
        h.settle();
    }
    // Names of the gifts whose slots show the mark, over every page.
    QStringList marked()
    {
        // Scrolls to every slot of every page in turn, so names come out in page order and then
        // slot order. A mark counts only when the selection view is visible relative to its cell.
        QStringList names;
        for (int s = 0; s < panel->collectionView()->numberOfSections(); ++s)
            for (int i = 0; i < BLSendGiftView::kItemsPerPage; ++i)
                if (BLGiftCell* slot = cell(s, i); slot && slot->selectedView()->isVisibleTo(slot))
                    names << slot->nameLabel()->text();
        return names;
    }
    QStringList toastsInPanel() const
    {
        // findChildren searches every descendant of the panel, so this also finds a hud nested
        // below it.
        QStringList texts;
        for (auto* shown : panel->findChildren<platform::ProgressHud*>())
            texts << shown->labelText();
        return texts;
    }
};

} // namespace

// Pages read row by row: page item j of a page sits in row j / 4, column
// j % 4, and the places past the list stay empty.
TEST_F(GiftPanel, PagesHoldEightGiftsReadRowByRowAndEmptyPlacesAfterThem)
{
    // The page count is the gift count divided by eight, rounded up: 17 gifts need 3 pages and 0
    // gifts need none.
    const struct {
        int count;
        int pages;
    } cases[] = {{0, 0}, {3, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
    const double width = platform::mainScreenBounds().width();
    // The horizontal step from one column to the next is a cell width plus the line spacing the
    // panel works out for this screen width.
    const double column = BLGiftCell::kWidth + BLSendGiftView::lineSpacing(width);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        panel->updateGiftsWithArray(gifts(c.count));
        h.settle();
        EXPECT_EQ(panel->section(), c.pages);
        EXPECT_EQ(panel->pageControl()->numberOfPages(), c.pages);
        ASSERT_EQ(panel->collectionView()->numberOfSections(), c.pages);
        for (int page = 0; page < c.pages; ++page) {
            for (int slot = 0; slot < BLSendGiftView::kItemsPerPage; ++slot) {
                // Slots fill down each two-row column before moving right, so slot s shows page
                // item {0,4,1,5,2,6,3,7}[s]. For example, page 1 slot 3 shows item 8 + 5 = 13, the
                // gift numbered 14.
                const int item = page * 8 + QList<int>{0, 4, 1, 5, 2, 6, 3, 7}.at(slot);
                BLGiftCell* shown = cell(page, slot);
                ASSERT_TRUE(shown);
                // Places past the end of the list show an empty name and an empty price.
                EXPECT_EQ(shown->nameLabel()->text(), item < c.count ? QStringLiteral("礼物%1").arg(item + 1) : QString());
                EXPECT_EQ(shown->priceLabel()->text(), item < c.count ? QStringLiteral("%1金币").arg(item + 1) : QString());
                const QRectF frame = panel->collectionView()->frameForItemAtIndexPath({page, slot});
                const int onPage = item - page * 8;
                // Each page is offset by one screen width. Page item 5, for instance, sits in
                // column 5 % 4 = 1 and row 5 / 4 = 1.
                EXPECT_DOUBLE_EQ(frame.x(), page * width + BLSendGiftView::kSideInset + (onPage % 4) * column);
                EXPECT_DOUBLE_EQ(frame.y(), BLSendGiftView::kTopInset + (onPage / 4) * (BLGiftCell::kHeight + BLSendGiftView::kItemSpacing));
            }
        }
    }
}

// Each screen string gives width x height @ scale. Every case builds its own harness so that
// mainScreenBounds follows that screen.
TEST(GiftPanelScreens, APageIsOneScreenWideOnEveryScreen)
{
    for (const char* screen : {"320x480@2", "320x568@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        bltest::WindowHarness h(QString::fromLatin1(screen));
        auto* panel = new BLSendGiftView;
        platform::addSubview(h.contentView(), panel);
        // 16 gifts make exactly two pages, so the content is two screen widths wide.
        panel->updateGiftsWithArray(gifts(16));
        panel->showWithBlock();
        h.settle();
        const double width = platform::mainScreenBounds().width();
        // The wrapper's bottom edge sits on the screen's bottom edge.
        EXPECT_DOUBLE_EQ(platform::frame(panel->wrapperView()).y(), platform::mainScreenBounds().height() - BLSendGiftView::kHeight);
        EXPECT_DOUBLE_EQ(platform::frame(panel->collectionView()).height(), BLSendGiftView::kHeight - BLSendGiftView::kGridBottomGap);
        EXPECT_DOUBLE_EQ(panel->collectionView()->contentSize().width(), 2 * width);
        EXPECT_DOUBLE_EQ(panel->collectionView()->frameForItemAtIndexPath({1, 0}).x(), width + BLSendGiftView::kSideInset);
        // Slot 6 shows page item 3, in the rightmost column, so its right edge ends one side inset
        // from the screen edge.
        EXPECT_DOUBLE_EQ(panel->collectionView()->frameForItemAtIndexPath({0, 6}).right(), width - BLSendGiftView::kSideInset);
        // Only the 320 and 414 widths are grabbed as pictures, with a balance set so the title
        // shows a number.
        if (width == 320 || width == 414) {
            panel->updateWalletWith(500);
            h.settle();
            h.grab(QStringLiteral("gift-panel-%1").arg(width));
        }
        // The panel is deleted before the next iteration builds a new harness.
        delete panel;
    }
}

// With no list given, the panel still lays out two pages of empty places, and a tap on an empty
// place selects nothing.
TEST_F(GiftPanel, BeforeAnyListItHoldsTwoEmptyPagesAndChargeReadsPlain)
{
    EXPECT_EQ(panel->pageControl()->numberOfPages(), 2);
    ASSERT_EQ(panel->collectionView()->numberOfSections(), 2);
    EXPECT_EQ(cell(1, 7)->nameLabel()->text(), QString());
    EXPECT_EQ(panel->purchaseButton()->currentTitle(), QStringLiteral("充值"));
    tapSlot(0, 0);
    EXPECT_EQ(panel->selectedGift(), nullptr);
}

TEST_F(GiftPanel, ThePageDotsFollowTheGrid)
{
    panel->updateGiftsWithArray(gifts(17));
    const double width = platform::mainScreenBounds().width();
    // An offset of exactly one page width reads page 1. Halfway between pages 1 and 2 still reads
    // page 1, and an offset back at 0 reads page 0.
    for (const auto& [offset, page] : QList<QPair<double, int>>{{width, 1}, {width * 1.5, 1}, {width * 2, 2}, {0, 0}}) {
        panel->collectionView()->setContentOffset(QPointF(offset, 0));
        EXPECT_EQ(panel->pageControl()->currentPage(), page) << offset;
    }
    // A new list keeps the current page.
    panel->collectionView()->setContentOffset(QPointF(width, 0));
    // The list drops from three pages to two, and page 1 still exists in the new list.
    panel->updateGiftsWithArray(gifts(16));
    EXPECT_EQ(panel->pageControl()->currentPage(), 1);
}

TEST_F(GiftPanel, ATapSelectsAGiftAndASecondTapClearsIt)
{
    panel->updateGiftsWithArray(gifts(16));
    // Slot 2 shows page item 1, which is the gift numbered 2.
    tapSlot(0, 2); // page item 1
    ASSERT_TRUE(panel->selectedGift());
    EXPECT_EQ(panel->selectedGift()->name(), QStringLiteral("礼物2"));
    EXPECT_EQ(marked(), QStringList{"礼物2"});
    // A tap on another page moves the mark there, so only one mark shows across all pages.
    tapSlot(1, 0); // another page
    EXPECT_EQ(marked(), QStringList{"礼物9"});
    tapSlot(1, 0);
    EXPECT_EQ(panel->selectedGift(), nullptr);
    EXPECT_TRUE(marked().isEmpty());
    // Sending with nothing chosen shows a prompt toast inside the panel and gives the delegate
    // nothing.
    panel->sendButton()->click();
    EXPECT_EQ(toastsInPanel(), QStringList{"请选择要送的礼物"});
    EXPECT_TRUE(delegate.sent.isEmpty());
}

TEST_F(GiftPanel, SelectionIsByIdentityNotByEqualFields)
{
    // Both copies carry id 1 and the same name. A match on fields would mark slots 0 and 2, so a
    // single mark shows that the selection follows the tapped element only.
    BLGoods same;
    same.setID(1);
    same.setName(QStringLiteral("同一个"));
    panel->updateGiftsWithArray({same, same});
    tapSlot(0, 2);
    EXPECT_EQ(marked(), QStringList{"同一个"});
}

TEST_F(GiftPanel, AnEmptyPlaceChangesNothing)
{
    panel->updateGiftsWithArray(gifts(3));
    tapSlot(0, 0);
    // Slot 1 shows page item 4, which lies past the three gifts in the list.
    tapSlot(0, 1); // below the first gift, empty
    ASSERT_TRUE(panel->selectedGift());
    EXPECT_EQ(panel->selectedGift()->name(), QStringLiteral("礼物1"));
    EXPECT_EQ(marked(), QStringList{"礼物1"});
}

TEST_F(GiftPanel, SendingHandsTheGiftOverAndClearsTheSelection)
{
    panel->updateGiftsWithArray(gifts(8));
    // Slot 1 shows page item 4, which is the gift numbered 5.
    tapSlot(0, 1); // page item 4
    panel->sendButton()->click();
    EXPECT_EQ(delegate.sent, QStringList{"礼物5"});
    EXPECT_EQ(panel->selectedGift(), nullptr);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_TRUE(panel->isVisible());
    // The selection was cleared by the first send, so the second click only records the prompt
    // toast.
    panel->sendButton()->click();
    EXPECT_EQ(delegate.sent.size(), 1);
    EXPECT_EQ(hud.lastToast(), QStringLiteral("请选择要送的礼物"));
}

TEST_F(GiftPanel, ADelegateWithoutTheSendCallKeepsTheSelection)
{
    // With the send call not answered, a click neither sends, nor toasts, nor clears the
    // selection.
    delegate.answersSend = false;
    panel->updateGiftsWithArray(gifts(8));
    tapSlot(0, 0);
    panel->sendButton()->click();
    EXPECT_TRUE(delegate.sent.isEmpty());
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_EQ(marked(), QStringList{"礼物1"});
}

TEST_F(GiftPanel, ANewListClearsTheSelection)
{
    panel->updateGiftsWithArray(gifts(8));
    tapSlot(0, 0);
    // Even a list with equal contents clears the selection and its mark.
    panel->updateGiftsWithArray(gifts(8));
    EXPECT_EQ(panel->selectedGift(), nullptr);
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(GiftPanel, TheChargeButtonShowsTheBalanceAndAsksForTheChargePage)
{
    // A zero balance is still written out as a number in the title.
    panel->updateWalletWith(0);
    EXPECT_EQ(panel->purchaseButton()->currentTitle(), QStringLiteral("充值：0金币"));
    panel->updateWalletWith(500);
    EXPECT_EQ(panel->purchaseButton()->currentTitle(), QStringLiteral("充值：500金币"));
    panel->purchaseButton()->click();
    EXPECT_EQ(delegate.charges, 1);
    EXPECT_TRUE(panel->isVisible());
}

// Clicking the cover hides the panel and slides the wrapper down to y = screen height, just below
// the screen. Showing it again runs the given block and keeps the earlier selection.
TEST_F(GiftPanel, TheCoverHidesThePanelAndKeepsWhatItHolds)
{
    panel->updateGiftsWithArray(gifts(8));
    tapSlot(0, 0);
    panel->coverControl()->click();
    h.settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_DOUBLE_EQ(platform::frame(panel->wrapperView()).y(), platform::mainScreenBounds().height());
    bool shown = false;
    panel->showWithBlock([&] { shown = true; });
    h.settle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(marked(), QStringList{"礼物1"});
}

// The balance after a login: a failed answer keeps the title, a good one
// shows it, and a panel gone before the answer is left alone.
TEST_F(GiftPanel, ALoginAsksForTheBalanceAgain)
{
    bltest::LoopbackHttpServer server;
    BLHttpSettings::setApiRoot(server.apiRoot());
    bltest::CannedReply reply = bltest::CannedReply::envelope(500, QStringLiteral("坏了"));
    int asked = 0;
    // The handler captures reply by reference, so reassigning reply later changes every answer
    // that follows. asked counts the requests the server receives.
    server.setHandler([&](const bltest::RecordedRequest&) {
        ++asked;
        return reply;
    });
    const QString login = QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Signed in, as before every login notification: the balance is the
    // signed-in user's.
    BLUser user;
    // A saved user is in place before any login notification is posted.
    user.setUid(8);
    BLUserInfo::saveUser(user);

    panel->updateWalletWith(3);
    // The first answer is an error envelope, so the title keeps the balance of 3 and no toast
    // appears.
    center.post(login);
    ASSERT_TRUE(bltest::waitUntil([&] { return asked == 1; }));
    h.settle();
    EXPECT_EQ(panel->purchaseButton()->currentTitle(), QStringLiteral("充值：3金币"));
    EXPECT_TRUE(hud.toasts.isEmpty());

    // The good envelope carries a gold value of 42, and the title is expected to show that number.
    reply = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 42, "diamond": 1})");
    center.post(login);
    ASSERT_TRUE(bltest::waitUntil([&] { return panel->purchaseButton()->currentTitle() == QStringLiteral("充值：42金币"); }));

    // The panel is deleted while the third request is still in flight. The test waits for that
    // request and settles so the answer arrives with no panel left. It then resets the api root
    // and removes the user for later tests.
    center.post(login);
    delete panel;
    panel = nullptr;
    ASSERT_TRUE(bltest::waitUntil([&] { return asked == 3; }));
    h.settle();
    BLHttpSettings::setApiRoot(QString());
    BLUserInfo::removeUser();
}

// The received-gift strip on the injected clock: which gifts its two rows
// show as the drops run, when it hides, its rows' texts and pictures, and
// the banner mode.
#include "BLBusiness/Models/BLGoods.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Live/BLReceiveGiftCell.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "BLUI/Live/BLShowReceiveGiftView.h"
#include "platform/ui/ImageLoading.h"

#include "support/TestSupport.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Every gift comes from the same sender (uid 8) and costs 10. The avatar is empty unless one is
// passed, which is why the row test expects the default head picture.
BLGoods gift(const QString& name, const QString& avatar = QString())
{
    BLUser sender;
    sender.setUid(8);
    sender.setName(QStringLiteral("听众"));
    sender.setHeadImageURL(avatar);
    BLGoods made;
    made.setName(name);
    made.setPrice(10);
    made.setSender(sender);
    return made;
}

class GiftStrip : public ::testing::Test {
protected:
    bltest::WindowHarness h;
    BLReceiveGiftView* strip = nullptr;

    void SetUp() override
    {
        strip = new BLReceiveGiftView;
        platform::addSubview(h.contentView(), strip);
        platform::setFrame(strip, QRectF(12, 300, 248, 104));
        // The strip starts hidden and settled at 0 ms, so the first received gift is what makes it
        // appear.
        strip->hide();
        h.settle(0ms);
    }
    // Runs the clock on to this many milliseconds after the test began.
    void at(qint64 ms)
    {
        // Times are measured from m_start, and the clock only moves forward. Calling at(2000)
        // twice advances it once, and the second call only processes events.
        const qint64 now = h.time.nowMs() - m_start;
        if (ms > now)
            h.time.advance(std::chrono::milliseconds(ms - now));
        // Processing events and laying out the window make the rows reflect any drop the clock has
        // just fired.
        bltest::processEvents();
        platform::layoutIfNeeded(&h.window());
    }
    // The gift names of the rows, top to bottom; empty while hidden.
    QStringList rows()
    {
        QStringList names;
        // A hidden strip reports no rows, so a test can expect an empty list after the last drop.
        if (!strip->isVisible())
            return names;
        // The table is found by its object name, spelled as it stands. Cells that are not gift
        // cells are skipped.
        platform::TableView* table = strip->findChild<platform::TableView*>(QStringLiteral("gitTableView"));
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (auto* cell = qobject_cast<BLReceiveGiftCell*>(table->cellForRowAtIndexPath({0, row})))
                names << cell->gift()->name();
        return names;
    }

    // Declared after h, so the harness clock already exists when the start time is read.
    qint64 m_start = h.time.nowMs();
};

} // namespace

TEST_F(GiftStrip, OneGiftHidesThreeSecondsAfterItCame)
{
    strip->receiveGift(gift(QStringLiteral("咖啡")));
    at(0);
    EXPECT_EQ(rows(), QStringList{"咖啡"});
    // 2990 ms is still inside the gift's 3-second stay. At 3000 ms it drops, the strip hides and
    // its timer is gone.
    at(2990);
    EXPECT_EQ(rows(), QStringList{"咖啡"});
    at(3000);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_FALSE(strip->hasTimer());
}

TEST_F(GiftStrip, FiveGiftsTogetherLeaveOnePerTick)
{
    for (const char* name : {"1", "2", "3", "4", "5"})
        strip->receiveGift(gift(QString::fromLatin1(name)));
    // At most two rows show. Every 3 s the top gift leaves and the next queued one moves up, so
    // after five ticks (15 s) nothing is left.
    const QList<QStringList> expected = {{"1", "2"}, {"2", "3"}, {"3", "4"}, {"4", "5"}, {"5"}, {}};
    for (int tick = 0; tick < expected.size(); ++tick) {
        at(tick * 3000);
        EXPECT_EQ(rows(), expected[tick]) << tick * 3 << " s";
    }
    EXPECT_TRUE(strip->isHidden());
}

TEST_F(GiftStrip, ALaterGiftShowsAtOnceAndTheTimerKeepsItsBeat)
{
    strip->receiveGift(gift(QStringLiteral("一")));
    at(2000);
    strip->receiveGift(gift(QStringLiteral("二")));
    // The clock is already at 2000, so this only processes events. The second gift shows at once,
    // without waiting for a tick.
    at(2000);
    EXPECT_EQ(rows(), (QStringList{"一", "二"}));
    // The tick at 3 s comes from the first gift's timer. The second gift did not restart it, so
    // "一" leaves on the old beat.
    at(3000);
    EXPECT_EQ(rows(), QStringList{"二"});
    at(5990);
    EXPECT_EQ(rows(), QStringList{"二"});
    // "二" leaves on the next beat at 6 s, only 4 s after it came.
    at(6000);
    EXPECT_TRUE(strip->isHidden());
}

TEST_F(GiftStrip, TheSameGiftTwiceIsTwoRows)
{
    const BLGoods same = gift(QStringLiteral("玫瑰"));
    strip->receiveGift(same);
    // The same value received twice is not merged: each receipt is its own row.
    strip->receiveGift(same);
    at(0);
    EXPECT_EQ(rows(), (QStringList{"玫瑰", "玫瑰"}));
}

TEST_F(GiftStrip, AfterHidingANewGiftStartsANewTimer)
{
    strip->receiveGift(gift(QStringLiteral("一")));
    at(3000);
    ASSERT_TRUE(strip->isHidden());
    at(4500);
    // The strip hid at 3000 ms, so this gift at 4500 ms starts a fresh timer. It leaves at 7500 ms
    // (4500 + 3000), not on the old 6000 beat.
    strip->receiveGift(gift(QStringLiteral("二")));
    at(7490);
    EXPECT_EQ(rows(), QStringList{"二"});
    at(7500);
    EXPECT_TRUE(strip->isHidden());
}

TEST_F(GiftStrip, CloseStopsTheDrops)
{
    strip->receiveGift(gift(QStringLiteral("一")));
    strip->receiveGift(gift(QStringLiteral("二")));
    // close stops the timer before any tick. Nine seconds later both gifts are still queued, and
    // the table view pointer is null.
    strip->close();
    EXPECT_FALSE(strip->isTimerRunning());
    at(9000);
    EXPECT_EQ(strip->giftArray().size(), 2);
    EXPECT_EQ(strip->gitTableView(), nullptr);
}

TEST_F(GiftStrip, ARowShowsTheSenderAndTheGiftInOneLine)
{
    BLGoods sent = gift(QStringLiteral("咖啡"));
    sent.setPic(QStringLiteral("http://127.0.0.1:9/files/coffee.png"));
    strip->receiveGift(sent);
    at(0);
    auto* table = strip->findChild<platform::TableView*>(QStringLiteral("gitTableView"));
    auto* cell = qobject_cast<BLReceiveGiftCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("听众"));
    EXPECT_EQ(cell->nameLabel()->textColor(), BLColors::kSenderName);
    // The content line reads "送了一个" followed by the gift name.
    EXPECT_EQ(cell->contentLabel()->text(), QStringLiteral("送了一个咖啡"));
    // No avatar was set, so the head image falls back to "pic_default".
    EXPECT_EQ(cell->headImage()->imageName(), QStringLiteral("pic_default"));
    EXPECT_EQ(platform::imageURL(cell->giftImage()), sent.pic());
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height(), BLReceiveGiftView::kRowHeight);
    // The picture rises above the 40-point bar.
    EXPECT_LT(platform::frame(cell->giftImage()).top(), cell->height() - BLReceiveGiftCell::kBarHeight);
    // The gift picture's right edge is flush with the cell's content view.
    EXPECT_DOUBLE_EQ(platform::frame(cell->giftImage()).right(), cell->contentView()->width());
}

TEST_F(GiftStrip, TheBannerSlidesEachGiftInAndOut)
{
    strip->receiveGift(gift(QStringLiteral("一")));
    strip->close(); // the banner works on the queue alone
    strip->receiveGift(gift(QStringLiteral("二")));
    // The banner takes the oldest queued gift first, "一", which was queued before close.
    strip->showOneGift();
    EXPECT_TRUE(strip->isShowing());
    auto* banner = strip->findChild<BLShowReceiveGiftView*>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->contentLabel()->text(), QStringLiteral("送了一个一"));
    EXPECT_EQ(banner->headImage()->imageName(), QStringLiteral("pic_default"));
    at(1000);
    // After 1 s the banner has slid fully in, to x 0.
    EXPECT_DOUBLE_EQ(platform::frame(banner).x(), 0);
    at(3000); // shown 1 s, out in 1 s: the next one comes in
    EXPECT_EQ(strip->giftArray().size(), 1);
    // By 6.1 s both gifts have slid in and out. The queue is empty, nothing is showing and the
    // strip is hidden.
    at(6100);
    EXPECT_TRUE(strip->giftArray().isEmpty());
    EXPECT_FALSE(strip->isShowing());
    EXPECT_TRUE(strip->isHidden());
}

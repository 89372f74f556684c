// The rows of a user's lives: the texts a room gives its row, the cell's
// pills, icons and colours by state, and the long press.
#include "BLUI/Profile/BLLiveListTableViewCell.h"
#include "BLUI/Profile/BLLiveListTableViewModel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "ProfileTestSupport.h"

namespace {

// Builds a room with id 5 and a title holding markup and a %1 placeholder, so the tests can check
// that the title is passed through and shown untouched; price and the online, joined and bought
// counts default to 0.
BLRoom roomWith(qint64 state, double price = 0, qint64 online = 0, qint64 joined = 0, qint64 bought = 0)
{
    BLRoom room;
    room.setRoomID(5);
    room.setTitle(QStringLiteral("<b>%1</b>"));
    room.setRoomState(state);
    room.setPrice(price);
    room.setOnlineUserCount(online);
    room.setJoinedUserCount(joined);
    room.setBoughtUserCount(bought);
    return room;
}

// Loads a cell from code, fills it from the node and gives it a 320-wide frame at the node's own
// height. The callback defaults to empty, which the long-press test uses for a cell that must do
// nothing.
std::unique_ptr<BLLiveListTableViewCell> cellFor(const BLLiveListRowNodePtr& node,
                                                 BLLiveListTableViewCell::LongPressCallback callback = {})
{
    std::unique_ptr<BLLiveListTableViewCell> cell(BLBaseTableViewCell::loadCellFromCode<BLLiveListTableViewCell>());
    cell->setupCell(node, std::move(callback));
    platform::setFrame(cell.get(), QRectF(0, 0, 320, node->height()));
    return cell;
}

} // namespace

// One row of the joined-count table: a room state, its online and joined counts, and the text the
// node must give, written as UTF-8.
struct CountCase {
    qint64 state;
    qint64 online;
    qint64 joined;
    const char* expected;
};

class JoinedCountText : public ::testing::TestWithParam<CountCase> {};

// For states 4 and 11 the text follows the online count, and for 10 and 2 the joined count: 123456
// becomes "12.3万人 " while 99999 stays whole, and negative counts pass through as "-5人 ".
TEST_P(JoinedCountText, LiveRoomsCountListenersOnlineOthersTheJoined)
{
    const CountCase c = GetParam();
    const auto node = BLLiveListTableViewModel::rowNodeForRoom(roomWith(c.state, 0, c.online, c.joined));
    EXPECT_EQ(node->joinedCount(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(States, JoinedCountText,
                         ::testing::Values(CountCase{4, 123456, 1, "12.3万人 "}, CountCase{11, 9, 1, "9人 "},
                                           CountCase{10, 9, 123456, "12.3万人 "}, CountCase{2, 9, 99999, "99999人 "},
                                           CountCase{19, -5, -5, "-5人 "}));

TEST(LiveListRows, PriceBoughtCountAndTimeTexts)
{
    // State 10 with price 9 and 123456 buyers: the price is shown with one decimal, and the bought
    // count is not shortened the way the joined count is.
    const auto priced = BLLiveListTableViewModel::rowNodeForRoom(roomWith(10, 9, 0, 0, 123456));
    EXPECT_EQ(priced->price(), QStringLiteral("¥ 9.0"));
    EXPECT_EQ(priced->payedCount(), QStringLiteral("123456人已购买")) << "never shortened";
    EXPECT_FALSE(priced->isFree());
    EXPECT_DOUBLE_EQ(priced->height(), 360);
    EXPECT_EQ(priced->title(), QStringLiteral("<b>%1</b>"));

    BLRoom upcoming = roomWith(1);
    // Three hours and one minute ahead, so the few milliseconds before the node reads the clock
    // cannot drop the text to two hours.
    upcoming.setLiveStartTime(QDateTime::currentMSecsSinceEpoch() + 3 * 3600 * 1000 + 60000);
    const auto notStarted = BLLiveListTableViewModel::rowNodeForRoom(upcoming);
    EXPECT_EQ(notStarted->time(), QStringLiteral("3小时后开始"));
    // Before the start, the joined-count text is the time text after a leading space, not a head
    // count.
    EXPECT_EQ(notStarted->joinedCount(), QStringLiteral(" 3小时后开始"));
    EXPECT_TRUE(notStarted->isFree());
}

// Expected look for one state: the state icon's image name, the state line's colour as ARGB, and
// whether the icon animates.
struct StateLook {
    qint64 state;
    const char* icon;
    QRgb line;
    bool animating;
};

class LiveStateLook : public ::testing::TestWithParam<StateLook> {};

TEST_P(LiveStateLook, IconAndLineFollowTheState)
{
    bltest::ScreenHarness harness("320x480@2");
    const StateLook look = GetParam();
    auto cell = cellFor(BLLiveListTableViewModel::rowNodeForRoom(roomWith(look.state)));
    EXPECT_EQ(cell->liveStateImageView()->imageName(), QString::fromLatin1(look.icon));
    EXPECT_EQ(cell->liveStateImageView()->isAnimating(), look.animating);
    EXPECT_EQ(cell->liveStateLineView()->backgroundColor().rgb(), look.line);
    // roomWith sets no cover address, so the background keeps its default image.
    EXPECT_EQ(cell->backgroundImageView()->imageName(), QStringLiteral("homecover")) << "no cover address";
    EXPECT_TRUE(cell->priceAndPayedBackgroundView()->isHidden()) << "free";
    // The markup and %1 in the title reach the label unchanged.
    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("<b>%1</b>")) << "shown literally";
}

// States 4 and 11 share the animated icon and its line colour; 2, 19 and the negative -3 all get
// the same icon and colour, so an unlisted state looks like state 2.
INSTANTIATE_TEST_SUITE_P(States, LiveStateLook,
                         ::testing::Values(StateLook{1, "icon_find_notstart_n", 0xFFFE879D, false},
                                           StateLook{4, "icon_find_live_01n", 0xFFFB5D51, true},
                                           StateLook{11, "icon_find_live_01n", 0xFFFB5D51, true},
                                           StateLook{2, "icon_find_playback_n", 0xFFFDB932, false},
                                           StateLook{19, "icon_find_playback_n", 0xFFFDB932, false},
                                           StateLook{-3, "icon_find_playback_n", 0xFFFDB932, false}));

TEST(LiveListRows, APricedRowShowsItsPill)
{
    bltest::ScreenHarness harness("320x480@2");
    // Price 9 with 3 buyers: the pill is shown and holds both the price text and the bought text.
    auto cell = cellFor(BLLiveListTableViewModel::rowNodeForRoom(roomWith(10, 9, 0, 0, 3)));
    EXPECT_FALSE(cell->priceAndPayedBackgroundView()->isHidden());
    EXPECT_EQ(cell->priceLabel()->text(), QStringLiteral("¥ 9.0"));
    EXPECT_EQ(cell->payedCountLabel()->text(), QStringLiteral("3人已购买"));
}

TEST(LiveListRows, ALongPressActsOnceWhenItBeginsAndOnlyWithACallback)
{
    bltest::ScreenHarness harness("320x480@2");
    const auto node = BLLiveListTableViewModel::rowNodeForRoom(roomWith(10));
    QList<qint64> pressed;
    // The callback records the room id of the node it is given, which roomWith sets to 5.
    auto cell = cellFor(node, [&](const BLLiveListRowNodePtr& n) { pressed << n->roomID(); });
    // The cell must sit in the shown view tree and be laid out before a press can reach its title
    // label.
    platform::addSubview(harness.contentView(), cell.get());
    harness.settle();
    profiletest::longPress(harness, cell->titleLabel());
    EXPECT_EQ(pressed, QList<qint64>{5}) << "began once; ending does nothing";

    // A cell set up without a callback must ignore the same press, so the list keeps its single
    // entry.
    auto silent = cellFor(node);
    platform::addSubview(harness.contentView(), silent.get());
    harness.settle();
    profiletest::longPress(harness, silent->titleLabel());
    EXPECT_EQ(pressed.size(), 1);
}

TEST(LiveListRows, ALiveCellsAnimationEndsWithTheCell)
{
    bltest::ScreenHarness harness("320x480@2");
    auto cell = cellFor(BLLiveListTableViewModel::rowNodeForRoom(roomWith(4)));
    // A QPointer becomes null when its object is destroyed, so the check below shows the icon goes
    // with the cell.
    QPointer<platform::ImageView> icon = cell->liveStateImageView();
    ASSERT_TRUE(icon->isAnimating());
    cell.reset();
    EXPECT_TRUE(icon.isNull());
    harness.settle(std::chrono::seconds(2)); // no timer of a gone cell fires
}

TEST(LiveListRows, TheBuilderKeepsOneSection)
{
    BLLiveListTableViewModel model;
    // Adding before any reset leaves the data with no section at all.
    model.addToTableData({roomWith(1)}, std::nullopt);
    EXPECT_TRUE(model.data()->isEmpty());
    // A reset followed by an add appends into a single section, three rows in all.
    model.resetTableData({roomWith(1), roomWith(4)}, std::nullopt);
    model.addToTableData({roomWith(10)}, std::nullopt);
    ASSERT_EQ(model.data()->size(), 1);
    EXPECT_EQ(model.data()->at(0)->rowNodeArray().size(), 3);
    EXPECT_EQ(BLLiveListTableViewModel::lastOneNumber(123), 3);
    EXPECT_EQ(BLLiveListTableViewModel::lastOneNumber(7), 0);
}

// The rows of the feeds and the room card: texts made when the rows are
// built, the state's icon and colour, the price badge, the taps.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLDiscoveryCell.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "BLUI/Discovery/BLDiscoveryViewModel.h"
#include "platform/ManualTime.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "DiscoveryFixture.h"

#include <gtest/gtest.h>

using discoverytest::Card;

namespace {

class DiscoveryRows : public discoverytest::DiscoveryTest {
protected:
    // Parses the card's record and takes the value without checking it, so a card whose record
    // fails to parse stops the test here instead of yielding an empty row.
    static BLDiscovery entry(const Card& card) { return BLDiscovery::parse(card.record()).value(); }
    // Builds the row the same way the feed does, through buildDiscoveryArrayWith with one entry;
    // the checks require exactly one section holding one row, and the cast yields null if that row
    // is not a BLDiscoveryRowNode.
    std::shared_ptr<BLDiscoveryRowNode> row(const Card& card)
    {
        const BLTableSectionArray sections = model.buildDiscoveryArrayWith({entry(card)});
        EXPECT_EQ(sections.size(), 1);
        EXPECT_EQ(sections.first()->rowNodeArray().size(), 1);
        return std::dynamic_pointer_cast<BLDiscoveryRowNode>(sections.first()->rowNodeArray().first());
    }
    // Stores the new cell in the member `cell` as well as returning it, so a test that only keeps
    // the call's result can still delete the cell through `cell`; each call overwrites the pointer
    // without deleting the previous cell, so callers delete before filling another.
    BLDiscoveryCell* filledCell(const Card& card)
    {
        cell = BLBaseTableViewCell::loadCellFromCode<BLDiscoveryCell>();
        // Gives the cell a 375-wide frame of its own height before filling it, so layout-dependent
        // checks such as the name label's width run against a real width.
        platform::setFrame(cell, QRectF(0, 0, 375, BLDiscoveryCell::kHeight));
        cell->setRowNodeData(*row(card));
        return cell;
    }

    bltest::ScreenHarness harness;
    BLDiscoveryViewModel model;
    BLDiscoveryCell* cell = nullptr;
};

// One expected look per room state: the badge text, the still icon's name and the colour as hex
// without the leading '#'.
struct StateCase {
    qint64 state;
    QString badge;
    QString icon; // empty: the live animation
    QString colour;
};

} // namespace

TEST_F(DiscoveryRows, EachStateHasItsBadgeIconAndColour)
{
    // Reads the clock once so the start time and the relative badge below are measured from the
    // same moment.
    const qint64 now = harness.time.nowMs();
    const QList<StateCase> cases = {
        {1, QStringLiteral(" 2小时后开始"), QStringLiteral("icon_find_notstart_n"), QStringLiteral("FE879D")},
        {4, QStringLiteral(" 12.3万人 "), QString(), QStringLiteral("FB5D51")},
        // Live again: counts listeners like a live, looks like a playback.
        {11, QStringLiteral(" 12.3万人 "), QStringLiteral("icon_find_playback_n"), QStringLiteral("FDB932")},
        {10, QStringLiteral(" 88人 "), QStringLiteral("icon_find_playback_n"), QStringLiteral("FDB932")},
        {2, QStringLiteral(" 88人 "), QStringLiteral("icon_find_playback_n"), QStringLiteral("FDB932")},
        {3, QStringLiteral(" 88人 "), QStringLiteral("icon_find_playback_n"), QStringLiteral("FDB932")},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.state);
        Card card;
        card.state = c.state;
        // Both counts are set on every card, so each case's badge shows which count its state
        // reads: the online count is shortened to " 12.3万人 ", while the watched count 88 shows
        // unchanged as " 88人 ".
        card.online = 123456;
        card.watched = 88;
        // Starts two hours and one minute ahead; the badge still reads two hours, so the extra
        // minute is dropped rather than rounded up.
        card.startMs = now + 2 * 3600 * 1000 + 60 * 1000;
        BLDiscoveryCell* shown = filledCell(card);
        EXPECT_EQ(shown->liveCountLabel()->text(), c.badge);
        // An empty icon must mean an animating image view, and a named icon must mean a still one,
        // so the check holds in both directions.
        EXPECT_EQ(shown->liveImageView()->imageView()->isAnimating(), c.icon.isEmpty());
        if (!c.icon.isEmpty()) {
            EXPECT_EQ(shown->liveImageView()->imageView()->imageName(), c.icon);
        }
        // The separator, the head ring and the static colour helper must all give the same hex for
        // a state, which ties the cell's colours to the one per-state table.
        EXPECT_EQ(shown->imageSeparatorView()->backgroundColor(), QColor(QLatin1Char('#') + c.colour));
        EXPECT_EQ(shown->headRingView()->backgroundColor(), QColor(QLatin1Char('#') + c.colour));
        EXPECT_EQ(BLDiscoveryViewModel::colorStringForSeparatorWithRoomState(c.state), c.colour);
        // Deleted inside the loop because filledCell makes a fresh cell on every call.
        delete shown;
    }
}

TEST_F(DiscoveryRows, FreeAndPricedRoomsShowTheirPriceTexts)
{
    Card free;
    free.bought = 123456;
    BLDiscoveryCell* shown = filledCell(free);
    // A free room hides the price wrapper and shows the bought count unshortened; a priced one
    // below shows the wrapper and the shortened count with its suffix.
    EXPECT_TRUE(shown->priceWrapperView()->isHidden());
    EXPECT_EQ(shown->priceLabel()->text(), QStringLiteral("免费"));
    EXPECT_EQ(shown->boughtLabel()->text(), QStringLiteral("123456"));
    delete shown;

    Card priced;
    priced.price = 9.9;
    priced.bought = 123456;
    shown = filledCell(priced);
    EXPECT_FALSE(shown->priceWrapperView()->isHidden());
    EXPECT_EQ(shown->priceLabel()->text(), QStringLiteral("￥9.9"));
    EXPECT_EQ(shown->boughtLabel()->text(), QStringLiteral("12.3万人已购买"));
    // The highlighted colour is only configured on the label: it shows white until
    // setHighlighted(true) switches it to the highlight.
    EXPECT_EQ(shown->priceLabel()->highlightedTextColor(), QColor(QStringLiteral("#07D3AC")));
    EXPECT_EQ(shown->priceLabel()->shownTextColor(), QColor(Qt::white)) << "the card shows no highlight";
    shown->priceLabel()->setHighlighted(true);
    EXPECT_EQ(shown->priceLabel()->shownTextColor(), QColor(QStringLiteral("#07D3AC")));
    delete shown;
}

TEST_F(DiscoveryRows, ACardWithoutCoverShowsTheHostsAvatar)
{
    Card card;
    card.avatar = QStringLiteral("http://127.0.0.1:1/avatar.png");
    // With no backPic the cover falls back to the host's avatar; once backPic is set it wins, and
    // the cell then loads the cover and the avatar into separate image views.
    EXPECT_EQ(row(card)->coverImageURL(), card.avatar);
    card.backPic = QStringLiteral("http://127.0.0.1:1/cover.png");
    EXPECT_EQ(row(card)->coverImageURL(), card.backPic);
    BLDiscoveryCell* shown = filledCell(card);
    EXPECT_EQ(platform::imageURL(shown->coverImageView()), card.backPic);
    EXPECT_EQ(platform::imageURL(shown->headImageView()), card.avatar);
    delete shown;
}

TEST_F(DiscoveryRows, RelativeTextsAreMadeWhenRowsAreBuilt)
{
    Card card;
    card.state = 1;
    // The row is built while the start is 30 minutes away and then the clock moves 20 minutes;
    // both texts still say 30 minutes, so they are made once when the row is built, not when it is
    // read.
    card.startMs = harness.time.nowMs() + 30 * 60 * 1000;
    const auto built = row(card);
    harness.time.advance(std::chrono::minutes(20));
    EXPECT_EQ(built->time(), QStringLiteral("30分钟后开始"));
    // liveCount carries the same text as time with the leading space the state badges use.
    EXPECT_EQ(built->liveCount(), QStringLiteral(" 30分钟后开始"));
}

TEST_F(DiscoveryRows, ACardTapOpensItsRoomWithAFreshLookUp)
{
    // Clears recorded click events so the check at the end sees only this tap's event.
    BLClick::client().clear();
    Card card;
    card.roomId = 9007199254740993; // above 2^53: kept exactly
    // The action block is called with a null sender; the jump must not depend on it.
    row(card)->actionBlock()(nullptr);
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps.first().kind, QStringLiteral("room"));
    EXPECT_EQ(jumps.first().id, 9007199254740993);
    // A card tap jumps with force set and no close, unlike the notice rows' tap, which sets both.
    EXPECT_TRUE(jumps.first().force);
    EXPECT_FALSE(jumps.first().hasClose);
    EXPECT_TRUE(BLClick::client().events().contains(QStringLiteral("click_find_roomcard")));
}

TEST_F(DiscoveryRows, OnesOwnAvatarOpensNothing)
{
    // Saves a logged-in user with uid 7 so the avatar tap has someone to compare the host id
    // against; it is removed at the end so later tests see no user.
    BLUser me;
    me.setUid(7);
    BLUserInfo::saveUser(me);
    Card mine;
    mine.hostId = 7;
    // Tapping the avatar of a room hosted by the saved user must record no jump at all.
    filledCell(mine)->headImageViewDidTap();
    EXPECT_TRUE(jumps.isEmpty());
    delete cell;

    Card other;
    other.hostId = 8;
    filledCell(other)->headImageViewDidTap();
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps.first().kind, QStringLiteral("user"));
    EXPECT_EQ(jumps.first().id, 8);
    delete cell;
    BLUserInfo::removeUser();
}

TEST_F(DiscoveryRows, RecordsWithoutARoomMakeNoRowAndNoneCrash)
{
    // Only the first record holds a room; the others cover a missing room, null fields, wrong
    // field types and records that are not objects, and parsing plus building must leave just the
    // one row.
    const QJsonArray records = {
        QJsonObject{{"roomResq", Card().room()}},                   // no host: still a card
        QJsonObject{{"userResp", Card().user()}},                   // no room: no row
        QJsonObject{{"userResp", QJsonValue()}, {"roomResq", QJsonValue()}},
        QJsonObject{{"userResp", 3}, {"roomResq", QStringLiteral("x")}},
        QJsonValue(),
        QStringLiteral("record"),
    };
    const BLTableSectionArray sections = model.buildDiscoveryArrayWith(BLDiscovery::parseWithDiscoveryDictArray(records));
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections.first()->rowNodeArray().size(), 1);
    auto hostless = std::dynamic_pointer_cast<BLDiscoveryRowNode>(sections.first()->rowNodeArray().first());
    // The hostless row's block is run with no arguments and must open nothing.
    hostless->block()();
    EXPECT_TRUE(jumps.isEmpty()) << "no host, no page";
    // An empty list still yields one section, with zero rows.
    EXPECT_EQ(model.buildDiscoveryArrayWith({}).first()->rowNodeArray().size(), 0);
}

TEST_F(DiscoveryRows, AHugeTitleIsCutForTheCard)
{
    Card card;
    // A ten-mebi-character title must be cut to at most 128 characters on the card without
    // squeezing the name label below the avatar's side.
    card.title = QString(10 * 1024 * 1024, QChar(u'长'));
    BLDiscoveryCell* shown = filledCell(card);
    EXPECT_LE(shown->titleLabel()->text().size(), 128);
    EXPECT_GE(platform::frame(shown->nameLabel()).width(), BLDiscoveryCell::kAvatarSide);
    delete shown;
}

TEST_F(DiscoveryRows, MergeAppendsTheNewPageAndKeepsRowsWhenNothingShows)
{
    const BLTableSectionArray first = model.buildDiscoveryArrayWith(BLDiscovery::parseWithDiscoveryDictArray(discoverytest::cards(2, 1)));
    const BLTableSectionArray next = model.buildDiscoveryArrayWith(BLDiscovery::parseWithDiscoveryDictArray(discoverytest::cards(3, 3)));
    // Merging a shown page of 2 rows with a new page of 3 gives 5 rows, where index 2 is the very
    // row object of the new page (rows are reused), inside a section distinct from the shown one.
    const BLTableSectionArray merged = BLDiscoveryViewModel::mergeRowNodeArray(first, next);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first()->rowNodeArray().size(), 5);
    EXPECT_EQ(merged.first()->rowNodeArray().at(2), next.first()->rowNodeArray().at(0));
    EXPECT_NE(merged.first(), first.first()) << "a new section";
    // Nothing shown yet: the new rows are not lost.
    EXPECT_EQ(BLDiscoveryViewModel::mergeRowNodeArray({}, next).first()->rowNodeArray().size(), 3);

    // The notice rows' merge is the same merge.
    const QList<std::pair<BLTableSectionArray, BLTableSectionArray>> pairs = {{first, next}, {{}, next}, {first, {}}};
    // Covers an empty shown list and an empty page as well; in each pair the notice merge must
    // return the same rows as mergeRowNodeArray.
    for (const auto& [shown, page] : pairs) {
        const BLTableSectionArray notice = BLDiscoveryViewModel::mergeLivePrewRowNodeArray(shown, page);
        ASSERT_EQ(notice.size(), 1);
        EXPECT_EQ(notice.first()->rowNodeArray(), BLDiscoveryViewModel::mergeRowNodeArray(shown, page).first()->rowNodeArray());
    }
}

// A page that repeats rooms on screen (the rows moved under the pages, or
// a short page asked again): each room shows once, in its place, with the
// row the latest page made; the rooms new to the list follow in order.
TEST_F(DiscoveryRows, MergeShowsARoomOnceInItsPlaceWithItsLatestRow)
{
    // Collects the titles of the first section's rows in order, so a merge's result can be
    // compared as a list.
    const auto titles = [](const BLTableSectionArray& sections) {
        QStringList shown;
        for (const BLTableRowNodePtr& row : sections.first()->rowNodeArray())
            shown << row->title();
        return shown;
    };
    QJsonArray repeating = discoverytest::cards(3, 2);
    Card renamed;
    renamed.roomId = 2;
    renamed.title = QStringLiteral("房间2（改期）");
    // Swaps the page's first record for room 2 under a new title and appends a fourth record;
    // merged into an empty list the page gives only three titles, so it names one room twice.
    repeating.replace(0, renamed.record());
    repeating.append(discoverytest::cards(1, 4).first());
    const BLTableSectionArray shown = model.buildDiscoveryArrayWith(BLDiscovery::parseWithDiscoveryDictArray(discoverytest::cards(3, 1)));
    const BLTableSectionArray page = model.buildDiscoveryArrayWith(BLDiscovery::parseWithDiscoveryDictArray(repeating));
    EXPECT_EQ(titles(BLDiscoveryViewModel::mergeRowNodeArray(shown, page)),
              QStringList({"房间1", "房间2（改期）", "房间3", "房间4"}));
    EXPECT_EQ(titles(BLDiscoveryViewModel::mergeRowNodeArray({}, page)), QStringList({"房间2（改期）", "房间3", "房间4"}))
        << "a page that names a room twice shows it once";
}

TEST_F(DiscoveryRows, ARoomIdsLastDigitGivesItsSeparatorType)
{
    struct DigitCase {
        qint64 roomId;
        qint64 lastDigit;
        qint64 type;
    };
    // The last digit is taken from the absolute value (-5 and -15 give 5), and 2^53+1 still gives
    // 3, so no floating-point rounding is involved; digits 0, 3, 4 and 7 map to type 1, digits 1,
    // 6 and 8 to type 2, and 2, 5 and 9 to type 3.
    const QList<DigitCase> cases = {
        {7, 0, 1},  {-5, 5, 3}, {10, 0, 1}, {13, 3, 1},  {24, 4, 1},  {37, 7, 1}, {11, 1, 2},
        {16, 6, 2}, {108, 8, 2}, {12, 2, 3}, {-15, 5, 3}, {9007199254740993, 3, 1}, {99, 9, 3},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE(c.roomId);
        EXPECT_EQ(BLDiscoveryViewModel::lastOneNumber(c.roomId), c.lastDigit);
        EXPECT_EQ(BLDiscoveryViewModel::lastestTypeForSeparatorWithRoomId(c.roomId), c.type);
    }
}

TEST_F(DiscoveryRows, NoticeRowsCloseTheRoomBackToTheList)
{
    BLAnthor anthor;
    BLRoom room;
    room.setRoomID(31);
    room.setTitle(QStringLiteral("明晚见"));
    room.setLiveStartTime(harness.time.nowMs() + 3 * 3600 * 1000 + 1000);
    anthor.setRoom(room);
    BLUser host;
    host.setName(QStringLiteral("主播"));
    anthor.setUser(host);
    const auto rows = model.buildLivePrewArrayWithData({anthor});
    auto notice = std::dynamic_pointer_cast<BLDiscoveryRowNode>(rows.first()->rowNodeArray().first());
    // Notice rows are 96 high and their liveCount has no leading space; a start three hours and
    // one second ahead reads three hours.
    EXPECT_EQ(notice->height(), 96);
    EXPECT_EQ(notice->liveCount(), QStringLiteral("3小时后开始"));
    // Unlike the card tap, the notice row's block gets the row itself as sender, and its jump sets
    // both force and close.
    notice->actionBlock()(notice.get());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_TRUE(jumps.first().force);
    EXPECT_TRUE(jumps.first().hasClose);
}

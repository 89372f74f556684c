// The rows of the follow, fan and resident-host lists: what a row takes
// from a user record, how the row builder keeps its one section, the
// follow button's two looks, and the cell on the narrowest and widest
// screens.
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Profile/BLFriendTableViewCell.h"
#include "BLUI/Profile/BLFriendTableViewModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "support/ScreenHarness.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A payload that is not a JSON array gives an empty array from QJsonDocument::array, and so an
// empty list.
QList<BLFriend> friendsFrom(const QByteArray& json)
{
    return BLFriend::parseWithDictArray(QJsonDocument::fromJson(json).array());
}

// Two records: the first is complete with avatar and statistics, the second is not followed, has
// an empty introduction and no statistics.
const QByteArray kTwoUsers = R"([
    {"follow": true, "user": {"id": 11, "nickname": "晚风电台", "introduction": "每晚十点",
        "headPortraitUrl": "http://127.0.0.1:1/a.png",
        "statisticInfo": {"roomNumber": 7, "followerNumber": 123456}}},
    {"follow": false, "user": {"id": 12, "nickname": "老周", "introduction": ""}}])";

// Rows live in the first section; the cast relies on the model building only BLFriendRowNode rows.
BLFriendRowNode* rowAt(const BLTableData& data, int row)
{
    return static_cast<BLFriendRowNode*>(data->at(0)->rowNodeArray().at(row).get());
}

} // namespace

TEST(FriendRows, ARowTakesTheUserAndTheFollowMark)
{
    BLFriendTableViewModel model;
    model.resetTableData(friendsFrom(kTwoUsers));
    const BLFriendRowNode* first = rowAt(model.data(), 0);
    // Each row is 84 high and carries no action block.
    EXPECT_DOUBLE_EQ(first->height(), 84.0);
    EXPECT_FALSE(first->actionBlock());
    EXPECT_EQ(first->userID(), 11);
    EXPECT_EQ(first->title(), QStringLiteral("晚风电台"));
    EXPECT_EQ(first->name(), QStringLiteral("晚风电台"));
    EXPECT_EQ(first->subTitle(), QStringLiteral("每晚十点"));
    EXPECT_EQ(first->desc(), QStringLiteral("每晚十点"));
    EXPECT_EQ(first->avatarURL(), QStringLiteral("http://127.0.0.1:1/a.png"));
    EXPECT_TRUE(first->isFollowed());
    EXPECT_EQ(first->liveCount(), QStringLiteral("7"));
    // Counts are kept as strings, and 123456 must stay the full number.
    EXPECT_EQ(first->fansCount(), QStringLiteral("123456")) << "plain decimal, never shortened";

    const BLFriendRowNode* second = rowAt(model.data(), 1);
    EXPECT_FALSE(second->isFollowed());
    // subTitle keeps the raw empty introduction while desc substitutes the placeholder. A missing
    // roomNumber gives a live count of 0.
    EXPECT_EQ(second->subTitle(), QString()) << "the introduction exactly as received";
    EXPECT_EQ(second->desc(), QStringLiteral("暂无简介"));
    EXPECT_EQ(second->liveCount(), QStringLiteral("0"));
}

TEST(FriendRows, BadRecordsGiveRowsWithoutCrashing)
{
    // A null user, wrong types and a user that is not a dictionary.
    const QByteArray bad = R"([{"follow": "yes", "user": null},
        {"user": {"id": "x", "nickname": 5, "introduction": ["a"], "statisticInfo": "none"}},
        {"user": 7}, 3, null])";
    // The payload mixes a string follow flag, a null user, wrongly typed fields, a numeric user
    // and entries that are not objects.
    BLFriendTableViewModel model;
    model.resetTableData(friendsFrom(bad));
    // Each row that is built must use the placeholder description and a zero fan count. The number
    // of rows is not asserted.
    for (const BLTableRowNodePtr& row : model.data()->at(0)->rowNodeArray()) {
        const auto* node = static_cast<BLFriendRowNode*>(row.get());
        EXPECT_EQ(node->desc(), QStringLiteral("暂无简介"));
        EXPECT_EQ(node->fansCount(), QStringLiteral("0"));
    }
}

TEST(FriendRows, TheBuilderKeepsOneSectionThatPagesAppendTo)
{
    BLFriendTableViewModel model;
    EXPECT_TRUE(model.data()->isEmpty());

    int calls = 0;
    // Before any reset the model has no section, so appended rows are dropped, yet the callback
    // still runs once with the empty data.
    model.addToTableData(friendsFrom(kTwoUsers), [&](const BLTableData& data) {
        ++calls;
        EXPECT_TRUE(data->isEmpty()) << "rows appended before the first reset are dropped";
    });
    EXPECT_EQ(calls, 1);

    model.resetTableData(friendsFrom(kTwoUsers));
    // Keeps the data handle to show that later appends and resets change this same array rather
    // than a new one.
    const BLTableData data = model.data();
    model.addToTableData(friendsFrom(kTwoUsers), [&](const BLTableData& answered) {
        ++calls;
        EXPECT_EQ(answered, data) << "the same array every time";
    });
    ASSERT_EQ(data->size(), 1);
    // Two rows from the reset plus two appended make four, and row 2 is the first record again, id
    // 11.
    EXPECT_EQ(data->at(0)->rowNodeArray().size(), 4);
    EXPECT_EQ(rowAt(data, 2)->userID(), 11);

    // Resetting with no friends keeps the single section but empties its rows. The count stays 2
    // because a reset takes no callback.
    model.resetTableData({});
    ASSERT_EQ(data->size(), 1);
    EXPECT_TRUE(data->at(0)->rowNodeArray().isEmpty());
    EXPECT_EQ(calls, 2);
}

// Expected look for one follow state: title, normal and pressed title colours, pressed background
// colour and border colour.
struct FollowLook {
    bool followed;
    const char* title;
    QColor titleColor;
    QColor pressedTitleColor;
    QColor pressedBackground;
    QColor border;
};

class FollowButtonLook : public ::testing::TestWithParam<FollowLook> {};

TEST_P(FollowButtonLook, TitleColoursBackgroundAndBorderFollowTheState)
{
    const FollowLook look = GetParam();
    BLFollowButton button;
    // Setting the opposite state first shows that the look follows the last call, not the initial
    // state.
    button.setupFollowButton(!look.followed);
    button.setupFollowButton(look.followed);
    EXPECT_EQ(button.isFollowed(), look.followed);
    EXPECT_EQ(button.title(platform::Button::Normal), QString::fromUtf8(look.title));
    EXPECT_EQ(button.titleColor(platform::Button::Normal), look.titleColor);
    EXPECT_EQ(button.titleColor(platform::Button::Highlighted), look.pressedTitleColor);
    // The normal background is transparent at its first pixel. The pressed one is compared per
    // channel with small tolerances, since it is read back from a rendered image.
    EXPECT_EQ(button.backgroundImage(platform::Button::Normal)->image().pixelColor(0, 0).alpha(), 0);
    const QColor pressed = button.backgroundImage(platform::Button::Highlighted)->image().pixelColor(0, 0);
    EXPECT_NEAR(pressed.alphaF(), look.pressedBackground.alphaF(), 0.01);
    EXPECT_NEAR(pressed.redF(), look.pressedBackground.redF(), 0.02);
    EXPECT_NEAR(pressed.greenF(), look.pressedBackground.greenF(), 0.02);
    EXPECT_NEAR(pressed.blueF(), look.pressedBackground.blueF(), 0.02);
    EXPECT_EQ(button.borderColor(), look.border);
    EXPECT_DOUBLE_EQ(button.borderWidth(), 0.5);
    EXPECT_DOUBLE_EQ(button.cornerRadius(), 13);
    EXPECT_EQ(button.titleFont().pixelSize(), 14);
}

// The not-followed pressed fill is its own title colour at 0.2 alpha; the followed state uses
// separate fixed colours.
INSTANTIATE_TEST_SUITE_P(
    States, FollowButtonLook,
    ::testing::Values(FollowLook{true, "已关注", BLColors::rgb(0x9B9B98), BLColors::rgb(0x9B9898),
                                 BLColors::rgb(0xE5E5E5), BLColors::rgb(0x9B9B98)},
                      FollowLook{false, "＋关注", BLColors::rgb(0xFB5D51), BLColors::rgb(0xAF4038),
                                 BLColors::withAlpha(BLColors::rgb(0xFB5D51), 0.2), BLColors::rgb(0xFB5D51)}),
    [](const auto& info) { return info.param.followed ? "Followed" : "NotFollowed"; });

class FriendCellSizes : public ::testing::TestWithParam<QString> {};

TEST_P(FriendCellSizes, TheCellShowsTheNodeAndPlacesItsViews)
{
    bltest::ScreenHarness harness(GetParam());
    const double width = platform::mainScreenBounds().width();
    BLFriendRowNode node;
    // The title carries markup and a %1 placeholder to prove the label shows text literally. The
    // 300-character subtitle checks that long text stays left of the follow button.
    node.setTitle(QStringLiteral("<b>%1 名字</b>"));
    node.setSubTitle(QString(300, QLatin1Char('x')));
    node.setFollow(false);

    std::unique_ptr<BLFriendTableViewCell> cell(
        BLBaseTableViewCell::loadCellFromCodeWithReuseIdentifier<BLFriendTableViewCell>(QStringLiteral("id")));
    cell->setupCell(node);
    platform::addSubview(harness.contentView(), cell.get());
    platform::setFrame(cell.get(), QRectF(0, 0, width, node.height()));
    harness.settle();
    // Lays out the content view so the frames read below are final.
    platform::layoutIfNeeded(cell->contentView());

    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("<b>%1 名字</b>")) << "shown literally";
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("＋关注"));
    EXPECT_EQ(cell->avatarImageView()->imageName(), QStringLiteral("pic_me_avantar_fans"));
    const QRectF avatar = platform::frame(cell->avatarImageView());
    // Expected geometry: avatar 56 square at 12,14, and follow button 70 by 26, inset 12 from the
    // right, so on a 320 screen it starts at 238. The title runs from 82 to 5 left of the button
    // and ends at 40. The subtitle starts 5 below the title.
    EXPECT_EQ(avatar, QRectF(12, 14, 56, 56));
    const QRectF follow = platform::frame(cell->followButton());
    EXPECT_EQ(follow, QRectF(width - 12 - 70, 29, 70, 26));
    const QRectF title = platform::frame(cell->titleLabel());
    EXPECT_DOUBLE_EQ(title.left(), 82);
    EXPECT_DOUBLE_EQ(title.bottom(), 42 - 2);
    EXPECT_DOUBLE_EQ(title.right(), follow.left() - 5);
    const QRectF subTitle = platform::frame(cell->subTitleLabel());
    EXPECT_DOUBLE_EQ(subTitle.top(), title.bottom() + 5);
    EXPECT_DOUBLE_EQ(subTitle.right(), follow.left() - 5) << "a long introduction stays left of the button";

    cell->setupFollowButton(true);
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("已关注"));
}

// A fan who has not set a nickname yet is no blank row: the nickname's
// placeholder shows in its grey; the introduction is in the hint grey.
TEST(FriendCell, AUserWithoutNicknameShowsTheNicknamePlaceholder)
{
    // A fixed 375-wide screen. One cell serves both cases, so the second case also shows setupCell
    // replaces the placeholder's colour.
    bltest::ScreenHarness harness(QStringLiteral("375x667@2"));
    std::unique_ptr<BLFriendTableViewCell> cell(
        BLBaseTableViewCell::loadCellFromCodeWithReuseIdentifier<BLFriendTableViewCell>(QStringLiteral("id")));
    const struct {
        const char* nickname;
        const char* shown;
        QColor colour;
    } cases[] = {
        {"", "设置个昵称吧", BLColors::rgb(0xC7C7C7)},
        {"老周", "老周", BLColors::rgb(0x2B2727)},
    };
    for (const auto& c : cases) {
        BLFriendRowNode node;
        node.setTitle(QString::fromUtf8(c.nickname));
        node.setSubTitle(QStringLiteral("每晚十点"));
        cell->setupCell(node);
        EXPECT_EQ(cell->titleLabel()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(cell->titleLabel()->textColor(), c.colour) << c.shown;
        EXPECT_EQ(cell->subTitleLabel()->textColor(), BLColors::rgb(0x9B9B98));
    }
}

// Three widths from the narrowest to the widest listed; test names drop the scale suffix.
INSTANTIATE_TEST_SUITE_P(BLFriendTableViewCell, FriendCellSizes,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("375x667@2"),
                                           QStringLiteral("414x736@3")),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

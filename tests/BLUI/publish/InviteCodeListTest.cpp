// The own invite-code list: fetched on every appearance, used codes inert,
// "发送" copying the exact code, the empty state, and answers with nulls or
// wrong types.
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLNavigationBar.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Publish/BLCodeListViewController.h"
#include "BLUI/Publish/BLInviteCodeTableViewCell.h"
#include "BLUI/Publish/BLInviteCodeViewController.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/automation/PasteboardHook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"

#include "PublishTestSupport.h"

namespace {

using publishtest::PageTest;

// Every request gets the codes JSON as a 200 answer.
class InviteCodeList : public PageTest {
protected:
    // An inviteUid of 0 marks an unused code ("发送"); a non-zero one marks a code that has been
    // used ("已使用"), as Q3ZP shows.
    QByteArray codes = R"({"data": [
        {"inviteCode": "A7K2", "ownerUid": 9, "inviteUid": 0},
        {"inviteCode": "Q3ZP", "ownerUid": 9, "inviteUid": 31},
        {"inviteCode": "M8D4", "ownerUid": 9, "inviteUid": 0}]})";
    BLInviteCodeViewController* page = nullptr;

    InviteCodeList()
    {
        // The lambda reads codes through this when it answers, not when it is made, so a test can
        // change codes before any later fetch.
        answer = [this](const bltest::RecordedRequest&) {
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), codes);
        };
    }
    void open()
    {
        // Waits for the fetch the first appearance makes, so the rows are in place when open
        // returns.
        page = show<BLInviteCodeViewController>();
        waitForAnswers();
    }
    // Counts the list requests the server has seen, one for each fetch.
    int fetches() const { return int(requestsTo(QStringLiteral("/user/queryInviteCodes")).size()); }
    BLInviteCodeTableViewCell* cell(int row) const
    {
        // Returns the cell in section 0 at the given row.
        return static_cast<BLInviteCodeTableViewCell*>(page->tableView()->cellForRowAtIndexPath({0, row}));
    }
};

TEST_F(InviteCodeList, UnusedCodesCanBeSentAndUsedOnesAreInert)
{
    open();
    EXPECT_EQ(page->navigationBar()->titleLabel()->text(), QStringLiteral("邀请码"));
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(cell(0)->inviteCodeLabel()->text(), QStringLiteral("A7K2"));
    EXPECT_EQ(cell(0)->stateButton()->currentTitle(), QStringLiteral("发送"));
    EXPECT_TRUE(cell(0)->stateButton()->isEnabled());
    EXPECT_EQ(cell(1)->stateButton()->currentTitle(), QStringLiteral("已使用"));
    EXPECT_FALSE(cell(1)->stateButton()->isEnabled());
    // Rows are 58 points high.
    EXPECT_DOUBLE_EQ(page->tableView()->rectForRowAtIndexPath({0, 1}).height(), 58);
    auto* header = harness->child<platform::Label>(QStringLiteral("headerLabel"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("把邀请码发送给你的朋友，Ta就可以成为播主了"));

    // The pasteboard is primed with "before" so that a tap on a used code can be seen to leave it
    // untouched.
    platform::Pasteboard::generalPasteboard().setString(QStringLiteral("before"));
    harness->tap(cell(1)->stateButton());
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_EQ(platform::Pasteboard::generalPasteboard().string(), QStringLiteral("before"));
    // Sending copies exactly the cell's code: M8D4, not the code of the row above it.
    harness->tap(cell(2)->stateButton());
    EXPECT_EQ(hud.lastToast(), QStringLiteral("邀请码复制成功"));
    EXPECT_EQ(platform::Pasteboard::generalPasteboard().string(), QStringLiteral("M8D4"));
    // The automation channel reads the same pasteboard.
    platform::PasteboardHook::install();
    // Once the hook is installed, the automation call reads the same string that the tap copied.
    const auto read = platform::AutomationHooks::call(QStringLiteral("pasteboard"), {});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value(QStringLiteral("string")).toString(), QStringLiteral("M8D4"));
    harness->grab(QStringLiteral("invite-code-list"));
}

TEST_F(InviteCodeList, RowsAreSeparatedByFullWidthLines)
{
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        page = show<BLInviteCodeViewController>(QString::fromLatin1(screen));
        waitForAnswers();
        platform::TableView* table = page->tableView();
        ASSERT_EQ(table->numberOfRowsInSection(0), 3);
        QWidget* window = &harness->window();
        const QImage shown = window->grab().toImage();
        const double scale = shown.devicePixelRatio();
        // The separator colour is #EDEDED.
        const QColor line(0xED, 0xED, 0xED);
        for (int row = 0; row < 2; ++row) {
            const QRectF rect = table->rectForRowAtIndexPath({0, row});
            // Takes the point one above each row's bottom edge in window points; scaling by the
            // pixel ratio turns it into an image row, so y = 100 on a @3 screen reads pixel row
            // 300.
            const QPointF foot = table->contentView()->mapTo(window, rect.bottomLeft().toPoint() - QPoint(0, 1));
            const int y = int(foot.y() * scale);
            // Sampling the left end, the middle and the right end shows the line runs the full
            // width, with no inset.
            for (double x : {1.0, table->width() / 2.0, table->width() - 1.0})
                EXPECT_EQ(shown.pixelColor(int(x * scale), y), line) << "row " << row << " x " << x;
            // One point further up is no longer the line colour, so the separator is no thicker
            // than one point.
            EXPECT_NE(shown.pixelColor(int(table->width() / 2 * scale), y - int(scale)), line) << "a single line";
        }
    }
}

TEST_F(InviteCodeList, EveryAppearanceFetchesAgain)
{
    open();
    ASSERT_EQ(fetches(), 1);
    // The next fetch will answer with a single used code, so a second fetch can be seen in the
    // table.
    codes = R"({"data": [{"inviteCode": "A7K2", "inviteUid": 40}]})";
    auto* other = new BLViewController;
    // Pushing another page and popping back makes the list page appear again.
    harness->navigationController()->pushViewController(other, false);
    settle();
    harness->navigationController()->popViewController(false);
    waitForAnswers();
    EXPECT_EQ(fetches(), 2);
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(cell(0)->stateButton()->currentTitle(), QStringLiteral("已使用"));
}

TEST_F(InviteCodeList, AnEmptyListShowsTheEmptyStateWithoutHeader)
{
    codes = R"({"data": []})";
    open();
    ASSERT_TRUE(page->tableView()->isShowingEmptyDataSet());
    auto* empty = harness->child<BLTableEmptyView>(QStringLiteral("emptyView"));
    ASSERT_NE(empty, nullptr);
    // When the list is empty, no header label is shown at all.
    EXPECT_EQ(empty->label()->text(), QStringLiteral("暂无邀请码"));
    EXPECT_EQ(empty->imageView()->imageName(), QStringLiteral("icon_public_use_empty_page"));
    EXPECT_EQ(harness->child<platform::Label>(QStringLiteral("headerLabel")), nullptr);
}

TEST_F(InviteCodeList, TheEmptyStatePictureStandsOutOnTheGreyPage)
{
    codes = R"({"data": []})";
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        page = show<BLInviteCodeViewController>(QString::fromLatin1(screen));
        waitForAnswers();
        auto* empty = harness->child<BLTableEmptyView>(QStringLiteral("emptyView"));
        ASSERT_NE(empty, nullptr);
        QWidget* window = &harness->window();
        platform::ImageView* picture = empty->imageView();
        const QImage shown = window->grab(QRect(picture->mapTo(window, QPoint(0, 0)), picture->size())).toImage();
        // The page colour is sampled 2 points inside the empty view's top-left corner and taken as
        // the background behind the picture.
        const QColor page = window->grab(QRect(empty->mapTo(window, QPoint(2, 2)), QSize(1, 1))).toImage().pixelColor(0, 0);
        int distinct = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                distinct += std::abs(qGray(shown.pixel(x, y)) - qGray(page.rgb())) > 24;
        const double share = double(distinct) / (shown.width() * shown.height());
        // More than a fifth of the picture's pixels must stand out.
        EXPECT_GT(share, 0.2) << "of the picture differs from the page behind it";
    }
}

TEST_F(InviteCodeList, NullsAndWrongTypesAreShownOrLeftOutPlainly)
{
    // The null, the number, the bare string and the object with a null code are dropped. The emoji
    // code with the string "12" counts as used, and the null inviteUid counts as unused, leaving 2
    // rows.
    codes = R"({"data": [null, 7, "A7K2", {"inviteCode": null, "inviteUid": 0},
        {"inviteCode": "😀Ｘ", "inviteUid": "12"}, {"inviteCode": "B2C3", "inviteUid": null}]})";
    open();
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(cell(0)->inviteCodeLabel()->text(), QStringLiteral("😀Ｘ"));
    EXPECT_EQ(cell(0)->stateButton()->currentTitle(), QStringLiteral("已使用"));
    EXPECT_EQ(cell(1)->inviteCodeLabel()->text(), QStringLiteral("B2C3"));
    EXPECT_EQ(cell(1)->stateButton()->currentTitle(), QStringLiteral("发送"));
}

TEST_F(InviteCodeList, AFailedFetchShowsItsMessageAndKeepsTheRows)
{
    open();
    answer = [](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(2, QStringLiteral("服务繁忙")); };
    // The refresh runs against an answer with code 2, which counts as a failure.
    page->refreshHeader()->beginRefreshing();
    waitForAnswers();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("服务繁忙"));
    // The failed refresh toasts its message, keeps the three rows from the first fetch and stops
    // the refresh spinner.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(page->refreshHeader()->isRefreshing());
}

} // namespace

TEST_F(InviteCodeList, TheUnshownCodePageIsATitledEmptyPage)
{
    // This page carries only its title and makes no list request.
    auto* empty = show<BLCodeListViewController>();
    ASSERT_NE(empty->navigationBar(), nullptr);
    EXPECT_EQ(empty->navigationBar()->titleLabel()->text(), QStringLiteral("我的邀请码"));
    EXPECT_EQ(fetches(), 0);
}

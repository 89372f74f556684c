// The new host's introduction page, reached only through the invite page's
// startDoneSummaryPage: prefilled, an empty text refused, the text sent
// whole, then the publish page.
#include "BLUI/Publish/BLDoneSummaryViewController.h"
#include "BLUI/Publish/BLEnterInviteCodeViewController.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include "PublishTestSupport.h"

namespace {

using publishtest::PageTest;

// Reaches the introduction page through the invite page's startDoneSummaryPage, not by showing it
// directly, so every test here starts with the invite page underneath it.
class DoneSummary : public PageTest {
protected:
    BLDoneSummaryViewController* page = nullptr;

    // Shows the invite page on the given screen and asks it to push the introduction page. It then
    // lets the layout settle and takes whatever page is on top. The ASSERT records a fatal failure
    // when that top page is of another type.
    void open(const QString& screen = QStringLiteral("375x667@2"))
    {
        auto* invite = show<BLEnterInviteCodeViewController>(screen);
        invite->startDoneSummaryPage(invite);
        settle();
        page = qobject_cast<BLDoneSummaryViewController*>(top());
        ASSERT_NE(page, nullptr);
    }
};

TEST_F(DoneSummary, OpensWithTheStoredIntroductionAndRefusesAnEmptyOne)
{
    open();
    // The page opens with text already filled in and with its text view focused, so the keyboard
    // is up from the start.
    EXPECT_EQ(page->summaryTextView()->text(), QStringLiteral("夜里的电台"));
    EXPECT_TRUE(page->summaryTextView()->isFirstResponder());
    // Typing an empty string clears the prefilled text. The toast, together with a request list
    // that stays empty, shows that empty text is refused before anything is sent.
    harness->type(page->summaryTextView(), QString());
    harness->tap(page->finishButton());
    waitForAnswers();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("请输入简介"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DoneSummary, SendsTheIntroductionWholeThenOpensThePublishPage)
{
    // The 16-character sentence repeated three times gives 48 characters, cut to 40 so the text
    // ends partway through the third copy. Checking that exactly this arrives shows the page
    // neither trims nor shortens it.
    const QString forty = QStringLiteral("资深电台主持人，爱好音乐与读书。").repeated(3).left(40);
    // Echoes the sent introduction back inside the saved user's JSON, so the stored user checked
    // below carries the server's answer. The text holds no quotes or backslashes, so the JSON
    // stays valid after arg.
    answer = [](const bltest::RecordedRequest& request) {
        const QString intro = request.field(QStringLiteral("introduction")).value_or(QString());
        return bltest::CannedReply::envelope(
            200, QStringLiteral("ok"),
            QStringLiteral(R"({"id": 9, "nickname": "晚风", "introduction": "%1", "isAnchor": true})").arg(intro).toUtf8());
    };
    open();
    harness->type(page->summaryTextView(), forty);
    harness->tap(page->finishButton());
    // Read right after the tap, before any answer is processed: the progress stays up while the
    // save request is pending.
    EXPECT_TRUE(hud.progressShown);
    waitForAnswers();
    EXPECT_FALSE(hud.progressShown);
    const auto saves = requestsTo(QStringLiteral("/user/setUserInfo"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].field(QStringLiteral("introduction")), forty);
    EXPECT_EQ(BLUserInfo::user().introduction(), forty);
    EXPECT_TRUE(qobject_cast<BLPublishLiveViewController*>(top()));
}

TEST_F(DoneSummary, AFailedSaveShowsItsMessageAndKeepsTheText)
{
    // A non-200 envelope code counts as a failed save, and its message is what the toast must
    // show.
    answer = [](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(3, QStringLiteral("保存失败")); };
    open();
    harness->type(page->summaryTextView(), QStringLiteral("说书人"));
    harness->tap(page->finishButton());
    waitForAnswers();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("保存失败"));
    // After the failure the page stays on top and the typed text is not cleared.
    EXPECT_EQ(top(), page);
    EXPECT_EQ(page->summaryTextView()->text(), QStringLiteral("说书人"));
}

TEST_F(DoneSummary, OnThe568ScreenTheCloseButtonSitsAtTheTopAndTheButtonCloser)
{
    open(QStringLiteral("320x568@2"));
    auto* close = harness->child<QWidget>(QStringLiteral("closePageButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close, page->closePageButton());
    // On the 320-wide screen the close button is a 44-point square in the top-right corner: x =
    // 320 - 44 = 276, y = 0.
    EXPECT_EQ(platform::frame(close), QRectF(320 - 44, 0, 44, 44));
    const QRectF group = platform::frame(page->backgroundTopView());
    // On this height the finish button hangs 15 points below the card; the invite-page size test
    // expects 24 on the other heights.
    EXPECT_DOUBLE_EQ(platform::frame(page->finishButton()).top() - group.bottom(), 15);
    EXPECT_TRUE(page->keyboardShift().isObserving());
    harness->grab(QStringLiteral("done-summary-320x568"));
}

TEST_F(DoneSummary, OnTheSmallestScreenTheCardLeavesFivePointsAboveTheKeyboard)
{
    open(QStringLiteral("320x480@2"));
    platform::Keyboard::postWillShow(QRectF(0, 480 - 216, 320, 216));
    settle();
    // With a 216-point keyboard on a 480 screen, the button's bottom must land at 480 - 216 - 5 =
    // 259.
    EXPECT_DOUBLE_EQ(platform::frame(page->finishButton()).bottom(), 480 - 216 - 5);
    platform::Keyboard::postWillHide();
    settle();
    // Once the keyboard hides, the card returns to its resting top of 90.
    EXPECT_DOUBLE_EQ(platform::frame(page->backgroundTopView()).top(), 90);
}

} // namespace

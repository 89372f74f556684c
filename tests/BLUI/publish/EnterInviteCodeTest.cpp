// The invite-code entry through its widgets: the four one-character
// fields, the confirm button, the answers of the check, the keyboard on
// the small screens and the layout at the four screen sizes.
#include "BLUI/Publish/BLEnterInviteCodeViewController.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "platform/ui/Keyboard.h"
#include "BLUI/Common/BLNavigationController.h"
#include "platform/ui/NavigationController.h"

#include "PublishTestSupport.h"

namespace {

using publishtest::PageTest;
using namespace std::chrono_literals;

// Drives the invite-code page through its four text fields and its confirm button, as the keyboard
// would.
class EnterInviteCode : public PageTest {
protected:
    BLEnterInviteCodeViewController* page = nullptr;

    void open(const QString& screen = QStringLiteral("375x667@2"))
    {
        // The page is shown on its own, with nothing under it in the navigation stack.
        page = show<BLEnterInviteCodeViewController>(screen);
    }
    // Fields are numbered 1 to 4, left to right.
    platform::TextField* field(int number) const { return page->numberTextField(number); }
    // Joins the four field texts with '|', so "A|||" means only the first field holds text and an
    // empty field leaves an empty segment.
    QString texts() const
    {
        QStringList all;
        for (int i = 1; i <= 4; ++i)
            all << field(i)->text();
        return all.join(QLatin1Char('|'));
    }
    // Returns the number of the field that holds the focus, or 0 when none does; 0 is how the
    // tests tell the keyboard has closed.
    int focused() const
    {
        for (int i = 1; i <= 4; ++i)
            if (field(i)->isFirstResponder())
                return i;
        return 0;
    }
    // Types into the field as the keyboard does, through the hook.
    void key(int number, const QString& text)
    {
        // The focus moves to the field first so the input reaches it through the same hook the
        // keyboard uses. An empty text stands for a press of the delete key.
        field(number)->becomeFirstResponder();
        if (text.isEmpty())
            field(number)->deleteBackward();
        else
            field(number)->insertText(text);
    }
    // Puts one UTF-16 unit into each field, character i going into field i + 1, so "A7K2" fills
    // all four in order.
    void fill(const QString& code)
    {
        for (int i = 0; i < code.size(); ++i)
            key(i + 1, code.mid(i, 1));
    }
};

TEST_F(EnterInviteCode, EachCharacterLandsAloneAndMovesTheFocusOn)
{
    open();
    // The first field takes the focus when the page opens, and the button stays off while any
    // field is empty.
    EXPECT_EQ(focused(), 1) << "the keyboard opens with the page";
    EXPECT_FALSE(page->okButton()->isEnabled());
    key(1, QStringLiteral("A"));
    EXPECT_EQ(texts(), QStringLiteral("A|||"));
    EXPECT_EQ(focused(), 2);
    // A filled field refuses more input even when it is given the focus again.
    key(1, QStringLiteral("B"));
    EXPECT_EQ(texts(), QStringLiteral("A|||")) << "a filled field changes nothing";
    key(2, QStringLiteral("7"));
    key(3, QStringLiteral("k"));
    EXPECT_FALSE(page->okButton()->isEnabled());
    key(4, QStringLiteral("2"));
    EXPECT_EQ(texts(), QStringLiteral("A|7|k|2"));
    // After the fourth field fills, the focus stays put instead of moving on, and only now does
    // the button turn on.
    EXPECT_EQ(focused(), 4) << "the last field keeps the focus";
    EXPECT_TRUE(page->okButton()->isEnabled());
}

TEST_F(EnterInviteCode, PastesAndComposedInputOfTwoUnitsChangeNothing)
{
    open();
    struct Case {
        const char* name;
        QString input;
    } cases[] = {
        {"a paste", QStringLiteral("AB")},
        {"an emoji (two UTF-16 units)", QStringLiteral("😀")},
        {"a composed word", QStringLiteral("邀请")},
    };
    // Each input is two UTF-16 units and is refused whole: nothing lands in any field, and the
    // focus stays on field 1.
    for (const Case& c : cases) {
        key(1, c.input);
        EXPECT_EQ(texts(), QStringLiteral("|||")) << c.name;
        EXPECT_EQ(focused(), 1) << c.name;
    }
    // Composing text is not asked about until it is committed.
    field(1)->setMarkedText(QStringLiteral("yao"));
    EXPECT_EQ(field(1)->text(), QString());
    field(1)->unmarkText();
    // Once the marked text is unmarked, all four fields are still empty.
    EXPECT_EQ(texts(), QStringLiteral("|||"));
    // One full-width character is one unit: it lands.
    key(1, QStringLiteral("Ａ"));
    // The full-width letter is a single UTF-16 unit, so it passes the same one-unit rule the emoji
    // failed.
    EXPECT_EQ(field(1)->text(), QStringLiteral("Ａ"));
}

TEST_F(EnterInviteCode, ADeleteEmptiesTheFieldDisablesTheButtonAndMovesBack)
{
    open();
    fill(QStringLiteral("A7K2"));
    ASSERT_TRUE(page->okButton()->isEnabled());
    // Deleting in field 3 clears only that field and moves the focus back to field 2; filling all
    // four before the delete makes the button's turning off visible.
    key(3, QString());
    EXPECT_EQ(texts(), QStringLiteral("A|7||2")) << "the neighbours are kept";
    EXPECT_EQ(focused(), 2);
    EXPECT_FALSE(page->okButton()->isEnabled());
    key(1, QString());
    // A delete in the first field has no earlier field to move to.
    EXPECT_EQ(focused(), 1) << "the first field keeps the focus";
    // Filling in any order: the button turns on when the last one lands.
    key(3, QStringLiteral("x"));
    EXPECT_FALSE(page->okButton()->isEnabled());
    key(1, QStringLiteral("y"));
    EXPECT_TRUE(page->okButton()->isEnabled());
}

TEST_F(EnterInviteCode, AnAcceptedCodeMarksTheHostAndPushesThePublishPage)
{
    open();
    fill(QStringLiteral("A7K2"));
    harness->tap(page->okButton());
    // The progress is up between the tap and the answer.
    EXPECT_TRUE(hud.progressShown);
    waitForAnswers();
    const auto checks = requestsTo(QStringLiteral("/user/checkInviteCode"));
    ASSERT_EQ(checks.size(), 1);
    // The four field texts are sent joined, in field order, as one code.
    EXPECT_EQ(checks[0].field(QStringLiteral("inviteCode")), QStringLiteral("A7K2"));
    EXPECT_FALSE(hud.progressShown);
    // Only the host flag changes on the stored user; its other fields are kept, as the name check
    // shows.
    EXPECT_TRUE(BLUserInfo::user().isAnchor());
    EXPECT_EQ(BLUserInfo::user().name(), QStringLiteral("晚风")) << "the rest of the stored user is kept";
    auto* stack = harness->navigationController();
    // The publish page is pushed on top of the invite page, not swapped in for it, and no field
    // keeps the focus afterwards.
    ASSERT_EQ(stack->viewControllers().size(), 2);
    EXPECT_TRUE(qobject_cast<BLPublishLiveViewController*>(stack->topViewController()));
    EXPECT_EQ(stack->viewControllers().first(), page) << "the invite page stays under it";
    EXPECT_EQ(focused(), 0) << "the keyboard closed";
}

// The code's check is answered after its user signed out and another
// signed in: the one signed in now is not made a host.
TEST_F(EnterInviteCode, AnAcceptedCodeOfAUserWhoSignedOutMarksNobodyElse)
{
    // The canned reply hands its send function to release instead of answering, so the test
    // decides when the answer arrives.
    std::function<void()> release;
    answer = [&](const bltest::RecordedRequest&) {
        bltest::CannedReply reply = bltest::CannedReply::envelope(200);
        reply.heldBack = [&](std::function<void()> send) { release = std::move(send); };
        return reply;
    };
    open();
    fill(QStringLiteral("A7K2"));
    harness->tap(page->okButton());
    // Waits until the check has been sent and held back before the signed-in user is changed.
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
    // Saves a user whose uid differs by one, standing for another user signed in while the check
    // was pending.
    BLUser other;
    other.setUid(BLUserInfo::uid() + 1);
    other.setName(QStringLiteral("乙"));
    BLUserInfo::saveUser(other);
    // Only now does the held answer arrive, after the switch of user.
    release();
    waitForAnswers();
    EXPECT_EQ(BLUserInfo::user().uid(), other.uid());
    EXPECT_FALSE(BLUserInfo::user().isAnchor());
}

TEST_F(EnterInviteCode, AHostAlreadyGoesOnWithoutBeingMarked)
{
    // Code 1025 is the "already a host" answer: the publish page opens with no toast, and the
    // stored flag is not set.
    answer = [](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(1025, QStringLiteral("已是播主")); };
    open();
    fill(QStringLiteral("A7K2"));
    harness->tap(page->okButton());
    waitForAnswers();
    EXPECT_TRUE(qobject_cast<BLPublishLiveViewController*>(top()));
    EXPECT_FALSE(BLUserInfo::user().isAnchor());
    EXPECT_TRUE(hud.toasts.isEmpty());
}

TEST_F(EnterInviteCode, ARefusalShowsItsMessagePlainlyAndKeepsTheFields)
{
    // The second message holds a %1 and HTML tags. The toast must equal the raw text, so the
    // placeholder is not filled in and the tags are not stripped.
    const QString messages[] = {QStringLiteral("邀请码已被使用"), QStringLiteral("%1 <b>无效</b>")};
    for (const QString& message : messages) {
        answer = [message](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(1024, message); };
        open();
        fill(QStringLiteral("A7K2"));
        harness->tap(page->okButton());
        waitForAnswers();
        // After the refusal the fields, the enabled button and the page on top all stay as they
        // were, and the user is not marked.
        EXPECT_EQ(hud.lastToast(), message);
        EXPECT_FALSE(hud.progressShown);
        EXPECT_EQ(texts(), QStringLiteral("A|7|K|2"));
        EXPECT_TRUE(page->okButton()->isEnabled());
        EXPECT_EQ(top(), page);
        EXPECT_FALSE(BLUserInfo::user().isAnchor());
    }
}

TEST_F(EnterInviteCode, TheProgressHidesWhenTheConnectionDropsAndWhenThePageHasGone)
{
    // The connection closes without any reply. The check must still hide the progress and show
    // exactly one toast.
    answer = [](const bltest::RecordedRequest&) {
        bltest::CannedReply reply;
        reply.closeWithoutReply = true;
        return reply;
    };
    open();
    fill(QStringLiteral("A7K2"));
    harness->tap(page->okButton());
    waitForAnswers();
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(hud.toasts.size(), 1);

    // The page closes while the check runs: the answer still hides the
    // progress and stores the host flag, and pushes nothing.
    answer = [](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(200); };
    // A fresh harness with a plain page underneath, so that popping the invite page leaves
    // something on top.
    harness.reset();
    harness = std::make_unique<bltest::ScreenHarness>();
    auto* under = harness->show<BLViewController>();
    page = harness->show<BLEnterInviteCodeViewController>();
    fill(QStringLiteral("A7K2"));
    harness->tap(page->okButton());
    EXPECT_TRUE(hud.progressShown);
    // A QPointer turns null when the page is deleted, which shows whether the pending check keeps
    // the page alive.
    QPointer<BLEnterInviteCodeViewController> gone(page);
    // The pop runs without animation. The settle and the processed events let the page's deletion
    // happen before the answer arrives.
    harness->navigationController()->popViewController(false);
    settle();
    bltest::processEvents();
    EXPECT_TRUE(gone.isNull()) << "the pending check does not keep the page";
    // The answer comes after the page is gone: the progress is hidden, the flag stored, and the
    // page that was underneath stays on top.
    waitForAnswers();
    EXPECT_FALSE(hud.progressShown);
    EXPECT_TRUE(BLUserInfo::user().isAnchor());
    EXPECT_EQ(top(), under);
}

TEST_F(EnterInviteCode, OnlyTheSmallScreensObserveTheKeyboard)
{
    for (const QString& screen : publishtest::kScreens) {
        open(screen);
        const double height = platform::mainScreenBounds().height();
        // Of the shared screen sizes, only heights 480 and 568 watch the keyboard.
        EXPECT_EQ(page->keyboardShift().isObserving(), height == 480 || height == 568) << screen.toStdString();
    }
}

TEST_F(EnterInviteCode, TheCardRisesLateOnceThenAtOnceAndNeverBackOverTheButton)
{
    // Shown without letting the time run, to see the first adjustment wait.
    harness = std::make_unique<bltest::ScreenHarness>(QStringLiteral("320x480@2"));
    // Built by hand rather than through show, so no settle runs. The events and the layout pass
    // give the resting layout and nothing more.
    page = new BLEnterInviteCodeViewController;
    harness->window().setRootViewController(new BLNavigationController(page));
    bltest::processEvents();
    platform::layoutIfNeeded(&harness->window());
    // The card's resting top is 90.
    ASSERT_DOUBLE_EQ(platform::frame(page->backgroundTopView()).top(), 90);
    const double restBottom = platform::frame(page->okButton()).bottom();
    const double keyboard = platform::Keyboard::height();
    // A precondition: the button's resting bottom plus the keyboard plus a 9-point margin must
    // exceed 480. Otherwise the card would not need to move and the checks below would prove
    // nothing.
    ASSERT_GT(restBottom + keyboard + 9, 480) << "the keyboard would cover the button";

    settle(250ms); // the first field's focus announced the keyboard
    // 250 ms after the keyboard is announced, the card still sits at its resting top, so the first
    // move is delayed.
    EXPECT_DOUBLE_EQ(platform::frame(page->backgroundTopView()).top(), 90);
    settle(1s);
    // Once the delay has run, the button's bottom sits 9 points above the keyboard's top.
    EXPECT_DOUBLE_EQ(platform::frame(page->okButton()).bottom(), 480 - keyboard - 9);

    // Later ones move at once, measured from the rest position; a height
    // of 0 counts as 216.
    platform::Keyboard::postWillShow(QRectF(0, 480, 320, 0));
    settle(200ms);
    // A zero-height keyboard frame is treated as 216 high: 480 - 216 - 9 = 255.
    EXPECT_DOUBLE_EQ(platform::frame(page->okButton()).bottom(), 480 - 216 - 9);
    platform::Keyboard::postWillShow(QRectF(0, 480 - 216, 320, 216));
    settle(200ms);
    // A second show of the same height leaves the button at 255 again. The offset is measured from
    // the resting layout and does not add up across shows.
    EXPECT_DOUBLE_EQ(platform::frame(page->okButton()).bottom(), 480 - 216 - 9);

    platform::Keyboard::postWillHide();
    settle();
    EXPECT_DOUBLE_EQ(platform::frame(page->backgroundTopView()).top(), 90);
    // Hiding the keyboard puts both the card and the button back where they were before any
    // keyboard showed.
    EXPECT_DOUBLE_EQ(platform::frame(page->okButton()).bottom(), restBottom);
}

// Runs the layout test once for each screen in publishtest::kScreens.
class EnterInviteCodeSizes : public EnterInviteCode, public ::testing::WithParamInterface<QString> {};

TEST_P(EnterInviteCodeSizes, FieldsScaleWithTheWidthAndTheButtonHangsBelowTheCard)
{
    open(GetParam());
    const QRectF screen = platform::mainScreenBounds();
    // Sizes are relative to a 375-wide screen. On 320 the scale is about 0.853, so a field is
    // about 44.4 by 58.0 points; on 414 it is 1.104, about 57.4 by 75.1.
    const double scale = screen.width() / 375;
    const QRectF group = platform::frame(page->backgroundTopView());
    // The card keeps 24 points on each side, whatever the width.
    EXPECT_DOUBLE_EQ(group.left(), 24);
    EXPECT_DOUBLE_EQ(group.width(), screen.width() - 48);
    const QRectF second = platform::frame(field(2));
    const QRectF third = platform::frame(field(3));
    EXPECT_NEAR(second.width(), 52 * scale, 0.01);
    EXPECT_NEAR(second.height(), 68 * scale, 0.01);
    // The gaps do not scale. The middle two fields sit 10 points from the card's centre line, and
    // each outer field sits 20 points from its neighbour.
    EXPECT_NEAR(group.width() / 2 - second.right(), 10, 0.01);
    EXPECT_NEAR(third.left() - group.width() / 2, 10, 0.01);
    EXPECT_NEAR(second.left() - platform::frame(field(1)).right(), 20, 0.01);
    EXPECT_NEAR(platform::frame(field(4)).left() - third.right(), 20, 0.01);
    // The card's height is 120 plus the scaled field height plus 24, within a point: 212 on the
    // 375 screen.
    EXPECT_NEAR(group.height(), 120 + 68 * scale + 24, 1) << "the group fits the fields";
    const QRectF ok = platform::frame(page->okButton());
    // The button hangs 15 points below the card on the 568-high screen and 24 points below on the
    // others.
    EXPECT_DOUBLE_EQ(ok.top() - group.bottom(), screen.height() == 568 ? 15 : 24);
    EXPECT_DOUBLE_EQ(ok.height(), 44);
    EXPECT_LE(ok.bottom(), screen.height());
    harness->grab(QStringLiteral("invite-code-") + GetParam().section(QLatin1Char('@'), 0, 0));
}

// Each test is named after the part of the screen string before '@', for example "375x667".
INSTANTIATE_TEST_SUITE_P(Screens, EnterInviteCodeSizes, ::testing::ValuesIn(publishtest::kScreens),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

} // namespace

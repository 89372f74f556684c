// Another user's page and the user page under it: the profile header, the
// lives with their placeholder and footer, the bar's fading, following
// that waits for the server, the report, and opening a live.
#include "BLBusiness/Models/BLModelMapper.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "BLUI/Profile/BLStandInViewController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "ProfileTestSupport.h"
#include "support/RoundPicture.h"

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

// The host's uid. The profile, the shown page and the follow request's toUid of "42" all use it.
constexpr qint64 kHost = 42;

// Finds the count label inside a button by the button's objectName plus "TitleLabel". It returns
// an empty string when there is no such label, so a missing label fails a comparison instead of
// crashing.
QString countText(platform::Button* button)
{
    auto* label = button->findChild<platform::AttributedLabel*>(button->objectName() + QStringLiteral("TitleLabel"));
    return label ? label->text() : QString();
}

class GuestPage : public ProfileScreenTest {
protected:
    // Defaults for every guest test: the host's profile, three lives and a not-followed state. The
    // tests read back 9 as the fan count. Tests that need other answers replace them before the
    // page is shown.
    void SetUp() override
    {
        ProfileScreenTest::SetUp();
        answerProfile(userJson(kHost, QStringLiteral("主播"), 9, 3));
        answer(QStringLiteral("/room/liveList"), pageBody(rooms(3)));
        answer(QStringLiteral("/userrelation/isfollow"), R"({"isFollow": false})");
    }
    void answerProfile(const QJsonObject& user)
    {
        // Replaces the profile answer with the given user, as compact JSON.
        answer(QStringLiteral("/user/queryUserInfo"), QJsonDocument(user).toJson(QJsonDocument::Compact));
    }
    // The page once its profile and lives came and, unless the test holds
    // it back, the follow state.
    BLGuestViewController* showPage(bltest::ScreenHarness& harness, bool statusAnswered = true)
    {
        // A room screen shown under the page asks for its own follow state.
        const auto before = requestCount(QStringLiteral("/userrelation/isfollow"));
        // Waits for the profile, for a follow-state request newer than any sent before, and for
        // the table to have a section. With statusAnswered, it also waits until the control is
        // either enabled (the state came) or hidden (the state failed). Tests that hold the state
        // back pass false so the wait does not block on it.
        auto* page = harness.show<BLGuestViewController>(kHost);
        EXPECT_TRUE(waitFor(harness, [&] {
            return page->user().has_value() && requestCount(QStringLiteral("/userrelation/isfollow")) > before
                && page->tableView()->numberOfSections() > 0
                && (!statusAnswered || page->followControl()->isEnabled() || page->followControl()->isHidden());
        }));
        return page;
    }
};

} // namespace

TEST_F(GuestPage, TheHeaderShowsTheProfileCountsAndLivesTitle)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    EXPECT_EQ(page->nameLabel()->text(), QStringLiteral("主播"));
    EXPECT_EQ(page->summaryLabel()->text(), QStringLiteral("简介"));
    EXPECT_EQ(page->sexImageView()->imageName(), QStringLiteral("icon_me_men_n"));
    EXPECT_EQ(page->liveLabel()->text(), QStringLiteral("Ta的直播 3"));
    // In the 7-character live title, index 0 is in the title colour and index 6, the count digit,
    // is in the secondary colour.
    EXPECT_EQ(page->liveLabel()->attributedText().colorAt(0), BLColors::kText);
    EXPECT_EQ(page->liveLabel()->attributedText().colorAt(6), BLColors::kTextSecondary);
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("9\n粉丝"));
    EXPECT_EQ(page->glodButton(), nullptr) << "no gold count on another user's page";
    // On another user's page the three count buttons take no taps.
    for (auto* button : {page->followButton(), page->fanButton(), page->diamondButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(page->navigationBar()->titleLabel()->text(), QStringLiteral("用户信息"));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(page->footer()->isHidden()) << "3 rooms: no more pages";
    harness.grab(QStringLiteral("profile-guest-320"));
}

TEST_F(GuestPage, TheAvatarIsAWholeSmoothCircle)
{
    // On each of the three screen scales, a red 300×300 picture set on the avatar must measure as
    // a disc spanning 0 to 80 on both axes of the avatar's area. More than 80 rim pixels must be
    // blended, which is what makes the edge smooth.
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        bltest::ScreenHarness harness(QString::fromLatin1(screen));
        auto* page = showPage(harness);
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        platform::ImageView* avatar = page->avatarImageView();
        avatar->setImage(platform::Image(picture));
        harness.settle();
        QWidget* window = &harness.window();
        const QRectF area(avatar->mapTo(window, QPoint(0, 0)), QSizeF(avatar->size()));
        const bltest::RoundPicture round = bltest::measureRedRound(window, area);
        EXPECT_NEAR(round.left, 0, 0.5);
        EXPECT_NEAR(round.right, 80, 0.5);
        EXPECT_NEAR(round.top, 0, 0.5);
        EXPECT_NEAR(round.bottom, 80, 0.5);
        EXPECT_GT(round.blendedRimPixels, 80) << "a smooth edge";
    }
}

// A name as long as the page allows: the sex icon beside it keeps its
// right edge 24 points inside the profile block, on every screen.
TEST_F(GuestPage, TheSexIconStaysInsideTheBlockBesideALongName)
{
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        // The profile is replaced on each round. Its nickname is 40 copies of one character, too
        // long for the row.
        answerProfile(QJsonObject{{"id", kHost}, {"gender", 1}, {"nickname", QString(40, QChar(0x58F0))}});
        bltest::ScreenHarness harness(screen);
        auto* page = showPage(harness);
        harness.settle();
        platform::layoutIfNeeded(page->view());
        QWidget* block = page->sexImageView()->parentWidget();
        const QRectF icon = platform::frame(page->sexImageView());
        ASSERT_FALSE(page->sexImageView()->isHidden());
        // The icon's right edge stays at most 24 points inside the block's width, with half a
        // point allowed for rounding.
        EXPECT_LE(icon.right(), platform::frame(block).width() - 24 + 0.5);
        EXPECT_NEAR(icon.left() - platform::frame(page->nameLabel()).right(), 3, 0.5) << "beside the name";
        EXPECT_TRUE(page->nameLabel()->isTruncated()) << "the name gives way";
    }
}

// One bad-profile case: the raw profile JSON, the expected sex icon (empty means hidden), and the
// expected summary text.
struct ProfileCase {
    const char* json;
    const char* sexIcon; // empty: hidden
    const char* summary;
};

class GuestProfileValues : public GuestPage, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(GuestProfileValues, BadOrMissingValuesShowSafely)
{
    answer(QStringLiteral("/user/queryUserInfo"), GetParam().json);
    bltest::ScreenHarness harness("375x667@2");
    auto* page = showPage(harness);
    const QString icon = QString::fromLatin1(GetParam().sexIcon);
    EXPECT_EQ(page->sexImageView()->isHidden(), icon.isEmpty());
    if (!icon.isEmpty()) {
        EXPECT_EQ(page->sexImageView()->imageName(), icon);
    }
    EXPECT_EQ(page->summaryLabel()->text(), QString::fromUtf8(GetParam().summary));
}

// The cases map gender 2 and the unknown 7 to the women icon, 0 to a hidden icon, and the string
// "1" to the men icon. An empty or null introduction shows the placeholder. Markup-like text shows
// as written. Malformed statistics or a nickname given as an array must not stop the page from
// showing.
INSTANTIATE_TEST_SUITE_P(
    Values, GuestProfileValues,
    ::testing::Values(ProfileCase{R"({"id": 42, "gender": 2, "introduction": ""})", "icon_me_women_n",
                                  "这个家伙很懒，什么都没留下~"},
                      ProfileCase{R"({"id": 42, "gender": 7, "introduction": null})", "icon_me_women_n",
                                  "这个家伙很懒，什么都没留下~"},
                      ProfileCase{R"({"id": 42, "gender": 0, "introduction": "<b>%1</b>",
                                     "statisticInfo": {"followerNumber": "x", "roomNumber": -4}})",
                                  "", "<b>%1</b>"},
                      ProfileCase{R"({"id": 42, "gender": "1", "nickname": ["x"], "statisticInfo": null})", "icon_me_men_n",
                                  "这个家伙很懒，什么都没留下~"}));

// The page shows what the profile's reader kept of an oversized text: its
// first part, at once.
TEST_F(GuestPage, AHugeIntroductionShowsWithoutFreezing)
{
    QJsonObject user = userJson(kHost, QStringLiteral("主播"));
    // The introduction is 1 << 20, that is 1,048,576, characters. The label must show only the
    // first BLModelMapper::kMaxTextLength of them.
    user.insert(QStringLiteral("introduction"), QString(1 << 20, QChar(0x58F0)));
    answerProfile(user);
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    EXPECT_EQ(page->summaryLabel()->text(), QString(BLModelMapper::kMaxTextLength, QChar(0x58F0)));
}

TEST(UserPage, TheBarFadesInOverTheFirst64Points)
{
    // The expected alpha is the offset divided by 64, clamped to the range 0 to 1. For example, 32
    // gives 0.5, 63 gives 63/64, and both -20 and 500 are clamped, to 0 and 1.
    const std::pair<double, double> cases[] = {{-20, 0}, {0, 0}, {32, 0.5}, {63, 63.0 / 64}, {64, 1}, {500, 1}};
    for (const auto& [offset, alpha] : cases)
        EXPECT_DOUBLE_EQ(BLUserViewController::navigationAlphaForOffset(offset), alpha) << offset;
}

TEST_F(GuestPage, NoLivesShowThePlaceholderAndHideTheFooter)
{
    answer(QStringLiteral("/room/liveList"), pageBody({}));
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    // With no lives, the table footer is the placeholder view named "emptyView", and its
    // "emptyLabel" holds the no-lives text.
    auto* footerView = page->tableView()->tableFooterView();
    ASSERT_NE(footerView, nullptr);
    EXPECT_EQ(footerView->objectName(), QStringLiteral("emptyView"));
    EXPECT_EQ(footerView->findChild<platform::Label*>(QStringLiteral("emptyLabel"))->text(),
              QStringLiteral("Ta还没有发布过直播"));
    EXPECT_TRUE(page->footer()->isHidden());
}

TEST_F(GuestPage, AFullPageShowsTheFooterUntilAShortPage)
{
    answer(QStringLiteral("/room/liveList"), pageBody(rooms(20)));
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    // A page of exactly 20 rooms may have more after it, so the footer shows and there is no
    // placeholder.
    EXPECT_FALSE(page->footer()->isHidden()) << "exactly 20: more may come";
    EXPECT_EQ(page->tableView()->tableFooterView(), nullptr);

    // The next page has 5 rooms, which makes 25 rows in all. A page shorter than 20 ends the list:
    // the footer hides and stops refreshing.
    answer(QStringLiteral("/room/liveList"), pageBody(rooms(5, 200)));
    page->footer()->beginRefreshing();
    EXPECT_TRUE(waitFor(harness, [&] { return page->tableView()->numberOfRowsInSection(0) == 25; }));
    EXPECT_TRUE(page->footer()->isHidden());
    EXPECT_FALSE(page->footer()->isRefreshing());
}

TEST_F(GuestPage, FollowWaitsForTheServer)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    BLFollowButton* control = page->followControl();
    EXPECT_FALSE(control->isHidden());
    EXPECT_EQ(control->currentTitle(), QStringLiteral("＋关注"));

    // The refusal's text contains "%@". The toast must show it as written after the prefix, with
    // nothing substituted into it.
    fail(QStringLiteral("/userrelation/follow"), QStringLiteral("%@ 拒绝"));
    harness.tap(control);
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("关注失败 - %@ 拒绝")) << "one substitution";
    EXPECT_EQ(control->currentTitle(), QStringLiteral("＋关注"));
    // A refused follow leaves the fan count at 9. A successful one makes it 10, and the unfollow
    // below brings it back to 9.
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("9\n粉丝"));
    letToastsGo(harness);

    answer(QStringLiteral("/userrelation/follow"), "{}");
    harness.tap(control);
    EXPECT_EQ(control->currentTitle(), QStringLiteral("＋关注")) << "nothing changes before the answer";
    EXPECT_TRUE(waitFor(harness, [&] { return page->isFollowed(); }));
    EXPECT_EQ(control->currentTitle(), QStringLiteral("已关注"));
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("10\n粉丝"));
    const auto follow = requestsTo(QStringLiteral("/userrelation/follow")).last();
    EXPECT_TRUE(follow.fields().contains({QStringLiteral("toUid"), QStringLiteral("42")}));

    answer(QStringLiteral("/userrelation/unfollow"), "{}");
    harness.tap(control);
    EXPECT_TRUE(waitFor(harness, [&] { return !page->isFollowed(); }));
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("9\n粉丝"));
}

// The control's two actions, called by name: each sends its own request
// and the page follows the server's answer.
TEST_F(GuestPage, FollowAndUnfollowWithTheControlSendTheirRequests)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    answer(QStringLiteral("/userrelation/follow"), "{}");
    answer(QStringLiteral("/userrelation/unfollow"), "{}");
    struct Step {
        void (BLGuestViewController::*action)(platform::Control*);
        const char* path;
        bool followed;
        const char* fans;
        const char* title;
    };
    // Each step calls one of the control's actions by member pointer with the page's own control.
    // The follow step comes first, so the unfollow starts from a followed state.
    const Step steps[] = {
        {&BLGuestViewController::followUserWithControl, "/userrelation/follow", true, "10\n粉丝", "已关注"},
        {&BLGuestViewController::unFollowUserWithControl, "/userrelation/unfollow", false, "9\n粉丝", "＋关注"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        // The request count is taken before the call, so the wait below sees exactly this step's
        // request.
        const auto before = requestCount(QString::fromLatin1(step.path));
        (page->*step.action)(page->followControl());
        EXPECT_TRUE(waitFor(harness, [&] { return requestCount(QString::fromLatin1(step.path)) > before; }));
        EXPECT_TRUE(waitFor(harness, [&] { return countText(page->fanButton()) == QString::fromUtf8(step.fans); }));
        EXPECT_EQ(page->isFollowed(), step.followed);
        EXPECT_EQ(page->followControl()->currentTitle(), QString::fromUtf8(step.title));
    }
}

TEST_F(GuestPage, AStatusAskedBeforeAFollowDoesNotUndoIt)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    // The service answered the question before it took the follow, and the
    // answer comes after the follow's.
    bool staleAnswerSent = false;
    // The stale state says not followed and comes 200 ms late. afterWrite marks the moment it has
    // been sent.
    Reply stale = Reply::envelope(200, QStringLiteral("ok"), R"({"isFollow": false})");
    stale.delayMs = 200;
    stale.afterWrite = [&] { staleAnswerSent = true; };
    replies.insert(QStringLiteral("/userrelation/isfollow"), stale);
    // The state question goes out before the follow, and its delayed answer arrives after the
    // follow's answer.
    page->checkFollowStatus();
    answer(QStringLiteral("/userrelation/follow"), "{}");
    harness.tap(page->followControl());
    EXPECT_TRUE(waitFor(harness, [&] { return page->isFollowed(); }));
    EXPECT_TRUE(waitFor(harness, [&] { return staleAnswerSent; }));
    // Once the stale answer is out, the 100 ms give the page time to handle it before the check.
    QTest::qWait(100);
    EXPECT_TRUE(page->isFollowed());
    EXPECT_EQ(page->followControl()->currentTitle(), QStringLiteral("已关注"));
}

// Two quick taps while the follow's answer is held back: one request, one
// fan, the control back to taps only once the answer came.
TEST_F(GuestPage, TwoQuickTapsOnAHeldFollowFollowOnceAndCountOneFan)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    std::function<void()> release;
    Reply held = Reply::envelope(200);
    // The follow's answer is held by the test until release is called.
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    replies.insert(QStringLiteral("/userrelation/follow"), held);

    harness.tap(page->followControl());
    ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
    EXPECT_FALSE(page->followControl()->isEnabled()) << "no tap while the follow is on its way";
    // This second tap comes while the control is disabled. The checks below show it sent nothing:
    // one follow, no unfollow, one fan added.
    harness.tap(page->followControl());
    harness.settle(std::chrono::milliseconds(300));
    release();
    EXPECT_TRUE(waitFor(harness, [&] { return page->isFollowed(); }));
    harness.settle(std::chrono::milliseconds(300));
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/follow")), 1);
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/unfollow")), 0);
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("10\n粉丝"));
    EXPECT_EQ(page->followControl()->currentTitle(), QStringLiteral("已关注"));
    EXPECT_TRUE(page->followControl()->isEnabled());
}

// While the follow state is not known the control shows "＋关注" but takes
// no tap: a user followed already is neither followed again nor counted.
TEST_F(GuestPage, TheControlTakesNoTapBeforeTheStatusAnswers)
{
    std::function<void()> release;
    // The held state answer says followed. Until it comes, the control shows the not-followed
    // title.
    Reply held = Reply::envelope(200, QStringLiteral("ok"), R"({"isFollow": true})");
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    replies.insert(QStringLiteral("/userrelation/isfollow"), held);
    answer(QStringLiteral("/userrelation/follow"), "{}");
    bltest::ScreenHarness harness("320x480@2");
    // showPage is told not to wait for the state, because the state is being held back.
    auto* page = showPage(harness, false);
    ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
    EXPECT_EQ(page->followControl()->currentTitle(), QStringLiteral("＋关注"));
    EXPECT_FALSE(page->followControl()->isEnabled());
    harness.tap(page->followControl());
    harness.settle(std::chrono::milliseconds(300));
    release();
    EXPECT_TRUE(waitFor(harness, [&] { return page->isFollowed(); }));
    EXPECT_TRUE(page->followControl()->isEnabled());
    EXPECT_EQ(page->followControl()->currentTitle(), QStringLiteral("已关注"));
    // The tap before the state arrived sent no follow, so the fan count stays 9 even though the
    // page ends up followed.
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/follow")), 0);
    EXPECT_EQ(countText(page->fanButton()), QStringLiteral("9\n粉丝"));
}

// The control waits for the follow state, then for a follow, however the
// follow ends: meanwhile it takes no tap and looks it (the platform's
// disabled look), and with each answer it takes taps and looks as usual.
TEST_F(GuestPage, AWaitingControlLooksDisabledUntilEachAnswer)
{
    // Runs once with a follow that succeeds and once with one that fails. The held state and the
    // held follow must both give the same disabled look until they are answered.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "the follow succeeds" : "the follow fails");
        std::function<void()> release;
        Reply heldStatus = Reply::envelope(200, QStringLiteral("ok"), R"({"isFollow": false})");
        heldStatus.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        replies.insert(QStringLiteral("/userrelation/isfollow"), heldStatus);
        bltest::ScreenHarness harness("320x480@2");
        auto* page = showPage(harness, false);
        BLFollowButton* control = page->followControl();
        ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
        EXPECT_FALSE(control->isEnabled());
        EXPECT_TRUE(control->showsDisabledLook());
        const QImage waiting = control->grab().toImage();
        release();
        ASSERT_TRUE(waitFor(harness, [&] { return control->isEnabled(); }));
        EXPECT_FALSE(control->showsDisabledLook());
        const QImage usual = control->grab().toImage();
        EXPECT_NE(waiting, usual);

        // release is reset so that the wait below sees the follow's held answer, not the state's.
        release = nullptr;
        // Status 1 stands for a refusal here.
        Reply heldFollow = succeeds ? Reply::envelope(200) : Reply::envelope(1, QStringLiteral("拒绝"));
        heldFollow.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
        replies.insert(QStringLiteral("/userrelation/follow"), heldFollow);
        harness.tap(control);
        ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
        EXPECT_FALSE(control->isEnabled());
        EXPECT_TRUE(control->showsDisabledLook());
        EXPECT_EQ(control->grab().toImage(), waiting) << "the same waiting look";
        release();
        ASSERT_TRUE(waitFor(harness, [&] { return control->isEnabled(); }));
        EXPECT_EQ(page->isFollowed(), succeeds);
        EXPECT_FALSE(control->showsDisabledLook());
        // After a failure the control must look exactly as it did before the tap. After a success
        // its title changes, so the picture is not compared.
        if (!succeeds)
            EXPECT_EQ(control->grab().toImage(), usual);
        letToastsGo(harness);
    }
}

TEST_F(GuestPage, AFailedStatusHidesTheControl)
{
    // When the follow state cannot be fetched, the control is hidden instead of guessing a state.
    fail(QStringLiteral("/userrelation/isfollow"), QStringLiteral("no"));
    bltest::ScreenHarness harness("320x480@2");
    auto* page = showPage(harness);
    EXPECT_TRUE(page->followControl()->isHidden());
}

TEST_F(GuestPage, TheReportThanksOnlyWhenRecorded)
{
    bltest::ScreenHarness harness("320x480@2");
    showPage(harness);
    // Opens the report alert, checks its question, and taps button 1 to confirm. Button 0 is the
    // cancel tapped at the end.
    const auto report = [&] {
        harness.tap(QStringLiteral("reportButton"));
        harness.settle();
        auto* alert = shownAlert(harness);
        EXPECT_NE(alert, nullptr);
        if (!alert)
            return;
        EXPECT_EQ(alert->message(), QStringLiteral("确认举报该用户？"));
        harness.tap(alert->buttonAtIndex(1));
    };

    fail(QStringLiteral("/user/report"), QStringLiteral("不能举报自己"));
    report();
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    // A failed report shows only the server's message, with no prefix.
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("不能举报自己")});
    letToastsGo(harness);

    answer(QStringLiteral("/user/report"), "{}");
    report();
    EXPECT_TRUE(waitFor(harness, [&] { return hud.toasts.size() == 2; }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("感谢你的举报，我们会尽快处理。"));
    EXPECT_EQ(requestCount(QStringLiteral("/user/report")), 2);
    letToastsGo(harness);

    harness.tap(QStringLiteral("reportButton"));
    harness.settle();
    harness.tap(shownAlert(harness)->buttonAtIndex(0));
    harness.settle();
    EXPECT_EQ(requestCount(QStringLiteral("/user/report")), 2) << "取消 reports nothing";
}

TEST_F(GuestPage, EventsOnAppearanceAndWhenThePageGoes)
{
    bltest::ScreenHarness harness("320x480@2");
    harness.show<BLStandInViewController>(QStringLiteral("root"), QStringLiteral("root"));
    auto* page = harness.show<BLGuestViewController>(kHost);
    waitFor(harness, [&] { return page->user().has_value(); });
    QStringList seen = events();
    EXPECT_LT(seen.indexOf(QStringLiteral("load_myresume")), seen.indexOf(QStringLiteral("load_hisresume")));
    EXPECT_FALSE(seen.contains(QStringLiteral("click_hisresume_back")));
    QPointer<BLGuestViewController> weak(page);
    harness.navigationController()->popViewController(false);
    harness.settle();
    // Pending events run so the popped page is destroyed before the QPointer check. The back event
    // is logged only when the page goes.
    bltest::processEvents();
    EXPECT_TRUE(weak.isNull());
    EXPECT_TRUE(events().contains(QStringLiteral("click_hisresume_back")));
}

TEST_F(GuestPage, ATappedLiveOpensThroughTheOpenerAndComesBack)
{
    QList<qint64> opened;
    std::function<void()> close;
    // The opener is replaced for this test. It records each opened room's ID, checks that the host
    // is the page's user, and keeps the close callback.
    BLUserViewController::setLiveRoomOpener([&](const BLRoom& room, const std::optional<BLUser>& host, bool,
                                                std::function<void()> closeBlock, auto) {
        opened << room.roomID();
        EXPECT_TRUE(host && host->uid() == kHost);
        close = closeBlock;
    });
    bltest::ScreenHarness harness("320x480@2");
    BLRoom same;
    same.setRoomID(101);
    // Room 101 is shown under the page. The default rooms put 100 in row 0 and 101 in row 1.
    auto* sameRoom = harness.show<BLLiveViewController>(same, std::nullopt);
    auto* page = showPage(harness);
    auto* navigation = harness.navigationController();

    // Tapping row 1, room 101, pops back to the room screen already on the stack and never calls
    // the opener.
    harness.tap(visibleCell(page->tableView(), 1));
    harness.settle();
    EXPECT_TRUE(opened.isEmpty()) << "the same room pops back without a look-up";
    EXPECT_EQ(navigation->topViewController(), sameRoom);

    auto* again = harness.show<BLGuestViewController>(kHost);
    // The room goes with its host, whom the page knows once its profile
    // answer came; the lives may come first.
    waitFor(harness, [&] { return again->tableView()->numberOfSections() > 0 && again->user().has_value(); });
    // Row 0 is room 100. Opening it calls the opener and takes the room-101 screen off the stack.
    harness.tap(visibleCell(again->tableView(), 0));
    harness.settle();
    EXPECT_EQ(opened, QList<qint64>{100});
    EXPECT_FALSE(navigation->viewControllers().contains(sameRoom)) << "another room's screen leaves the stack";
    EXPECT_TRUE(events().contains(QStringLiteral("click_hisresume_roomcard")));

    harness.show<BLStandInViewController>(QStringLiteral("room"), QStringLiteral("room"));
    ASSERT_TRUE(close);
    close();
    harness.settle();
    EXPECT_EQ(navigation->topViewController(), again);
    // Resets the opener, whose lambda refers to this test's local variables.
    BLUserViewController::setLiveRoomOpener({});
}

} // namespace profiletest

// The playback screen over the fake movie player and a scripted service,
// with the clock in the test's hand.
#include "PlayBackFixture.h"

#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "BLUI/Live/BLLiveShare.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/AudioSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include "support/RoutedHttpServer.h"
#include <QTest>

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace playbacktest {

namespace {

QString field(const bltest::RecordedRequest& request, const char* name)
{
    return request.field(QString::fromLatin1(name)).value_or(QStringLiteral("<none>"));
}

} // namespace

// Checks the state right after open(): the look-up's progress text was shown and then hidden, the
// room's counts fill the pill and the labels, and the player was made from the room's video URL,
// set to autoplay without repeat and prepared once.
TEST_F(PlayBackTest, TheLookUpShowsItsProgressThenFillsThePillAndCountsAndPlaysByItself)
{
    auto* screen = open();
    EXPECT_TRUE(hud.progressTexts.contains(QStringLiteral("房间信息加载中...")));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(screen->room().videoUrl(), "http://127.0.0.1:9/files/r.m4a");
    auto* state = child<BLLiveStateView>("stateView");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->titleLabel()->text(), "回放");
    EXPECT_EQ(state->subTitleLabel()->text(), "1234人");
    EXPECT_EQ(text("likeLabel"), "5");
    EXPECT_EQ(text("diamondLabel"), "12");
    EXPECT_TRUE(child<platform::Button>("playButton")->isEnabled());
    ASSERT_TRUE(player());
    EXPECT_EQ(player()->contentURL(), QUrl("http://127.0.0.1:9/files/r.m4a"));
    EXPECT_TRUE(player()->shouldAutoplay());
    EXPECT_EQ(player()->repeatMode(), MoviePlayer::RepeatMode::None);
    EXPECT_EQ(player()->prepareCount(), 1);
    EXPECT_TRUE(visible("toastView")) << "loading until the player can play through";
    EXPECT_EQ(platform::AudioSession::sharedInstance().category(), platform::AudioSession::Category::Playback);
    // The open sends one viewer-count request and records a single load_playback click event.
    EXPECT_EQ(count("/room/countwatcher"), 1);
    EXPECT_EQ(playbackEvents(), QStringList{"load_playback"});
}

TEST_F(PlayBackTest, AFailedLookUpShowsItsMessageAndLeavesNoPlayerAndUploadsNoLikes)
{
    // An error envelope whose message is expected as the only toast.
    answers["/room/queryById"] = bltest::CannedReply::envelope(1, "房间不存在");
    auto* screen = open();
    EXPECT_EQ(hud.toasts, QStringList{"房间不存在"});
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(player(), nullptr);
    EXPECT_FALSE(child<platform::Button>("playButton")->isEnabled());
    // Without a room answer the like count starts at 0, so one tap on the view shows 1.
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, QPoint(150, 300));
    EXPECT_EQ(text("likeLabel"), "1");
    screen->endDragWithCurrent(3); // a drag end without a player is ignored
    settle(2s);                     // the toast goes
    h->tap("closeButton");
    settle();
    EXPECT_EQ(h->navigationController()->viewControllers().size(), 1);
    EXPECT_EQ(count("/room/countlikes"), 0) << "a total counted from 0 is not the room's";
}

TEST_F(PlayBackTest, TheProgressIsHiddenWhenTheAnswerComesAfterTheScreenWent)
{
    // Pops the screen from inside the handler, before the look-up's reply is sent, so the reply
    // arrives for a screen already gone.
    onRequest = [this](const QString& path) {
        if (path == "/room/queryById" && m_screen)
            h->navigationController()->popViewController(false);
    };
    open();
    settle(1s);
    EXPECT_TRUE(m_screen.isNull());
    EXPECT_FALSE(hud.progressShown);
    EXPECT_TRUE(hud.toasts.isEmpty());
}

TEST_F(PlayBackTest, TapsBeforeTheAnswerAreReplacedByTheRoomsCountAndLaterTapsAddToIt)
{
    // Made and loaded by the test, so taps can land before the look-up is asked for.
    auto* made = new BLLivePlayBackViewController(room(), host());
    made->view();
    QTest::mouseClick(made->view(), Qt::LeftButton, {}, QPoint(150, 300));
    QTest::mouseClick(made->view(), Qt::LeftButton, {}, QPoint(150, 300));
    // Two early taps count from 0 to 2; the look-up then replaces 2 with the room's 5, and the two
    // later taps, on the view and on the like area, give 6 and 7, the total uploaded at close.
    EXPECT_EQ(made->view()->findChild<platform::Label*>("likeLabel")->text(), "2");
    auto* screen = open(made);
    EXPECT_EQ(text("likeLabel"), "5");
    // Hearts are counted relative to the number present after open.
    const qsizetype hearts = child<BLClikLikeView>("clikLikeView")->heartArray().size();
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, QPoint(150, 300));
    EXPECT_EQ(text("likeLabel"), "6");
    EXPECT_EQ(child<BLClikLikeView>("clikLikeView")->heartArray().size(), hearts + 1) << "a heart rises";
    h->tap("clikLikeView");
    EXPECT_EQ(text("likeLabel"), "7") << "a tap on the like area counts too";
    EXPECT_EQ(child<BLClikLikeView>("clikLikeView")->heartArray().size(), hearts + 2) << "with one heart";
    h->tap("closeButton");
    settle();
    const auto likes = last("/room/countlikes");
    ASSERT_TRUE(likes);
    EXPECT_EQ(field(*likes, "likes"), "7");
    EXPECT_EQ(h->navigationController()->viewControllers().size(), 1) << "popped to the root";
    EXPECT_EQ(playbackEvents().last(), "click_playback_close");
}

TEST_F(PlayBackTest, TheHostSeesNoFollowCheckAnInertAvatarAndMakesNoLikes)
{
    // Signed in as the host before the screen opens.
    signIn(kHostUid);
    auto* screen = open();
    EXPECT_EQ(count("/userrelation/isfollow"), 0);
    auto* state = child<BLLiveStateView>("stateView");
    EXPECT_FALSE(platform::isUserInteractionEnabled(state->avatarButton()));
    EXPECT_FALSE(state->hasFollowButton());
    // Neither tap counts for the host: the label stays at kPraise, no heart is made, and close
    // still uploads 5.
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, QPoint(150, 300));
    h->tap("clikLikeView");
    EXPECT_EQ(text("likeLabel"), "5");
    EXPECT_TRUE(child<BLClikLikeView>("clikLikeView")->heartArray().isEmpty());
    h->tap("closeButton");
    settle();
    EXPECT_EQ(field(*last("/room/countlikes"), "likes"), "5");
}

TEST_F(PlayBackTest, AListenerWhoDoesNotFollowGetsTheFollowButtonAndTheAvatarOpensTheHostsPage)
{
    open();
    EXPECT_EQ(count("/userrelation/isfollow"), 1);
    auto* state = child<BLLiveStateView>("stateView");
    ASSERT_TRUE(state->hasFollowButton());
    // Following hides the follow button once the answer arrives, and the progress is gone after 1
    // s.
    h->tap(state->followButton());
    settle(1s);
    EXPECT_FALSE(state->hasFollowButton());
    EXPECT_FALSE(hud.progressShown);
    h->tap(state->avatarButton());
    settle(1s);
    EXPECT_STREQ(h->navigationController()->topViewController()->metaObject()->className(), "BLGuestViewController");
    EXPECT_EQ(player()->stopCount(), 0) << "the replay goes on underneath";
    EXPECT_TRUE(playbackEvents().contains("click_playback_anchoravator"));
}

// While the follow is on its way the button takes no tap and looks it; a
// refused follow leaves it taking taps again.
TEST_F(PlayBackTest, TheFollowButtonLooksDisabledWhileTheFollowIsOnItsWay)
{
    // heldBack keeps the reply's sender instead of sending it, so the button can be checked while
    // the follow is unanswered; release() then sends the refusal.
    std::function<void()> release;
    bltest::CannedReply held = bltest::CannedReply::envelope(1, "busy");
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    answers["/userrelation/follow"] = held;
    open();
    auto* state = child<BLLiveStateView>("stateView");
    ASSERT_TRUE(state->hasFollowButton());
    platform::Button* button = state->followButton();
    EXPECT_TRUE(button->isEnabled());
    h->tap(button);
    // Waits until the follow request has reached the server.
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->showsDisabledLook());
    // The refusal leaves the same button object on show and takes taps again.
    release();
    settle(1s);
    ASSERT_TRUE(state->hasFollowButton());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->showsDisabledLook());
}

TEST_F(PlayBackTest, WithoutARecordingTheAlertsButtonLeavesAsCloseDoes)
{
    // An empty video URL: no player is made and the pending-recording alert shows with a single
    // button.
    answerRoom(QString());
    open();
    EXPECT_EQ(player(), nullptr);
    auto* alert = child<BLLiveAlertView>("pendingRecordingAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisibleTo(&h->window()));
    EXPECT_EQ(alert->messageLabel()->text(), "正在生成回放，大约需要3分钟\n请稍候查看");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->title(platform::Button::Normal), "知道了");
    // Its button pops to the root and uploads the room's 5 likes, as close does.
    h->tap(alert->buttons().first());
    settle();
    EXPECT_EQ(h->navigationController()->viewControllers().size(), 1);
    EXPECT_EQ(field(*last("/room/countlikes"), "likes"), "5");
}

TEST_F(PlayBackTest, ACloseBlockIsAllThatCloseRuns)
{
    // The close block set before open replaces the pop: it runs once and the stack keeps both
    // controllers, yet the player is still stopped once and the tick stops.
    auto* screen = new BLLivePlayBackViewController(room(), host());
    int closed = 0;
    screen->setCloseBlock([&] { ++closed; });
    open(screen);
    h->tap("closeButton");
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(h->navigationController()->viewControllers().size(), 2);
    EXPECT_FALSE(screen->player()->isTimerRunning());
    EXPECT_EQ(player()->stopCount(), 1);
}

// The router sets the room, the host and how the screen leaves before it
// shows; once it shows, its room and host stay those its parts were made
// with (the likes go to the room shown). Not pushed, closing dismisses the
// presented stack.
TEST_F(PlayBackTest, TheRoomTheHostAndIsPushAreSetBeforeTheScreenShows)
{
    BLRoom stale = room();
    stale.setTitle(QStringLiteral("旧标题"));
    // Made with no host; the setters below run before the screen shows and so take effect, the
    // title coming from the room set later.
    auto* screen = new BLLivePlayBackViewController(stale, std::nullopt);
    EXPECT_TRUE(screen->isPush()) << "pushed from creation";
    screen->setRoom(room());
    screen->setUser(host());
    screen->setIsPush(false);
    h = std::make_unique<bltest::ScreenHarness>();
    h->show<BLViewController>();
    // Presented inside its own navigation controller rather than pushed, matching
    // setIsPush(false).
    h->navigationController()->presentViewController(new BLNavigationController(screen), false);
    settle(1s);
    EXPECT_EQ(child<platform::Label>("roomTitleLabel")->text(), QStringLiteral("夜谈"));
    EXPECT_EQ(child<platform::Label>("userNameLabel")->text(), QStringLiteral("主播"));

    BLRoom other = room();
    other.setRoomID(kRoomId + 1);
    // Once shown, setRoom and setUser leave the room and the host unchanged.
    screen->setRoom(other);
    screen->setUser(std::nullopt);
    EXPECT_EQ(screen->room().roomID(), kRoomId);
    ASSERT_TRUE(screen->user());
    EXPECT_EQ(screen->user()->uid(), kHostUid);

    h->tap("closeButton");
    settle(1s);
    EXPECT_EQ(h->navigationController()->presentedViewController(), nullptr) << "dismissed, not popped";
    // The likes upload names the room shown, kRoomId, not the one set after it showed.
    EXPECT_EQ(field(*last("/room/countlikes"), "roomId"), QString::number(kRoomId));
}

TEST_F(PlayBackTest, ALookUpThatAnswersAfterCloseStartsNoPlayerAndShowsNoAlert)
{
    // Runs once with a recording URL and once without, so both the player path and the alert path
    // are checked.
    for (const QString& recording : {QStringLiteral("http://127.0.0.1:9/files/r.m4a"), QString()}) {
        answerRoom(recording);
        auto* screen = new BLLivePlayBackViewController(room(), host());
        int closed = 0;
        screen->setCloseBlock([&] { ++closed; });
        // Close is clicked while the look-up is still unanswered, so its reply comes after close.
        onRequest = [this](const QString& path) {
            // The button itself: the look-up's progress covers the screen.
            if (path == "/room/queryById")
                child<platform::Button>("closeButton")->click();
        };
        open(screen);
        settle(1s);
        EXPECT_EQ(closed, 1) << recording.toStdString();
        EXPECT_EQ(player(), nullptr) << recording.toStdString();
        EXPECT_FALSE(child("pendingRecordingAlert")) << recording.toStdString();
    }
}

TEST_F(PlayBackTest, TheLoadStatesSetTheLengthFetchTheRecordsAndShowOrHideTheLoading)
{
    auto* screen = open();
    struct Case {
        int state;
        bool loading;
    };
    // Loading shows whenever the stalled bit is set, even with playable, and hides for playable
    // alone and for unknown; none of these reports fetches the records.
    for (const Case c : {Case{MoviePlayer::LoadStateStalled, true}, Case{MoviePlayer::LoadStatePlayable, false},
                         Case{MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStateStalled, true},
                         Case{MoviePlayer::LoadStateUnknown, false}}) {
        SCOPED_TRACE(c.state);
        player()->reportLoadState(c.state);
        EXPECT_EQ(visible("toastView"), c.loading);
    }
    EXPECT_EQ(count("/message/readMsg"), 0);
    player()->reportLoadState(MoviePlayer::LoadStateStalled);
    player()->setDuration(61.9);
    // The first play-through report hides the loading, shows the 61.9 s length as 00:01:01 with
    // the part-second dropped, and fetches the records with pageSize 2, bizType 1 and cursor 0.
    player()->reportLoadState(MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK);
    settle();
    EXPECT_FALSE(visible("toastView"));
    EXPECT_FALSE(screen->player()->isPulling());
    EXPECT_EQ(text("durationLabel"), "00:01:01");
    const auto read = last("/message/readMsg");
    ASSERT_TRUE(read);
    EXPECT_EQ(field(*read, "pageSize"), "2");
    EXPECT_EQ(field(*read, "bizType"), "1");
    EXPECT_EQ(field(*read, "cursor"), "0");
    EXPECT_EQ(screen->pictures()->totalTime(), 2);
    // A second play-through report does not fetch the records again.
    player()->reportLoadState(MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK);
    settle();
    EXPECT_EQ(count("/message/readMsg"), 1) << "fetched once";
}

TEST_F(PlayBackTest, AFailedRecordFetchIsSilentAndTriedAgainAtTheNextPlayThroughReport)
{
    // An error answer for the records shows nothing: no toast and no pictures.
    answers["/message/readMsg"] = bltest::CannedReply::envelope(1, "服务器错误");
    auto* screen = open();
    playThrough(30);
    EXPECT_TRUE(hud.toasts.isEmpty());
    EXPECT_EQ(screen->pictures()->totalTime(), 0);
    // The answer becomes one record at 1000 ms; the next play-through report fetches again, giving
    // one record and a total of 1.
    answerRecords({1000});
    player()->reportLoadState(MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK);
    settle();
    EXPECT_EQ(count("/message/readMsg"), 2);
    EXPECT_EQ(screen->pictures()->totalTime(), 1);
    EXPECT_EQ(screen->pictures()->timeline().recordData().size(), 1);
}

TEST_F(PlayBackTest, ThePlaybackStatesDriveTheButtonTheLoadingAndTheTick)
{
    auto* screen = open();
    playThrough(60);
    // After playThrough the tick is waiting on its delay and the play button is selected, showing
    // the pause image.
    EXPECT_TRUE(screen->player()->isDelayProgress());
    EXPECT_TRUE(child<platform::Button>("playButton")->isSelected());
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_pause_n");

    // Seeking in either direction shows the loading and marks the player as pulling; playing again
    // clears pulling only 0.1 s later.
    player()->reportPlaybackState(MoviePlayer::PlaybackStateSeekingForward);
    EXPECT_TRUE(visible("toastView"));
    EXPECT_TRUE(screen->player()->isPulling());
    player()->reportPlaybackState(MoviePlayer::PlaybackStatePlaying);
    EXPECT_TRUE(screen->player()->isPulling()) << "until 0.1 s after playing again";
    settle(100ms);
    EXPECT_FALSE(screen->player()->isPulling());

    player()->reportPlaybackState(MoviePlayer::PlaybackStateSeekingBackward);
    EXPECT_TRUE(screen->player()->isPulling());
    // Paused hides the loading and ends the tick's delay.
    player()->reportPlaybackState(MoviePlayer::PlaybackStatePaused);
    EXPECT_FALSE(visible("toastView"));
    EXPECT_FALSE(screen->player()->isDelayProgress());

    const int pauses = player()->pauseCount();
    player()->reportPlaybackState(MoviePlayer::PlaybackStateInterrupted);
    EXPECT_EQ(player()->pauseCount(), pauses) << "interrupted: only the log";

    // Stopped pauses the player once more and resets: no pulling, no timer, the play image,
    // 00:00:00 and the host layer on show.
    player()->reportPlaybackState(MoviePlayer::PlaybackStateStopped);
    EXPECT_EQ(player()->pauseCount(), pauses + 1) << "Stop pauses the player";
    EXPECT_FALSE(screen->player()->isPulling());
    EXPECT_FALSE(screen->player()->isTimerRunning());
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_start_n");
    EXPECT_EQ(text("currentLabel"), "00:00:00");
    EXPECT_TRUE(visible("userInfoView"));
}

TEST_F(PlayBackTest, TheTickFollowsOnlyAPlayingPlayerAfterItsDelayAndNotDuringADrag)
{
    auto* screen = open();
    player()->setDuration(60);
    player()->reportLoadState(MoviePlayer::LoadStatePlayable | MoviePlayer::LoadStatePlaythroughOK);
    settle();
    player()->reportPlaybackState(MoviePlayer::PlaybackStatePlaying);
    // Playing is reported at 7.9 s, but the tick does not follow within the first 50 ms; 200 ms
    // later it shows 00:00:07, the 0.9 s dropped.
    player()->setCurrentTime(7.9);
    settle(50ms);
    EXPECT_EQ(text("currentLabel"), "00:00:00") << "not before 0.1 s of playing";
    settle(200ms);
    EXPECT_EQ(text("currentLabel"), "00:00:07");
    // Between beginDrag and endDragWithCurrent the label keeps 00:00:07 though the player reaches
    // 12 s.
    screen->beginDrag();
    tickAt(12);
    EXPECT_EQ(text("currentLabel"), "00:00:07") << "the drag holds the tick";
    screen->endDragWithCurrent(12);
    settle();
    player()->reportPlaybackState(MoviePlayer::PlaybackStatePlaying);
    settle(100ms);
    tickAt(13.2);
    EXPECT_EQ(text("currentLabel"), "00:00:13");
    // The state changes without a report to the screen, yet the tick does not follow it: 20 s is
    // never shown.
    player()->setPlaybackState(MoviePlayer::PlaybackStatePaused);
    tickAt(20);
    EXPECT_EQ(text("currentLabel"), "00:00:13") << "a player that does not play is not followed";
}

TEST_F(PlayBackTest, ThePlayButtonPausesAndResumesThePlayerAndTheTick)
{
    auto* screen = open();
    playThrough(60);
    // The first tap pauses and stops the tick; the second plays again, prepares the player a
    // second time and restarts the tick after 100 ms.
    h->tap("playButton");
    settle();
    EXPECT_EQ(player()->playbackState(), MoviePlayer::PlaybackStatePaused);
    EXPECT_FALSE(screen->player()->isTimerRunning());
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_start_n");
    h->tap("playButton");
    settle(100ms);
    EXPECT_EQ(player()->playbackState(), MoviePlayer::PlaybackStatePlaying);
    EXPECT_TRUE(screen->player()->isTimerRunning());
    EXPECT_EQ(player()->prepareCount(), 2);
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_pause_n");
}

TEST_F(PlayBackTest, ASeekOnAPausedReplayStartsItAndShowsThePictureDueAtOnce)
{
    // Records at 2 s and 5 s in an 8 s recording.
    answerRecords({2000, 5000});
    auto* screen = open();
    playThrough(8);
    h->tap("playButton"); // paused
    settle();
    const int plays = player()->playCount();
    screen->beginDrag();
    // Dragging to 3 s on a paused player seeks there and plays at once; as 3 s is past the 2 s
    // record, picture 0 replaces the host layer right away, while the button keeps the play image
    // until the player reports playing.
    screen->endDragWithCurrent(3);
    EXPECT_EQ(player()->playCount(), plays + 1);
    EXPECT_EQ(player()->seeks().last(), 3.0);
    EXPECT_FALSE(screen->player()->isPulling());
    EXPECT_TRUE(screen->player()->isTimerRunning());
    EXPECT_EQ(screen->pictures()->pictureAddress(), picture(0));
    EXPECT_TRUE(visible("pptImageView"));
    EXPECT_FALSE(visible("userInfoView"));
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_start_n") << "until the player plays again";
    settle();
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_pause_n");
}

TEST_F(PlayBackTest, PicturesFollowTheTickOnePerTickFromTheHostLayer)
{
    answerRecords({2000, 5000});
    auto* screen = open();
    playThrough(8);
    // 1.9 s is before the first record, so the host layer shows and no picture; 2.0 s reaches
    // record 0, and 6.0 s is past the 5 s record, giving picture 1.
    tickAt(1.9);
    EXPECT_TRUE(visible("userInfoView"));
    EXPECT_EQ(screen->pictures()->pictureAddress(), QString());
    tickAt(2.0);
    EXPECT_EQ(screen->pictures()->pictureAddress(), picture(0));
    tickAt(6.0);
    EXPECT_EQ(screen->pictures()->pictureAddress(), picture(1));
}

// A record whose picture does not load leaves the picture before it on
// show, where it was; the next record that loads replaces it.
TEST_F(PlayBackTest, APictureThatFailsToLoadLeavesTheOneBeforeOnShow)
{
    // A second server that routes only p0.png, a red 750x1334 picture; p1.png has no route, so its
    // load fails. picturePath points at this server before open.
    bltest::RoutedHttpServer pictures;
    pictures.route(QStringLiteral("/pics/p0.png"), {200, "image/png", bltest::solidPng(QSize(750, 1334), Qt::red)});
    BLUserDefaultsUtil::setLocalDataString(pictures.url(QStringLiteral("/pics/")), QStringLiteral("picturePath"));
    answerRecords({2000, 5000});
    auto* screen = open();
    playThrough(8);
    auto* picture = child<platform::ImageView>(QStringLiteral("pptImageView"));
    tickAt(2.0);
    // Waits until the image view holds p0.png.
    ASSERT_TRUE(bltest::waitUntil([&] { return picture->image().name() == pictures.url(QStringLiteral("/pics/p0.png")); }));

    tickAt(6.0);
    EXPECT_EQ(screen->pictures()->pictureAddress(), pictures.url(QStringLiteral("/pics/p1.png")));
    // p1 becomes the current address and its load is asked for once.
    ASSERT_TRUE(bltest::waitUntil([&] { return pictures.requestCount(QStringLiteral("/pics/p1.png")) == 1; }));
    // The failed answer's time to arrive: a cleared view would show by then.
    bltest::waitUntil([&] { return picture->image().name() != pictures.url(QStringLiteral("/pics/p0.png")); },
                      std::chrono::milliseconds(500));
    EXPECT_TRUE(visible("pptImageView"));
    EXPECT_EQ(picture->image().name(), pictures.url(QStringLiteral("/pics/p0.png")));
    // A point near the middle of the window, scaled by the grab's device pixel ratio, must still
    // be red from p0.
    const QImage grab = h->window().grab().toImage();
    const double scale = grab.devicePixelRatio();
    EXPECT_EQ(grab.pixelColor(int(187 * scale), int(333 * scale)), QColor(Qt::red)) << "the picture before stays";
    h->grab(QStringLiteral("playback-failed-picture-375"));
}

TEST_F(PlayBackTest, TheEndRewindsToTheStartPausedWithTheHostLayerAndThePlayImage)
{
    answerRecords({2000});
    // One record at 2 s, so by 3 s picture 0 shows.
    auto* screen = open();
    playThrough(8);
    tickAt(3);
    ASSERT_EQ(screen->pictures()->pictureAddress(), picture(0));
    // At the end the player seeks to 0 and stays paused, the timeline index resets to -1 and the
    // host layer returns.
    player()->reportFinish(MoviePlayer::FinishReasonPlaybackEnded);
    settle();
    EXPECT_EQ(player()->seeks().last(), 0.0);
    EXPECT_EQ(player()->playbackState(), MoviePlayer::PlaybackStatePaused);
    EXPECT_EQ(screen->pictures()->timeline().lastIndex(), -1);
    EXPECT_TRUE(visible("userInfoView"));
    EXPECT_FALSE(visible("pptImageView"));
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_start_n");
    EXPECT_EQ(text("currentLabel"), "00:00:00");
    EXPECT_FALSE(screen->player()->isTimerRunning());

    // Played again from the start, the pictures begin again.
    h->tap("playButton");
    settle(100ms);
    // Because the index was reset, 2.5 s shows picture 0 again.
    tickAt(2.5);
    EXPECT_EQ(screen->pictures()->pictureAddress(), picture(0));
}

TEST_F(PlayBackTest, TheFinishReasonsEachDoTheirOwnPart)
{
    open();
    playThrough(8);
    // Each finish reason follows a stall so its effect on the loading can be seen.
    player()->reportLoadState(MoviePlayer::LoadStateStalled);
    // A user exit hides the loading without a toast; a reason outside the named ones shows
    // nothing.
    player()->reportFinish(MoviePlayer::FinishReasonUserExited);
    EXPECT_FALSE(visible("toastView"));
    EXPECT_TRUE(hud.toasts.isEmpty());
    player()->reportFinish(static_cast<MoviePlayer::FinishReason>(7));
    EXPECT_TRUE(hud.toasts.isEmpty());
    player()->reportLoadState(MoviePlayer::LoadStateStalled);
    // A playback error hides the loading and shows the failure toast with its code.
    player()->reportFinish(MoviePlayer::FinishReasonPlaybackError);
    EXPECT_FALSE(visible("toastView"));
    EXPECT_EQ(hud.toasts, QStringList{"回放播放失败 code (1)"});
}

TEST_F(PlayBackTest, ACoveredReplayPausesButPlaysOnUnderTheHostsPageItOpened)
{
    auto* screen = open();
    playThrough(8);
    // The host's page opened from the avatar does not pause the replay.
    h->tap(child<BLLiveStateView>("stateView")->avatarButton());
    settle(1s);
    EXPECT_EQ(player()->pauseCount(), 0) << "the host's page it opened plays it on";
    h->navigationController()->popViewController(false);
    settle();

    // Any other screen pushed on top pauses it once, turns autoplay off, stops the tick and leaves
    // the play image on the button.
    h->navigationController()->pushViewController(new BLViewController, false);
    settle();
    EXPECT_EQ(player()->pauseCount(), 1);
    EXPECT_FALSE(player()->shouldAutoplay());
    EXPECT_FALSE(screen->player()->isTimerRunning());
    EXPECT_EQ(buttonImage("playButton"), "icon_bro_playback_start_n") << "the play button offers to go on";
}

TEST_F(PlayBackTest, LeavingForAnotherRoomUploadsTheLikesAndStopsThePlayerOnceWithoutMoving)
{
    auto* screen = open();
    playThrough(8);
    // Called twice: the player stops once, the likes upload once, and the screen stays on top with
    // its room id and no hosting.
    screen->leaveLiveRoom();
    screen->leaveLiveRoom();
    settle();
    EXPECT_EQ(player()->stopCount(), 1);
    EXPECT_FALSE(screen->player()->isTimerRunning());
    EXPECT_EQ(count("/room/countlikes"), 1);
    EXPECT_EQ(h->navigationController()->topViewController(), screen);
    EXPECT_EQ(screen->liveRoomID(), kRoomId);
    EXPECT_FALSE(screen->isHostingOnAir());
}

TEST_F(PlayBackTest, PlayerAndTickStopWhenTheScreenIsPopped)
{
    auto* screen = open();
    playThrough(8);
    // Popping deletes the screen, and its player goes with it, so player() finds none.
    h->navigationController()->popViewController(false);
    settle();
    EXPECT_TRUE(m_screen.isNull());
    EXPECT_EQ(player(), nullptr) << "the player went with the screen";
    (void)screen;
}

TEST_F(PlayBackTest, PlayerAndTickStopWhenTheRootIsReplacedAtTheEndOfTheLogin)
{
    open();
    playThrough(8);
    ASSERT_TRUE(player());
    // Replacing the window's root deletes the stacked screen and its player.
    h->window().setRootViewController(new BLViewController);
    settle();
    EXPECT_TRUE(m_screen.isNull());
    EXPECT_EQ(player(), nullptr);
}

TEST_F(PlayBackTest, ShareHandsTheRoomToTheShareSheet)
{
    QList<BLLiveShare::PageMessage> shared;
    // Collects the share sheet's messages instead of presenting it.
    BLLiveShare::setPresenter([&](BLViewController*, const BLLiveShare::PageMessage& message) { shared << message; });
    open();
    h->tap("shareButton");
    settle();
    // Reset before the asserts, so a failing ASSERT cannot leave the presenter holding the local
    // list.
    BLLiveShare::setPresenter(nullptr);
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].title, "夜谈");
    EXPECT_EQ(shared[0].desc, "聊聊夜里的事");
    EXPECT_EQ(shared[0].roomID, kRoomId);
    EXPECT_TRUE(playbackEvents().contains("click_playback_share"));
    // The introduce button opens the introduction sheet in its read-only type, filled with the
    // room's introduction.
    h->tap("introduceButton");
    settle(1s);
    EXPECT_TRUE(playbackEvents().contains("click_playback_showintro"));
    auto* sheet = child<BLLiveIntroduceView>("liveIntroduceView");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->viewType(), 1) << "read-only, with a close button";
    EXPECT_EQ(sheet->liveRoomIntroduction(), "聊聊夜里的事");
}

TEST_F(PlayBackTest, TheControlsSitWhereTheyBelongOnTheNarrowestAndWidestScreens)
{
    // Two screen sizes, each in its own harness, reset at the end of the loop.
    for (const char* size : {"320x480@2", "414x736@3"}) {
        SCOPED_TRACE(size);
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(size));
        h->show<BLViewController>();
        m_screen = new BLLivePlayBackViewController(room(), host());
        h->showScreen(m_screen);
        settle(1s);
        const QSizeF screen = platform::mainScreenBounds().size();
        const QRectF progress = platform::frame(child("progressView"));
        // For 320x480: the progress runs from 10 to 310 with bottom 400 and height 15, so its top
        // is 385; the play button sits at (15, 421), the close button at (276, 20), and the like
        // area at (200, 185) sized 120x200.
        EXPECT_EQ(progress.left(), 10);
        EXPECT_EQ(progress.right(), screen.width() - 10);
        EXPECT_EQ(progress.bottom(), screen.height() - 80);
        EXPECT_EQ(progress.height(), 15);
        EXPECT_EQ(platform::frame(child("playButton")), QRectF(15, screen.height() - 15 - 44, 44, 44));
        EXPECT_EQ(platform::frame(child("closeButton")), QRectF(screen.width() - 44, 20, 44, 44));
        EXPECT_EQ(platform::frame(child("shareButton")).bottomRight(), QPointF(screen.width() - 12, screen.height() - 12));
        EXPECT_EQ(platform::frame(child("introduceButton")).right(), platform::frame(child("shareButton")).left());
        const QRectF likes = platform::frame(child("clikLikeView"));
        EXPECT_EQ(likes, QRectF(200, progress.top() - 200, screen.width() - 200, 200));
        EXPECT_EQ(platform::frame(child("stateView")).topLeft(), QPointF(10, 24));
        // section('x', 0, 0) keeps the width, so the grabs are named playback-320 and
        // playback-414.
        h->grab(QStringLiteral("playback-%1").arg(QString::fromLatin1(size).section('x', 0, 0)));
        h.reset();
    }
}

} // namespace playbacktest

// The state timer's online users and speaking ring, and the online-user
// strip, over the messaging and audio fakes.
#include "LiveRoomFixture.h"

#include "BLCore/BLUserDefaultsUtil.h"
#include "BLUI/Live/BLLiveAvatarView.h"
#include "BLUI/Live/BLLiveHeadImageCell.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "sdk/audio/AudioTypes.h"

#include "support/WindowHarness.h"

#include <QImage>

#include <cmath>
#include <optional>
#include <vector>

namespace roomtest {

namespace im = sdk::im;
namespace audio = sdk::audio;

namespace {

// Every 16-bit sample of the frame holds the same value, so its level depends only on that value;
// bytes / 2 samples fill the bytes asked for, e.g. 4096 bytes give 2048 samples.
audio::AudioFrame frameOf(qint16 value, int bytes = audio::kFrameBytes)
{
    audio::AudioFrame frame;
    const std::vector<qint16> samples(std::size_t(bytes / 2), value);
    frame.data = QByteArray(reinterpret_cast<const char*>(samples.data()), bytes);
    return frame;
}

} // namespace

class RoomOnlineTest : public RoomTest {
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        // Head-image URLs are built on this base; the membership test expects a listener's URL to
        // be this base plus the uid and ".png".
        BLUserDefaultsUtil::setLocalDataString(QStringLiteral("http://127.0.0.1:9/files/"), QStringLiteral("picturePath"));
    }
    void tick()
    {
        // One state-timer tick as these tests count them. Events run both before and after the
        // fakes settle, so work queued by the timer and work queued by the fakes' replies both
        // finish before the caller checks.
        h->time.advance(500ms);
        bltest::processEvents();
        settleFakes();
        bltest::processEvents();
    }
    // Each reload of the online users sends one group-info query to the fake client, so tests
    // compare this count before and after, never its absolute value.
    int countRequests() const { return int(Realtime::shared().imClient->groupInfoQueries().size()); }
    // The host's avatar in the info card, whose talking state the speaking tests read.
    BLLiveAvatarView* ring() { return h->child<BLLiveInfomationView>(QStringLiteral("infoView"))->mainAvatarView(); }
    // The source at this sample value (level 40 at 100); the microphone's
    // chunks drive the metering of both.
    void feed(int source, qint16 value)
    {
        auto& context = *Realtime::shared().context;
        // Only the playout source gets its own frame, a larger one of 4096 bytes; the microphone
        // source is driven by the chunks below alone.
        if (source == audio::source::kPlayout)
            context.deliverFrame(source, frameOf(value, 4096));
        // A sample of 1 keeps the microphone nearly silent unless it is the source under test, so
        // only the playout decides the level in that case.
        const qint16 mic = source == audio::source::kMic ? value : 1;
        for (int i = 0; i < 2; ++i)
            context.deliverFrame(audio::source::kMic, frameOf(mic));
        // The context is drained first, then a real 100 ms pause passes before the next tick reads
        // the level.
        context.waitIdle();
        QThread::msleep(100);
    }
};

TEST(RoomOnlineCount, LeavesOutTheHostAndCountsLikeTheRestOfTheClient)
{
    // The host is left out of the count: 0 and 1 members both give "0人", 2 give "1人", 10000 give
    // "9999人", and 100001 members give 100000 listeners, shown as "10.0万人".
    const std::vector<std::pair<int, QString>> cases = {
        {0, "0人"}, {1, "0人"}, {2, "1人"}, {10000, "9999人"}, {100001, "10.0万人"}};
    for (const auto& [members, text] : cases)
        EXPECT_EQ(BLLiveViewController::onlineCountText(members), text) << members;
    // The threshold is strict: 35.0 is silent and 35.1 speaks. The feed level of 40 at sample
    // value 100 is above it.
    EXPECT_FALSE(BLLiveViewController::isSpeaking(35.0));
    EXPECT_TRUE(BLLiveViewController::isSpeaking(35.1));
}

TEST_F(RoomOnlineTest, MembershipChangesReloadTheUsersOnceAtTheNextSixthTick)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    settle(100ms);
    ASSERT_TRUE(screen->isStateTimerRunning());
    // Two members, host and listener, are fetched on entry, and the host is not counted, so the
    // label shows one.
    EXPECT_EQ(h->child<platform::Label>(QStringLiteral("subTitleLabel"))->text(), QStringLiteral("1人"))
        << "fetched right after the entry";
    ASSERT_EQ(screen->onlineUserArray().size(), 2);
    EXPECT_EQ(screen->onlineUserArray().at(0).uid(), kHostUid);
    EXPECT_EQ(screen->onlineUserArray().at(1).headImageURL(),
              QStringLiteral("http://127.0.0.1:9/files/%1.png").arg(kListenerUid));

    // A membership change, and ticks up to the reload it brings, then one
    // more: the next reload tick is five away.
    Realtime::shared().imClient->simulateMemberUpdate(QString::number(roomId()), im::membertip::kJoin, {{"9", 0, "丙"}});
    // The reload is only flagged here; the query goes out at a later tick. The current count is
    // the baseline.
    settleFakes();
    const int aligned = countRequests();
    // The six-tick phase is unknown at this point, so the loop ticks at most six times and stops
    // at the first new query. That query marks a reload tick T.
    for (int i = 0; i < 6 && countRequests() == aligned; ++i) {
        tick();
        bltest::waitUntil([&] { return countRequests() > aligned; }, 50ms);
    }
    ASSERT_EQ(countRequests(), aligned + 1) << "a change reloads at a sixth tick";
    // This tick is T+1, so the next reload tick is T+6: five ticks away.
    tick();
    const int before = countRequests();
    Peer other(kListenerUid + 1);
    // Three membership events arrive back to back: a join, a quit, and a join again.
    Realtime::shared().imClient->simulateMemberUpdate(QString::number(roomId()), im::membertip::kJoin, {{"9", 0, "丙"}});
    Realtime::shared().imClient->simulateMemberUpdate(QString::number(roomId()), im::membertip::kQuit, {{"9", 0, "丙"}});
    Realtime::shared().imClient->simulateMemberUpdate(QString::number(roomId()), im::membertip::kJoin, {{"9", 0, "丙"}});
    settleFakes();
    // The flag set by the events is what the next reload tick acts on.
    bltest::waitUntil([&] { return screen->needToReloadUser(); });
    // Ticks T+2 to T+5 are not reload ticks, so no query goes out despite the flag.
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_EQ(countRequests(), before) << "tick " << i;
    }
    // This is tick T+6: the flagged reload goes out once, and the flag is cleared.
    tick();
    bltest::waitUntil([&] { return countRequests() > before; });
    EXPECT_EQ(countRequests(), before + 1) << "three events, one reload";
    EXPECT_FALSE(screen->needToReloadUser());
    // These six ticks reach T+12, a reload tick, but the cleared flag sends nothing.
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_EQ(countRequests(), before + 1) << "nothing changed since";
}

TEST_F(RoomOnlineTest, TheListenersRingFollowsThePlayoutOnlyOnAirWithTheCardShown)
{
    Peer peer;
    signIn(kListenerUid);
    open(room(BLRoom::Living, false));
    settle();
    // The listener's own microphone at a loud level must leave the host's ring still.
    feed(audio::source::kMic, 100);
    tick();
    EXPECT_FALSE(ring()->isTalking()) << "the listener's own voice does not turn it";
    // The playout at 100 gives level 40, above the 35 threshold, so the ring turns on.
    feed(audio::source::kPlayout, 100);
    tick();
    EXPECT_TRUE(ring()->isTalking());
    feed(audio::source::kPlayout, 10);
    tick();
    EXPECT_FALSE(ring()->isTalking());

    // The playout is loud again, but the card is hidden before the tick, so the ring keeps its
    // silent state from the step before.
    feed(audio::source::kPlayout, 100);
    h->child<BLLiveInfomationView>(QStringLiteral("infoView"))->hide();
    tick();
    EXPECT_FALSE(ring()->isTalking()) << "a hidden card is left as it is";
}

TEST_F(RoomOnlineTest, TheStripLocksTheListenersPageWhileItDragsAndReleasesItAtRest)
{
    Peer peer;
    signIn(kListenerUid);
    auto* screen = open(room(BLRoom::NotStarted, false));
    settle();
    auto* strip = h->child<BLLiveOnlineUsers>(QStringLiteral("onlineUserView"));
    ASSERT_TRUE(strip && screen->scrollView());
    EXPECT_EQ(strip->superVC(), screen);
    EXPECT_NE(strip->delegate(), nullptr);
    auto* view = strip->collectionView();
    // These calls run the strip's scroll callbacks directly, as a drag would. Each start of motion
    // locks the room's page scroll and each end releases it, including a drag that ends with
    // deceleration to come, until deceleration begins.
    view->collectionDelegate()->scrollViewWillBeginDragging(view);
    EXPECT_FALSE(screen->scrollView()->isScrollEnabled());
    view->collectionDelegate()->scrollViewDidEndDragging(view, true);
    EXPECT_TRUE(screen->scrollView()->isScrollEnabled());
    view->collectionDelegate()->scrollViewWillBeginDecelerating(view);
    EXPECT_FALSE(screen->scrollView()->isScrollEnabled());
    view->collectionDelegate()->scrollViewDidEndDecelerating(view);
    EXPECT_TRUE(screen->scrollView()->isScrollEnabled());
}

// At rest the strip ends after a whole avatar, on every screen: no avatar
// shows cut at its right edge, next to the close button.
TEST_F(RoomOnlineTest, TheStripShowsOnlyWholeAvatarsAtRest)
{
    // Avatars of 30 points, 10 apart.
    for (const auto& [available, width] : {std::pair{86.0, 70.0}, std::pair{141.0, 110.0}, std::pair{180.0, 150.0},
                                           std::pair{70.0, 70.0}, std::pair{20.0, 20.0}})
        EXPECT_EQ(BLLiveOnlineUsers::widthForWholeAvatars(available), width) << available;

    // Each screen size gets a fresh harness and a fresh room, so no layout carries over from the
    // size before.
    for (const char* screenName : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screenName);
        h = std::make_unique<bltest::ScreenHarness>(QString::fromLatin1(screenName));
        Peer peer;
        signIn(kListenerUid);
        open(room(BLRoom::Living, false));
        settle();
        auto* strip = h->child<BLLiveOnlineUsers>(QStringLiteral("onlineUserView"));
        ASSERT_TRUE(strip);
        QList<BLUser> users;
        for (int i = 0; i < 8; ++i) {
            BLUser user;
            user.setUid(100 + i);
            users << user;
        }
        // Eight users are more than fit on any of these screens, so the strip has to cut at a
        // whole avatar.
        strip->updateOnlineUsers(users);
        settle();
        const QRectF shown(QPointF(), QSizeF(strip->size()));
        // The strip's right edge stays at least 54 points inside the screen's right edge.
        EXPECT_LE(platform::frame(strip).right(), platform::mainScreenBounds().width() - 54);
        int whole = 0;
        // Each avatar is either wholly inside the strip's bounds or wholly outside them. Any
        // partial overlap fails.
        for (int i = 0; i < users.size(); ++i) {
            const QRectF avatar = strip->collectionView()->frameForItemAtIndexPath({0, i});
            EXPECT_TRUE(!avatar.intersects(shown) || shown.contains(avatar)) << "avatar " << i << " cut";
            whole += shown.contains(avatar) ? 1 : 0;
        }
        EXPECT_GE(whole, 2);
        // The picture is named by the screen size without its scale, e.g.
        // "room-online-strip-375x667".
        h->grab(QStringLiteral("room-online-strip-") + QString::fromLatin1(screenName).section('@', 0, 0));
        // The room is torn down and settled before the loop replaces the harness.
        h.reset();
        settle();
    }
}

// The room of one role on a screen of the size; a listener's host holds
// the chat group.
class RoomCardLookTest : public RoomOnlineTest {
protected:
    BLLiveInfomationView* openCard(const QString& screen, bool asHost, qint64 state)
    {
        // The previous screen goes before a new harness opens, so at most one room lives at a
        // time.
        h.reset();
        settle();
        h = std::make_unique<bltest::ScreenHarness>(screen);
        if (asHost) {
            // A host holds the chat group itself, so the listener's peer is dropped. A listener's
            // peer is created once and reused across calls.
            m_peer.reset();
            signIn(kHostUid);
            signInRealtime(kHostUid);
        } else {
            if (!m_peer)
                m_peer.emplace();
            signIn(kListenerUid);
        }
        // The second argument is true only for a host opening a live room.
        open(room(state, asHost && state == BLRoom::Living));
        settle();
        return h->child<BLLiveInfomationView>(QStringLiteral("infoView"));
    }
    QImage grab() { return h->window().grab().toImage(); }
    // The pixel under a point of the view, in the window's picture.
    QColor pixelAt(const QImage& picture, const QWidget* view, const QPointF& point)
    {
        // The grab is in device pixels, so the window point is scaled by its pixel ratio; at @3
        // the point (10, 20) reads pixel (30, 60).
        const QPointF inWindow = view->mapTo(&h->window(), point);
        return picture.pixelColor((inWindow * picture.devicePixelRatio()).toPoint());
    }
    QRectF rectInWindow(const QWidget* view)
    {
        return QRectF(view->mapTo(&h->window(), QPointF(0, 0)), QSizeF(view->size()));
    }

    // It lives across openCard calls, so a listener's room keeps the same host peer.
    std::optional<Peer> m_peer;
};

const QStringList kCardScreens{"320x480@2", "375x667@2", "414x736@3"};

// The ring is white at 12 % over whatever lies behind the card, for both
// roles, before the start (under the 164-point count-down) and on air.
TEST_F(RoomCardLookTest, TheRingIsTheSameTranslucentWhiteForHostAndListener)
{
    for (const QString& screen : kCardScreens) {
        for (const bool asHost : {true, false}) {
            for (const qint64 state : {qint64(BLRoom::NotStarted), qint64(BLRoom::Living)}) {
                SCOPED_TRACE((screen + (asHost ? " host" : " listener") + " state " + QString::number(state))
                                 .toStdString());
                auto* card = openCard(screen, asHost, state);
                ASSERT_TRUE(card);
                auto* ring = card->mainAvatarView()->animateImageView();
                const QImage picture = grab();
                // Three points on the ring band, on its left, right and bottom, each 80 points
                // from the centre (82, 82) of the ring's view.
                for (const QPointF& band : {QPointF(2, 82), QPointF(162, 82), QPointF(82, 162)}) {
                    // Just outside the ring, on the same side.
                    const QPointF outside = QPointF(82, 82) + (band - QPointF(82, 82)) * (88.0 / 80.0);
                    const QColor behind = pixelAt(picture, ring, outside);
                    const QColor shown = pixelAt(picture, ring, band);
                    for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
                        // Blending 12 % white over the backdrop gives 0.88 × behind + 0.12 × 255;
                        // a black backdrop gives 30.6, allowed within 8.
                        const double expected = 0.88 * (behind.*channel)() + 0.12 * 255;
                        EXPECT_NEAR((shown.*channel)(), expected, 8)
                            << "at " << band.x() << "," << band.y() << ": " << shown.name().toStdString()
                            << " over " << behind.name().toStdString();
                    }
                }
            }
        }
    }
}

// While the host speaks the halo stands round the avatar whole: past the
// avatar's sides and above the card, nothing of it in the corners of its
// square.
TEST_F(RoomCardLookTest, TheSpeakingHaloIsARoundRingNotCutByTheAvatarOrTheCard)
{
    for (const QString& screen : kCardScreens) {
        for (const bool asHost : {true, false}) {
            SCOPED_TRACE((screen + (asHost ? " host" : " listener")).toStdString());
            auto* card = openCard(screen, asHost, BLRoom::Living);
            ASSERT_TRUE(card);
            auto* avatar = card->mainAvatarView();
            // The frame before speaking is the reference; every pixel the halo changes is counted
            // below.
            const QImage silent = grab();
            card->startSpeakingAnimation();
            bltest::processEvents();
            const QImage speaking = grab();
            h->grab(QStringLiteral("room-speaking-%1-%2").arg(screen.section('@', 0, 0), asHost ? "host" : "listener"));
            // The grab is in device pixels, and dividing by this ratio turns pixel positions back
            // into window points.
            const double ratio = speaking.devicePixelRatio();

            const QRectF avatarRect = rectInWindow(avatar);
            const QRectF cardRect = rectInWindow(card);
            // The avatar's centre lies 82 points in from its top-left corner on each side.
            const QPointF centre = avatarRect.topLeft() + QPointF(82, 82);
            int left = 0, right = 0, above = 0, corners = 0;
            for (int y = 0; y < speaking.height(); ++y) {
                for (int x = 0; x < speaking.width(); ++x) {
                    const QColor a = silent.pixelColor(x, y);
                    const QColor b = speaking.pixelColor(x, y);
                    // Changes summing to less than 24 across the three channels are treated as
                    // unchanged.
                    if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24)
                        continue;
                    const QPointF p(x / ratio, y / ratio);
                    const double distance = std::hypot(p.x() - centre.x(), p.y() - centre.y());
                    // Any changed pixel farther than 112 points from the centre counts against
                    // roundness. The rest are sorted in order: above the card first, then left of
                    // the avatar, then right of it. So a pixel both above and to the left counts
                    // only as above.
                    if (distance > 112)
                        ++corners;
                    else if (p.y() < cardRect.top())
                        ++above;
                    else if (p.x() < avatarRect.left())
                        ++left;
                    else if (p.x() > avatarRect.right())
                        ++right;
                }
            }
            EXPECT_GT(left, 20) << "past the avatar's left side";
            EXPECT_GT(right, 20) << "past the avatar's right side";
            EXPECT_GT(above, 20) << "above the card's top";
            EXPECT_EQ(corners, 0) << "round, inside its 220 points";
            card->stopSpeakingAnimation();
            bltest::processEvents();
            // Stopping must restore the silent frame exactly, pixel for pixel.
            EXPECT_EQ(grab(), silent) << "gone again when the host stops";
        }
    }
}

struct Taps final : QObject, BLLiveOnlineUsersDelegate {
    // Each tap's user is recorded in order, so the test can check exactly which user a tap
    // delivered.
    void clickHeadImageWithUser(const BLUser& user) override { users << user.uid(); }
    QList<qint64> users;
};

TEST(BLLiveOnlineUsers, ANewListReplacesTheOldInOrderAndTheThirdAvatarGivesTheThirdUser)
{
    bltest::WindowHarness h;
    auto* strip = new BLLiveOnlineUsers;
    platform::addSubview(h.contentView(), strip);
    platform::setFrame(strip, QRectF(10, 60, 200, 30));
    Taps taps;
    strip->setDelegate(&taps);
    auto users = [](QList<qint64> ids) {
        QList<BLUser> list;
        for (qint64 id : ids) {
            BLUser user;
            user.setUid(id);
            list << user;
        }
        return list;
    };
    // An empty list leaves the strip with no items.
    strip->updateOnlineUsers({});
    h.settle();
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 0);
    strip->updateOnlineUsers(users({1, 2, 3, 4, 5}));
    // Two updates arrive before the strip settles; the second replaces the first wholly rather
    // than adding to it, so three items remain in the order given.
    strip->updateOnlineUsers(users({30, 20, 10}));
    h.settle();
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 3);
    auto* third = strip->collectionView()->cellForItemAtIndexPath({0, 2});
    ASSERT_TRUE(third);
    EXPECT_EQ(platform::frame(third).size(), QSizeF(30, 30));
    // The third cell, at index 2, holds uid 10 from the list 30, 20, 10.
    h.tap(third);
    EXPECT_EQ(taps.users, QList<qint64>{10});
}

} // namespace roomtest

// The feed requests a feed screen records and what becomes of them at its
// end: the pages still on their way stop by id and never answer, those
// answered long ago are passed over, and the pull-down is kept to its
// answer (its failure is still told).
#include "BLCore/BLHttpRequestManager.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "platform/ui/NavigationController.h"

#include "DiscoveryFixture.h"

#include <memory>

namespace {

// Pairs a feed's name and request path with the function that opens it, so both tests run over
// each feed alike.
struct FeedCase {
    const char* name;
    const char* path;
    BLDiscoveryFeedViewController* (*open)(bltest::ScreenHarness& harness);
};

// Shows a plain BLViewController first so the feed is pushed above a root and can later be popped
// off the stack.
template <class Feed>
BLDiscoveryFeedViewController* pushedFeed(bltest::ScreenHarness& harness)
{
    harness.show<BLViewController>();
    return harness.show<Feed>();
}

const FeedCase kFeeds[] = {
    {"home feed", "/room/homeTimeline", pushedFeed<BLDiscoveryViewController>},
    {"global feed", "/room/globalTimeline", pushedFeed<BLTestDiscoveryViewController>},
};

class FeedRequests : public discoverytest::DiscoveryTest {
protected:
    // A successful reply holding 20 cards whose ids start at firstId.
    static bltest::CannedReply fullPage(qint64 firstId)
    {
        return bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                             discoverytest::pageBody(discoverytest::cards(20, firstId)));
    }
    // Keeps only the ids the request manager still reports as waiting; set order is irrelevant
    // because callers use only the count or emptiness.
    static QStringList waiting(const QSet<QString>& ids)
    {
        QStringList found;
        for (const QString& id : ids) {
            if (BLHttpRequestManager::instance().isWaiting(id))
                found << id;
        }
        return found;
    }
    // Takes the feed off the stack and waits until it is gone.
    static void end(bltest::ScreenHarness& harness, BLDiscoveryFeedViewController* feed)
    {
        // The QPointer becomes null once the feed is destroyed; the loop settles the harness in 10
        // ms steps until then, after an unanimated pop.
        QPointer<BLDiscoveryFeedViewController> going(feed);
        harness.navigationController()->popViewController(false);
        EXPECT_TRUE(bltest::waitUntil([&] {
            harness.settle(std::chrono::milliseconds(10));
            return going.isNull();
        }));
    }
};

} // namespace

TEST_F(FeedRequests, AtTheEndThePagesOnTheirWayStopAndThoseAnsweredArePassedOver)
{
    for (const FeedCase& feed : kFeeds) {
        SCOPED_TRACE(feed.name);
        server.clear();
        const QString path = QString::fromLatin1(feed.path);
        answer(path, fullPage(1));
        bltest::ScreenHarness harness;
        BLDiscoveryFeedViewController* screen = feed.open(harness);
        ASSERT_TRUE(waitForRequests(path, 1, harness));
        // The first page and one pull-up are fully answered before the third request is held back,
        // so the recorded ids mix answered requests with one still on its way.
        answer(path, fullPage(21));
        screen->pullUp();
        ASSERT_TRUE(waitForRequests(path, 2, harness));
        bltest::CannedReply failure = bltest::CannedReply::envelope(500, QStringLiteral("不该出现"));
        std::function<void()> release;
        // heldBack stores the reply's answer callback instead of sending it, so the third request
        // stays waiting until release() is called.
        failure.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        answer(path, failure);
        screen->pullUp();
        ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));

        const QSet<QString> ids = screen->requestIDSet();
        EXPECT_EQ(ids.size(), 3) << "the first page and both further pages";
        ASSERT_EQ(waiting(ids).size(), 1) << "the third page alone is on its way";
        end(harness, screen);
        // After the feed ends, none of its ids is waiting: the request still on its way was
        // stopped by its id.
        EXPECT_TRUE(waiting(ids).isEmpty());
        // Releasing the held failure only after the feed is gone must produce no toast, because a
        // stopped request never answers.
        release();
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        harness.settle();
        EXPECT_FALSE(toasts(harness).contains(QStringLiteral("不该出现")));
    }
}

TEST_F(FeedRequests, AtTheEndThePullDownIsKeptToItsAnswer)
{
    for (const FeedCase& feed : kFeeds) {
        SCOPED_TRACE(feed.name);
        server.clear();
        const QString path = QString::fromLatin1(feed.path);
        // Here the held request is the pull-down the feed makes when it opens, so it is the only
        // recorded id.
        bltest::CannedReply failure = bltest::CannedReply::envelope(500, QStringLiteral("开小差了"));
        std::function<void()> release;
        failure.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        answer(path, failure);
        bltest::ScreenHarness harness;
        BLDiscoveryFeedViewController* screen = feed.open(harness);
        ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));

        const QSet<QString> ids = screen->requestIDSet();
        ASSERT_EQ(ids.size(), 1);
        end(harness, screen);
        // Unlike pages, the pull-down keeps waiting after the feed ends, and releasing it must
        // still show its failure toast.
        EXPECT_EQ(waiting(ids).size(), 1) << "the pull-down still waits for its answer";
        release();
        EXPECT_TRUE(bltest::waitUntil([&] {
            harness.settle(std::chrono::milliseconds(10));
            return toasts(harness).contains(QStringLiteral("开小差了"));
        }));
    }
}

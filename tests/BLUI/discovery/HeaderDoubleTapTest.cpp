// Two quick taps on what the home feed's header opens (a banner's web page
// or user page, the resident hosts, the upcoming lives) open it once: the
// second lands while the first page slides in.
#include "BLUI/Discovery/BLCarouselView.h"
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include "DiscoveryFixture.h"

#include <QJsonDocument>

namespace {

struct DoubleTapCase {
    const char* name;
    // The banner the header shows.
    QJsonObject banner;
    // The view a finger taps.
    QWidget* (*target)(BLDiscoveryCarouselView* header);
};

QWidget* bannerView(BLDiscoveryCarouselView* header)
{
    return header->carouselView();
}

QWidget* hostsButton(BLDiscoveryCarouselView* header)
{
    return header->anthorCountButton();
}

QWidget* upcomingButton(BLDiscoveryCarouselView* header)
{
    return header->liveCountButton();
}

class HeaderDoubleTap : public discoverytest::DiscoveryTest {
protected:
    // The router pushes the page it opens, sliding in, over the feed.
    void pushPagesLikeTheRouter(bltest::ScreenHarness& harness)
    {
        const auto push = [&harness] { harness.navigationController()->pushViewController(new BLViewController, true); };
        BLDiscoveryRoutes::Table& routes = BLDiscoveryRoutes::table();
        routes.jumpPageByAdInfo = [this, push](const BLAd& ad) {
            jumps.append({QStringLiteral("banner"), ad.linkType()});
            push();
        };
        routes.jumpAnthorListViewController = [this, push] {
            jumps.append({QStringLiteral("anthors")});
            push();
        };
        routes.jumpLivePrewViewController = [this, push] {
            jumps.append({QStringLiteral("prew")});
            push();
        };
    }
};

} // namespace

TEST_F(HeaderDoubleTap, TwoQuickTapsOpenOnePage)
{
    const DoubleTapCase cases[] = {
        {"web page banner", QJsonObject{{"picUrl", ""}, {"linkType", 2}, {"link", "https://127.0.0.1/a"}}, bannerView},
        {"user page banner", QJsonObject{{"picUrl", ""}, {"linkType", 3}, {"link", R"({"uid": 8})"}}, bannerView},
        {"resident hosts", QJsonObject{{"picUrl", ""}, {"linkType", 2}, {"link", "https://127.0.0.1/a"}}, hostsButton},
        {"upcoming lives", QJsonObject{{"picUrl", ""}, {"linkType", 2}, {"link", "https://127.0.0.1/a"}}, upcomingButton},
    };
    for (const DoubleTapCase& c : cases) {
        SCOPED_TRACE(c.name);
        jumps.clear();
        const QJsonObject header{{"advInfoList", QJsonArray{c.banner}}, {"liveHostCount", 4}, {"previewLiveCount", 3}};
        answer(QStringLiteral("/room/homepage"),
               bltest::CannedReply::envelope(200, QStringLiteral("ok"), QJsonDocument(header).toJson(QJsonDocument::Compact)));
        bltest::ScreenHarness harness;
        auto* feed = harness.show<BLDiscoveryViewController>();
        ASSERT_TRUE(waitForRequests(QStringLiteral("/room/homepage"), 1, harness));
        pushPagesLikeTheRouter(harness);

        QWidget* target = c.target(feed->tableHeaderView());
        harness.tap(target);
        harness.tap(target);
        harness.settle();

        EXPECT_EQ(jumps.size(), 1);
        EXPECT_EQ(harness.navigationController()->viewControllers().size(), 2);
        // Back on the feed, a tap opens again.
        harness.navigationController()->popViewController(false);
        harness.settle();
        harness.tap(c.target(feed->tableHeaderView()));
        EXPECT_EQ(jumps.size(), 2);
        server.clear();
    }
}

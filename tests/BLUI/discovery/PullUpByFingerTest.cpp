// A finger on the paged discovery lists, through the automation channel as
// a user's touch: a pull-up made before the first page has come, or after
// it failed, asks for nothing, neither then nor once the first page shows.
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "BLCore/BLHttpRequestManager.h"
#include "platform/Profile.h"
#include "platform/automation/AutomationServer.h"
#include "platform/ui/Refresh.h"

#include "DiscoveryFixture.h"
#include "support/AutomationClient.h"

#include <QJsonDocument>

#include <memory>

namespace {

// A page of resident hosts, as "/user/queryAnchors" lists them.
QByteArray anthorsBody(int count, qint64 firstId)
{
    QJsonArray users;
    for (qint64 id = firstId; id < firstId + count; ++id)
        users.append(QJsonObject{{"id", id}, {"nickname", QStringLiteral("播主%1").arg(id)}});
    return QJsonDocument(QJsonObject{{"data", users}, {"cursor", firstId + count}}).toJson(QJsonDocument::Compact);
}

QByteArray cardsBody(int count, qint64 firstId)
{
    return discoverytest::pageBody(discoverytest::cards(count, firstId));
}

struct FingerCase {
    const char* name;
    const char* path;
    QByteArray (*body)(int count, qint64 firstId);
    // Shows the list; under a root screen when it is pushed in the client.
    BLViewController* (*open)(bltest::ScreenHarness& harness);
};

template <class List>
BLViewController* pushed(bltest::ScreenHarness& harness)
{
    harness.show<BLViewController>();
    return harness.show<List>();
}

BLViewController* homeFeed(bltest::ScreenHarness& harness)
{
    return harness.show<BLDiscoveryViewController>();
}

const FingerCase kLists[] = {
    {"upcoming lives", "/room/preview_timeline", cardsBody, pushed<BLLivePrewViewController>},
    {"resident hosts", "/user/queryAnchors", anthorsBody, pushed<BLAnthorListViewController>},
    {"global feed", "/room/globalTimeline", cardsBody, pushed<BLTestDiscoveryViewController>},
    {"home feed", "/room/homeTimeline", cardsBody, homeFeed},
};

class PullUpByFinger : public discoverytest::DiscoveryTest {
protected:
    static void SetUpTestSuite()
    {
        QString error;
        s_server = platform::AutomationServer::listen(platform::Profile::filePath(QStringLiteral("finger.sock")), &error);
        ASSERT_NE(s_server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(finger.connectTo(s_server->path())); }

    // A finger moved over the list's table; true once it has lifted.
    bool drag(double dy)
    {
        const QJsonObject answer = finger.call(
            QStringLiteral("drag"), QJsonObject{{"name", "tableView"}, {"dx", 0}, {"dy", dy}, {"ms", 300}});
        EXPECT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
        return answer.value("ok").toBool();
    }

    // Every answer on its way has come and what it started has run.
    void settle(bltest::ScreenHarness& harness)
    {
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        for (int turn = 0; turn < 5; ++turn)
            harness.settle(std::chrono::milliseconds(500));
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        harness.settle();
    }

    static int rows(BLViewController* list)
    {
        platform::TableView* table = list->tableView();
        return table->numberOfSections() ? table->numberOfRowsInSection(0) : 0;
    }

    // The first request of the path answers `first`; every later one a
    // further full page, which a list that asks for it shows.
    void answerFirstThenMore(const FingerCase& list, bltest::CannedReply first)
    {
        auto asked = std::make_shared<int>(0);
        answer(QString::fromLatin1(list.path), [asked, first, list](const bltest::RecordedRequest&) {
            if ((*asked)++ == 0)
                return first;
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), list.body(20, 100));
        });
    }

    static inline platform::AutomationServer* s_server = nullptr;
    bltest::AutomationClient finger;
};

} // namespace

TEST_F(PullUpByFinger, APullUpBeforeTheFirstPageDoesNotFireOnceItComes)
{
    for (const FingerCase& list : kLists) {
        SCOPED_TRACE(list.name);
        server.clear();
        std::function<void()> release;
        bltest::CannedReply first = bltest::CannedReply::envelope(200, QStringLiteral("ok"), list.body(20, 1));
        first.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        answerFirstThenMore(list, first);
        bltest::ScreenHarness harness;
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));

        ASSERT_TRUE(drag(-240)) << "a pull-up while the first page is on its way";
        release();
        settle(harness);

        EXPECT_EQ(requestCount(QString::fromLatin1(list.path)), 1) << "no further page was asked for";
        EXPECT_EQ(rows(screen), 20);
        EXPECT_FALSE(toasts(harness).contains(QStringLiteral("没有更多数据了")));
        EXPECT_EQ(platform::refreshFooter(screen->tableView())->state(), platform::RefreshComponent::State::Idle);
    }
}

TEST_F(PullUpByFinger, APullUpAfterAFailedFirstPageDoesNotFireOnceAPullDownBringsIt)
{
    for (const FingerCase& list : kLists) {
        SCOPED_TRACE(list.name);
        server.clear();
        answerFirstThenMore(list, bltest::CannedReply::envelope(500, QStringLiteral("开小差了")));
        bltest::ScreenHarness harness;
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(waitForRequests(QString::fromLatin1(list.path), 1, harness));
        settle(harness);

        ASSERT_TRUE(drag(-240)) << "a pull-up over the failed list";
        settle(harness);
        ASSERT_EQ(requestCount(QString::fromLatin1(list.path)), 1);
        // The user pulls down; this time the page comes.
        platform::refreshHeader(screen->tableView())->beginRefreshing();
        ASSERT_TRUE(waitForRequests(QString::fromLatin1(list.path), 2, harness));
        settle(harness);

        EXPECT_EQ(requestCount(QString::fromLatin1(list.path)), 2) << "the pull-down's page alone";
        EXPECT_EQ(rows(screen), 20);
        EXPECT_FALSE(toasts(harness).contains(QStringLiteral("没有更多数据了")));
        EXPECT_EQ(platform::refreshFooter(screen->tableView())->state(), platform::RefreshComponent::State::Idle);
    }
}

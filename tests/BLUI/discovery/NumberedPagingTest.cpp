// The lists paged by number (the home feed, the global feed, the upcoming
// lives) against a service that pages as the stand-in does: page n is the
// rows from (n - 1) * pageSize of the list as it is when the page is
// asked, so a live published or landed between two pages moves the rows
// under the pages. Whatever moves, a row never shows twice (a repeated
// room shows its latest record in its place), a pull-up after a short last
// page asks for that page again (so a live that lands there comes, and
// "没有更多数据了" when nothing new did), and a pull-up answered after a
// pull-down changes nothing.
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "platform/ui/Refresh.h"

#include "DiscoveryFixture.h"

#include <QHash>

#include <functional>

namespace numberedpaging {

namespace {

using discoverytest::Card;

// The service's list, in its order; a room's title may change.
class PagedService {
public:
    explicit PagedService(int lives)
    {
        for (int id = 1; id <= lives; ++id)
            append(id);
    }

    void publishFirst(qint64 id)
    {
        m_titles.insert(id, defaultTitle(id));
        m_order.prepend(id);
    }
    void append(qint64 id)
    {
        m_titles.insert(id, defaultTitle(id));
        m_order.append(id);
    }
    void retitle(qint64 id, const QString& title) { m_titles.insert(id, title); }
    QString title(qint64 id) const { return m_titles.value(id); }

    QByteArray page(const bltest::RecordedRequest& request) const
    {
        const qsizetype size = request.field(QStringLiteral("pageSize")).value_or(QString()).toLongLong();
        const qsizetype pageNo = request.field(QStringLiteral("pageNo")).value_or(QString()).toLongLong();
        QJsonArray records;
        for (qsizetype at = (qMax<qsizetype>(pageNo, 1) - 1) * size; at < m_order.size() && records.size() < size; ++at) {
            Card card;
            card.roomId = m_order.at(at);
            card.state = 1;
            card.title = m_titles.value(card.roomId);
            records.append(card.record());
        }
        return discoverytest::pageBody(records);
    }

private:
    static QString defaultTitle(qint64 id) { return QStringLiteral("第%1场预告").arg(id); }

    QList<qint64> m_order;
    QHash<qint64, QString> m_titles;
};

struct NumberedList {
    const char* name;
    QString path;
    std::function<BLViewController*(bltest::ScreenHarness&)> open;
};

template<class Screen>
BLViewController* pushed(bltest::ScreenHarness& harness)
{
    harness.show<BLViewController>();
    return harness.show<Screen>();
}

QList<NumberedList> numberedLists()
{
    return {
        {"home feed", QStringLiteral("/room/homeTimeline"), pushed<BLDiscoveryViewController>},
        {"global feed", QStringLiteral("/room/globalTimeline"), pushed<BLTestDiscoveryViewController>},
        {"upcoming lives", QStringLiteral("/room/preview_timeline"), pushed<BLLivePrewViewController>},
    };
}

// What happens between the pages.
enum class Act {
    PullUp,
    PullDown,
    Publish,      // a live that comes first in the list
    Land,         // a live that comes last
    Retitle,      // a live shown already gets a new title
    HeldPullUp,   // a pull-up whose answer waits for ReleasePullUp
    ReleasePullUp,
};

struct Step {
    Act act;
    qint64 id = 0;
};

struct Case {
    const char* name;
    int lives; // in the list when it opens
    QList<Step> steps;
    QList<qint64> shown;    // the rooms on screen at the end, in order
    const char* pagesAsked; // every request's page, in order
    bool saysNoMore;        // the last pull-up said "没有更多数据了"
};

QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

QList<Case> cases()
{
    using A = Act;
    return {
        {"a live published between pages: the row the pages share shows once, with its latest title",
         25,
         {{A::Publish, 26}, {A::Retitle, 20}, {A::PullUp}},
         range(1, 25),
         "1,2",
         false},
        {"a live landing on the short last page comes with the next pull-up",
         25,
         {{A::PullUp}, {A::Land, 26}, {A::PullUp}, {A::PullUp}},
         range(1, 26),
         "1,2,2,2",
         true},
        {"a live landing on a short first page comes with the next pull-up",
         5,
         {{A::Land, 6}, {A::PullUp}, {A::PullUp}},
         range(1, 6),
         "1,1,1",
         true},
        {"a pull-down between pages: the rows it left out come again, the rows it shows do not",
         25,
         {{A::PullUp}, {A::Publish, 26}, {A::PullDown}, {A::Publish, 27}, {A::PullUp}},
         QList<qint64>{26} + range(1, 25),
         "1,2,1,2",
         false},
        {"a late pull-up after a pull-down: its page shows nowhere and the next pull-up asks the page after the pull-down's",
         25,
         {{A::HeldPullUp}, {A::Publish, 26}, {A::PullDown}, {A::ReleasePullUp}, {A::PullUp}},
         QList<qint64>{26} + range(1, 25),
         "1,2,1,2",
         false},
    };
}

class NumberedPaging : public discoverytest::DiscoveryTest {
protected:
    static QStringList shownTitles(BLViewController* list)
    {
        QStringList titles;
        platform::TableView* table = list->tableView();
        const int rows = table->numberOfSections() ? table->numberOfRowsInSection(0) : 0;
        for (int row = 0; row < rows; ++row)
            titles << list->tableTarget()->rowNodeAtIndexPath({0, row})->title();
        return titles;
    }

    QString pagesAsked(const QString& path) const
    {
        QStringList pages;
        for (const bltest::RecordedRequest& request : requestsTo(path))
            pages << field(request, QStringLiteral("pageNo"));
        return pages.join(u',');
    }

    // Runs a step; a pull waits for its answer, a held one for its request.
    void run(const Step& step, PagedService& service, BLViewController* list, const QString& path,
             bltest::ScreenHarness& harness)
    {
        const int before = requestCount(path);
        switch (step.act) {
        case Act::Publish:
            service.publishFirst(step.id);
            return;
        case Act::Land:
            service.append(step.id);
            return;
        case Act::Retitle:
            service.retitle(step.id, QStringLiteral("第%1场预告（改期）").arg(step.id));
            return;
        case Act::PullDown:
            platform::refreshHeader(list->tableView())->beginRefreshing();
            break;
        case Act::PullUp:
            platform::refreshFooter(list->tableView())->beginRefreshing();
            break;
        case Act::HeldPullUp:
            holdNext = true;
            platform::refreshFooter(list->tableView())->beginRefreshing();
            ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(path) == before + 1; }));
            return;
        case Act::ReleasePullUp:
            ASSERT_TRUE(release);
            std::exchange(release, {})();
            harness.settle(std::chrono::milliseconds(300));
            return;
        }
        ASSERT_TRUE(waitForRequests(path, before + 1, harness));
    }

    bool holdNext = false;
    std::function<void()> release;
};

} // namespace

TEST_F(NumberedPaging, RowsShowOnceAndAShortLastPageIsAskedAgain)
{
    for (const NumberedList& list : numberedLists()) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(list.name);
            SCOPED_TRACE(c.name);
            server.clear();
            PagedService service(c.lives);
            answer(list.path, [this, &service](const bltest::RecordedRequest& request) {
                bltest::CannedReply reply
                    = bltest::CannedReply::envelope(200, QStringLiteral("ok"), service.page(request));
                if (std::exchange(holdNext, false))
                    reply.heldBack = [this](std::function<void()> answer) { release = std::move(answer); };
                return reply;
            });
            bltest::ScreenHarness harness;
            BLViewController* screen = list.open(harness);
            ASSERT_TRUE(waitForRequests(list.path, 1, harness));
            for (const Step& step : c.steps)
                run(step, service, screen, list.path, harness);

            QStringList expected;
            for (const qint64 id : c.shown)
                expected << service.title(id);
            EXPECT_EQ(shownTitles(screen), expected);
            EXPECT_EQ(pagesAsked(list.path), QString::fromLatin1(c.pagesAsked));
            EXPECT_EQ(toasts(harness).contains(QStringLiteral("没有更多数据了")), c.saysNoMore) << toasts(harness).join(u'|').toStdString();
            EXPECT_EQ(platform::refreshFooter(screen->tableView())->state(), platform::RefreshComponent::State::Idle);
            release = {};
        }
    }
}

} // namespace numberedpaging

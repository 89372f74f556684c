// A user page scrolled through 200 lives (live rooms, so every row runs
// its icon animation): how many row cells and running frame timers exist
// against the rows on screen (goal: at most twice), and the time to append
// a page of 20 lives. The fan list of 25 scrolled down and up 12 times:
// the cells it holds and the memory it keeps (goal: flat after the first
// round).
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Profile/BLFriendTableViewModel.h"
#include "BLUI/Profile/BLFriendViewController.h"
#include "BLUI/Profile/BLUserViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "bench/support/ResidentMemory.h"

namespace {

// The user page with its lives handed in instead of asked for.
class BenchPage : public BLUserViewController {
public:
    void show(const QList<BLRoom>& rooms)
    {
        tableViewModel().resetTableData(rooms, std::nullopt, [this](const BLTableData& d) { reloadTableViewNormal(d); });
    }
    void append(const QList<BLRoom>& rooms)
    {
        tableViewModel().addToTableData(rooms, std::nullopt, [this](const BLTableData& d) { reloadTableViewNormal(d); });
    }

protected:
    QWidget* tableHeaderView() override { return liveView(); }
};

QList<BLRoom> liveRooms(int count, qint64 firstId)
{
    QList<BLRoom> rooms;
    for (int i = 0; i < count; ++i) {
        BLRoom room;
        room.setRoomID(firstId + i);
        room.setRoomState(4);
        room.setTitle(QStringLiteral("直播 %1").arg(firstId + i));
        rooms << room;
    }
    return rooms;
}

int runningTimers(QWidget* root)
{
    int running = 0;
    for (auto* view : root->findChildren<platform::ImageView*>())
        running += view->isAnimating() ? 1 : 0;
    return running;
}

void BM_ScrollUserPageThrough200Lives(benchmark::State& state)
{
    platform::Window window;
    auto* page = new BenchPage;
    window.setRootViewController(page);
    window.makeKeyAndVisible();
    QApplication::processEvents();
    page->show(liveRooms(200, 1));
    platform::TableView* table = page->tableView();
    double visibleMax = 0;
    double cellsMax = 0;
    double timersMax = 0;
    for (auto _ : state) {
        for (double y = 0; y < table->contentSize().height(); y += 120) {
            table->setContentOffset(QPointF(0, y));
            QApplication::processEvents();
            visibleMax = std::max<double>(visibleMax, table->visibleCells().size());
            cellsMax = std::max<double>(cellsMax, table->liveCellCount());
            timersMax = std::max<double>(timersMax, runningTimers(table));
        }
        table->setContentOffset(QPointF(0, 0));
    }
    state.counters["visible_rows"] = visibleMax;
    state.counters["live_cells"] = cellsMax;
    state.counters["running_timers"] = timersMax;
}
BENCHMARK(BM_ScrollUserPageThrough200Lives)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppendAPageOf20Lives(benchmark::State& state)
{
    platform::Window window;
    auto* page = new BenchPage;
    window.setRootViewController(page);
    window.makeKeyAndVisible();
    QApplication::processEvents();
    page->show(liveRooms(20, 1));
    qint64 next = 21;
    for (auto _ : state) {
        page->append(liveRooms(20, next));
        next += 20;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AppendAPageOf20Lives)->Iterations(10)->Unit(benchmark::kMillisecond);

QList<BLFriend> fans(int count)
{
    QList<BLFriend> list;
    for (int i = 0; i < count; ++i) {
        BLUser user;
        user.setUid(100 + i);
        user.setName(QStringLiteral("粉丝%1").arg(i));
        user.setIntroduction(QStringLiteral("简介"));
        BLFriend fan;
        fan.setUser(user);
        list << fan;
    }
    return list;
}

// One round: down to the last row and back up, a finger's step at a time.
void scrollRound(platform::TableView* table)
{
    const double bottom = table->contentSize().height() - table->height();
    for (double y = 0; y <= bottom; y += 40) {
        table->setContentOffset(QPointF(0, y));
        QApplication::processEvents();
    }
    for (double y = bottom; y >= 0; y -= 40) {
        table->setContentOffset(QPointF(0, y));
        QApplication::processEvents();
    }
}

void BM_ScrollFanListTwelveRounds(benchmark::State& state)
{
    platform::Window window;
    auto* list = new BLFriendViewController(false);
    window.setRootViewController(new BLNavigationController(list));
    window.makeKeyAndVisible();
    QApplication::processEvents();
    // The rows handed in; the list's own refresh fails against the closed
    // port and keeps them.
    BLFriendTableViewModel model;
    model.resetTableData(fans(25), [list](const BLTableData& data) { list->reloadTableView(data); });
    platform::TableView* table = list->tableView();
    scrollRound(table);
    const double cellsAfterFirst = table->liveCellCount();
    const long memoryAfterFirst = blbench::retainedKiB();
    for (auto _ : state) {
        for (int round = 2; round <= 12; ++round)
            scrollRound(table);
    }
    state.counters["live_cells_round_1"] = cellsAfterFirst;
    state.counters["live_cells_round_12"] = table->liveCellCount();
    state.counters["retained_growth_KiB"] = double(blbench::retainedKiB() - memoryAfterFirst);
}
BENCHMARK(BM_ScrollFanListTwelveRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The page asks for its profile: a loopback port where nothing listens
    // keeps every request on this machine.
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:1/api/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

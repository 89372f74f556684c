// The home feed: the time from creating the screen to the cached first
// page on screen (the refresh fails at once against a closed loopback
// port), the time to merge and reload the tenth page, and the cell widgets
// and resident memory the table holds after ten pages scrolled through.
#include "BLCore/BLHttpSettings.h"
#include "BLCore/NSFileManager+BL.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/ResidentMemory.h"

#include <unistd.h>

namespace {

// Twenty records a page; page(n) gives room ids n * 20 to n * 20 + 19, so no two pages share a
// room id.
constexpr int kPageSize = 20;

// Builds one feed page as JSON, each record pairing a user object with a room object. For page 9,
// record 3 has room id 183, user id 183 % 7 + 1 = 2, and price 9.9 because 3 % 3 == 0.
QJsonArray page(int number)
{
    QJsonArray records;
    for (int i = 0; i < kPageSize; ++i) {
        const qint64 id = qint64(number) * kPageSize + i;
        records.append(QJsonObject{
            {"userResp", QJsonObject{{"id", id % 7 + 1}, {"nickname", QStringLiteral("主播%1").arg(id % 7)}}},
            {"roomResq", QJsonObject{{"roomId", id}, {"title", QStringLiteral("房间%1").arg(id)}, {"status", 4},
                                     {"onlineNumber", id * 13}, {"price", i % 3 == 0 ? 9.9 : 0.0}}}});
    }
    return records;
}

using blbench::residentKiB;

// The discovery screen inside a navigation controller, set as the root of a window that is shown
// as soon as the Feed is made.
struct Feed {
    platform::Window window;
    BLDiscoveryViewController* screen = new BLDiscoveryViewController;
    Feed()
    {
        window.setRootViewController(new BLNavigationController(screen));
        window.makeKeyAndVisible();
    }
    int rows() const
    {
        platform::TableView* table = screen->tableView();
        // Counts only section 0, and gives 0 while the table or its sections do not exist yet.
        return table && table->numberOfSections() ? table->numberOfRowsInSection(0) : 0;
    }
    void waitForRows()
    {
        // Runs the event loop in 1 ms slices and returns only once section 0 has a row.
        while (rows() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
};

void CachedFirstPageOnScreen(benchmark::State& state)
{
    // Saved once, before the loop, so that every screen made in it finds page 0 in the cache.
    BLFileManager::saveArray(page(0), QStringLiteral("discovery"), QStringLiteral("discovery"));
    for (auto _ : state) {
        Feed feed;
        feed.waitForRows();
        benchmark::DoNotOptimize(feed.rows());
    }
}
BENCHMARK(CachedFirstPageOnScreen)->Unit(benchmark::kMillisecond);

// Nine pages on screen, then the tenth merged in and the table reloaded.
void MergeAndReloadTenthPage(benchmark::State& state)
{
    Feed feed;
    feed.waitForRows();
    // The view model is needed to turn parsed entries into table sections the same way the screen
    // does.
    BLDiscoveryViewModel& model = feed.screen->viewModel();
    QList<BLDiscovery> entries;
    for (int number = 0; number < 9; ++number)
        entries.append(BLDiscovery::parseWithDiscoveryDictArray(page(number)));
    // The nine-page sections are built once, outside the loop, and copied back in before each
    // iteration.
    const BLTableSectionArray nine = model.buildDiscoveryArrayWith(entries);
    const QList<BLDiscovery> tenth = BLDiscovery::parseWithDiscoveryDictArray(page(9));
    for (auto _ : state) {
        // Restoring the nine pages and reloading them is left out of the timing, so only the merge
        // and the reload with the tenth page are measured.
        state.PauseTiming();
        *feed.screen->data() = nine;
        feed.screen->reloadTableView();
        state.ResumeTiming();
        const BLTableSectionArray merged
            = BLDiscoveryViewModel::mergeRowNodeArray(*feed.screen->data(), model.buildDiscoveryArrayWith(tenth));
        // Clears and refills the screen's own container instead of swapping it, so the reload
        // reads the merged sections.
        feed.screen->data()->clear();
        feed.screen->data()->append(merged);
        feed.screen->reloadTableView();
    }
    state.counters["rows"] = feed.rows();
}
BENCHMARK(MergeAndReloadTenthPage)->Unit(benchmark::kMillisecond);

void TenPagesScrolledThrough(benchmark::State& state)
{
    // Read before the screen exists, so the delta covers the screen, its table and all ten pages.
    const long before = residentKiB();
    Feed feed;
    feed.waitForRows();
    QList<BLDiscovery> entries;
    for (int number = 0; number < 10; ++number)
        entries.append(BLDiscovery::parseWithDiscoveryDictArray(page(number)));
    // All ten pages (200 records) go in at once rather than page by page.
    feed.screen->buidDataAndReloadData(entries);
    platform::TableView* table = feed.screen->tableView();
    for (auto _ : state) {
        // The last offset is content height minus table height. With content 4000 and height 600,
        // the end is 3400, so the offsets run 0, 120, … 3360: 29 steps.
        const double end = table->contentSize().height() - table->height();
        for (double y = 0; y < end; y += 120)
            table->setContentOffset(QPointF(0, y));
    }
    state.counters["rows"] = feed.rows();
    state.counters["visibleCells"] = table->visibleCells().size();
    // Compared with visibleCells, this shows how many cell widgets the table keeps beyond those on
    // screen.
    state.counters["liveCells"] = table->liveCellCount();
    state.counters["residentDeltaKiB"] = double(residentKiB() - before);
}
BENCHMARK(TenPagesScrolledThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is made, so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    // Points the profile, and with it the cache written for the first benchmark, at a fresh folder
    // that is deleted when main returns.
    qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    QApplication app(argc, argv);
    // Nothing answers here: the refresh fails at once, on this machine.
    BLHttpSettings::setApiRoot(QStringLiteral("http://127.0.0.1:1/api/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

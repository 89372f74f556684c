// Tables and the image cache: the time to reload and lay out a table of
// 1,000 rows (and to scroll through it), and the memory the shared image
// cache takes for 100 avatars. The blur view: the time to copy and blur what
// lies behind it, a navigation bar's strip and a whole screen.
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Common/BLTableTarget.h"
#include "platform/ImageCache.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/ResidentMemory.h"

#include <unistd.h>

namespace {

class RowCell : public BLBaseTableViewCell {
public:
    using BLBaseTableViewCell::BLBaseTableViewCell;
    platform::Label* title = nullptr;
    void initializeOnCellLoaded() override { title = new platform::Label(contentView()); }
};

// A screen-like delegate that makes cells the way the list screens do.
class Screen : public QObject, public platform::TableViewDataSource {
public:
    BLTableTarget* target = nullptr;
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override
    {
        auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<RowCell>(table);
        cell->title->setText(target->rowNodeAtIndexPath(path)->title());
        return cell;
    }
    int numberOfRowsInSection(platform::TableView*, int) override { return 0; }
};

BLTableData thousandRows()
{
    auto section = std::make_shared<BLTableSectionNode>();
    for (int i = 0; i < 1000; ++i) {
        auto row = std::make_shared<BLTableRowNode>();
        row->setTitle(QStringLiteral("第 %1 行").arg(i));
        row->setHeight(i % 3 == 0 ? 96 : 44);
        section->rowNodeArray().append(row);
    }
    return BLMakeTableData({section});
}

struct Table {
    Screen screen;
    BLTableTarget target;
    platform::TableView view;
    Table()
    {
        screen.target = &target;
        target.setDelegate(&screen);
        target.setTableData(thousandRows());
        platform::setFrame(&view, QRectF(0, 0, 375, 603));
        view.setDataSource(&target);
        view.setTableDelegate(&target);
    }
};

void TableReloadAndLayout1000Rows(benchmark::State& state)
{
    Table table;
    table.view.reloadData();
    for (auto _ : state) {
        table.view.reloadData();
        benchmark::DoNotOptimize(table.view.contentSize());
    }
    state.counters["liveCells"] = table.view.liveCellCount();
}
BENCHMARK(TableReloadAndLayout1000Rows)->Unit(benchmark::kMicrosecond);

void TableScrollThrough1000Rows(benchmark::State& state)
{
    Table table;
    table.view.reloadData();
    const double end = table.view.contentSize().height() - table.view.height();
    for (auto _ : state) {
        for (double y = 0; y < end; y += 22)
            table.view.setContentOffset(QPointF(0, y));
        table.view.setContentOffset(QPointF(0, 0));
    }
    state.counters["liveCells"] = table.view.liveCellCount();
}
BENCHMARK(TableScrollThrough1000Rows)->Unit(benchmark::kMillisecond);

using blbench::residentKiB;

// Avatars as the lists show them: 120 points at scale 2, decoded ARGB.
void ImageCacheHolding100Avatars(benchmark::State& state)
{
    QTemporaryDir folder;
    double cacheBytes = 0;
    double residentDelta = 0;
    for (auto _ : state) {
        platform::ImageCache cache(folder.path());
        const long before = residentKiB();
        for (int i = 0; i < 100; ++i) {
            QImage avatar(240, 240, QImage::Format_ARGB32_Premultiplied);
            avatar.fill(QColor::fromHsv(i * 3, 180, 200));
            cache.storeImage(avatar, QStringLiteral("https://img.example.com/avatar/%1.jpg").arg(i), false);
        }
        cacheBytes = double(cache.memoryCost());
        residentDelta = double(residentKiB() - before) * 1024;
        benchmark::DoNotOptimize(cache.memoryCount());
    }
    state.counters["cacheBytes"] = cacheBytes;
    state.counters["residentDeltaBytes"] = residentDelta;
}
BENCHMARK(ImageCacheHolding100Avatars)->Unit(benchmark::kMillisecond)->Iterations(5);

// Over a screen of coloured rows with text, the way a list lies behind
// the navigation bar or a finished live's page.
void BlurViewRefresh(benchmark::State& state)
{
    platform::View screen;
    screen.setGeometry(0, 0, 375, 667);
    for (int i = 0; i < 24; ++i) {
        auto* row = new platform::View(&screen);
        row->setBackgroundColor(QColor::fromHsv(i * 15, 200, 220));
        row->setGeometry(0, i * 28, 375, 28);
        auto* label = new platform::Label(row);
        label->setText(QStringLiteral("第 %1 行").arg(i));
        label->setGeometry(12, 4, 300, 20);
    }
    auto* blur = new platform::VisualEffectView(platform::VisualEffectView::BlurStyle::Dark, &screen);
    blur->setGeometry(0, 0, 375, int(state.range(0)));
    screen.show();
    for (auto _ : state)
        blur->refreshBackdrop();
}
BENCHMARK(BlurViewRefresh)->Arg(64)->Arg(667)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

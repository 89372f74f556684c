/*
 * Shows queued gifts in a table of at most two rows and drops one per timer tick. receiveGift
 * appends to m_giftArray, shows the view and starts one repeating timer. Each tick removes the
 * oldest gift, then reloads and scrolls. When the queue runs empty it reloads once more, destroys
 * the timer and hides. The table's data source reads the front two entries of the same queue. A
 * separate banner path, showOneGift and stopOneGift, slides one gift at a time in from the left,
 * consumes the same queue front and marks itself in m_showing.
 */
#include "BLUI/Live/BLReceiveGiftView.h"

#include "BLUI/Live/BLReceiveGiftCell.h"
#include "BLUI/Live/BLShowReceiveGiftView.h"
#include "platform/Dispatch.h"
#include "platform/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double bannerHeight = 52;
    double bannerShownHeight = 50;
} kReceiveGiftViewStyle;

} // namespace

BLReceiveGiftView::BLReceiveGiftView(QWidget* parent)
    : platform::View(parent)
{
    setObjectName(QStringLiteral("receiveGiftView"));
    auto* table = new platform::TableView(platform::TableView::Style::Plain);
    table->setObjectName(QStringLiteral("gitTableView"));
    table->setDataSource(this);
    table->setTableDelegate(this);
    // User scrolling is off; only reloadAndScroll moves the rows.
    table->setScrollEnabled(false);
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    platform::setBackgroundColor(table, Qt::transparent);
    // Every cell comes from this factory, which is what makes the static_cast in
    // cellForRowAtIndexPath hold.
    table->registerCellClass(QString::fromLatin1(BLReceiveGiftCell::kReuseIdentifier),
                             [](const QString& identifier) { return new BLReceiveGiftCell(identifier); });
    platform::addSubview(this, table);
    platform::Constraints::make(table).left(0).top(0).right(0).height(kTableHeight);
    m_gitTableView = table;
}

BLReceiveGiftView::~BLReceiveGiftView() = default;

bool BLReceiveGiftView::isTimerRunning() const
{
    // This is false when there is no timer, and also when close() has invalidated the one still
    // held.
    return m_timer && m_timer->isValid();
}

void BLReceiveGiftView::receiveGift(const BLGoods& gift)
{
    // show() runs before the append; setVisible emits shownChanged(true) only if the strip was
    // hidden.
    show();
    m_giftArray.append(gift);
    // A gift queued behind the two shown ones changes nothing on screen;
    // redrawing the rows for it would only cost a busy room.
    if (m_giftArray.size() <= kVisibleRows)
        reloadAndScroll();
    // For example, gifts arriving at t = 0 and t = 1 leave at t = 3 and t = 6, because the second
    // gift joins the running timer.
    if (!m_timer)
        m_timer = platform::Timer::scheduledTimer(kDropSeconds, true,
                                                  [this](platform::Timer&) { reloadGiftTableView(); });
}

void BLReceiveGiftView::reloadGiftTableView()
{
    // The guard covers a tick that finds the queue already empty.
    if (!m_giftArray.isEmpty())
        m_giftArray.removeFirst();
    if (m_giftArray.isEmpty()) {
        if (m_gitTableView)
            m_gitTableView->reloadData();
        // Destroying the timer inside its own tick is allowed.
        m_timer.reset();
        hide();
        return;
    }
    reloadAndScroll();
}

// The first visible row is the oldest gift while it is alone, else the
// second oldest's row is scrolled to the top.
void BLReceiveGiftView::reloadAndScroll()
{
    if (!m_gitTableView)
        return;
    m_gitTableView->reloadData();
    // With the queue [A, B], row 1 (B) is scrolled to the top; with [A] alone, row 0 is.
    const int row = m_giftArray.size() == 1 ? 0 : 1;
    m_gitTableView->scrollToRowAtIndexPath({0, row}, platform::ScrollView::ScrollPosition::Top, true);
}

void BLReceiveGiftView::setVisible(bool visible)
{
    // The state changes only when the hidden flag equals the requested visibility. Calling show()
    // twice therefore emits once.
    const bool changes = isHidden() == visible;
    platform::View::setVisible(visible);
    if (changes)
        emit shownChanged(visible);
}

void BLReceiveGiftView::close()
{
    // The spent timer stays in the field: close is the strip's last call.
    if (m_timer)
        m_timer->invalidate();
    // Once the pointer is cleared, reloadAndScroll returns early and the empty-queue reload is
    // skipped.
    m_gitTableView = nullptr;
}

// ---- The rows --------------------------------------------------------------------------

int BLReceiveGiftView::numberOfRowsInSection(platform::TableView*, int)
{
    // A queue of five gives two rows; the other three wait.
    return int(std::min<qsizetype>(m_giftArray.size(), kVisibleRows));
}

platform::TableViewCell* BLReceiveGiftView::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                  const platform::IndexPath& indexPath)
{
    auto* cell = static_cast<BLReceiveGiftCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(BLReceiveGiftCell::kReuseIdentifier), indexPath));
    // The row is checked against the queue before the gift is read.
    if (indexPath.row >= 0 && indexPath.row < m_giftArray.size())
        cell->setGift(m_giftArray.at(indexPath.row));
    return cell;
}

double BLReceiveGiftView::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return kRowHeight;
}

// ---- The banner mode ---------------------------------------------------------------------

void BLReceiveGiftView::showOneGift()
{
    if (m_giftArray.isEmpty())
        return;
    m_showing = true;
    // The banner starts 52 high just left of the view (x = -250). It slides to x = 0 at height 50
    // over 1.0 s, waits another 1.0 s, then stopOneGift runs. The guarded pointers skip that step
    // if the strip or the banner is gone by then.
    auto* banner =
        new BLShowReceiveGiftView(QRectF(-kBannerWidth, 0, kBannerWidth, kReceiveGiftViewStyle.bannerHeight));
    platform::addSubview(this, banner);
    banner->show();
    banner->setGift(m_giftArray.first());
    QPointer<BLReceiveGiftView> self(this);
    QPointer<BLShowReceiveGiftView> weakBanner(banner);
    platform::animate(
        kBannerSeconds,
        [&] { platform::setFrame(banner, QRectF(0, 0, kBannerWidth, kReceiveGiftViewStyle.bannerShownHeight)); },
        [self, weakBanner](bool) {
            platform::dispatch::mainAfter(std::chrono::milliseconds(qint64(kBannerSeconds * 1000)), [self, weakBanner] {
                if (self && weakBanner)
                    self->stopOneGift(weakBanner);
            });
        });
}

void BLReceiveGiftView::stopOneGift(BLShowReceiveGiftView* banner)
{
    if (!banner)
        return;
    QPointer<BLReceiveGiftView> self(this);
    QPointer<BLShowReceiveGiftView> weakBanner(banner);
    platform::animate(
        kBannerSeconds,
        [&] {
            platform::setFrame(banner,
                               QRectF(-kBannerWidth, 0, kBannerWidth, kReceiveGiftViewStyle.bannerShownHeight));
        },
        [self, weakBanner](bool) {
            if (!self)
                return;
            // The front gift is removed only after its banner has slid out. The next gift then
            // gets a new banner, until the queue is empty and the strip hides.
            if (!self->m_giftArray.isEmpty())
                self->m_giftArray.removeFirst();
            if (weakBanner)
                weakBanner->deleteLater();
            if (!self->m_giftArray.isEmpty())
                return self->showOneGift();
            self->m_showing = false;
            self->hide();
        });
}

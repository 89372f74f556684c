/*
 * Implements the paging rules declared in the header. Each request goes through the screen's fetch
 * with a completion from guarded(), which records the generation at call time. Every pull-down
 * bumps the generation, so answers from older pull-downs, or from pull-ups they replaced, are
 * dropped. The two running flags and stored request ids let a new pull stop the request still in
 * flight. Header and footer calls are skipped when no table, header or footer is there.
 */
#include "BLUI/Common/BLPagedList.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "platform/ui/Refresh.h"
#include "platform/ui/TableView.h"

namespace {

// The look: the text a pull-up past the last page shows.
constexpr struct {
    // The text is passed through localization before it is shown.
    const char* noMoreDataText = "没有更多数据了";
} kPagedListStyle;

} // namespace

BLPagedList::BLPagedList(Fetch fetch, Stop stop, Rules rules)
    : m_fetch(std::move(fetch))
    , m_stop(std::move(stop))
    , m_rules(rules)
{
}

void BLPagedList::attach(platform::TableView* table)
{
    m_table = table;
    // Attaching after firstPageShown, or after a successful pull-down, shows the footer at once.
    setFooterHidden(!m_hasFirstPage);
}

BLPagedList::Done BLPagedList::guarded(void (BLPagedList::*answered)(const Page&, quint64))
{
    QPointer<BLPagedList> self(this);
    // The generation is captured now. In pullDown it has already been bumped, so the answer
    // matches; a later pull-down makes it stale.
    const quint64 generation = m_generation;
    return [self, answered, generation](const Page& page) {
        if (self) {
            (self->*answered)(page, generation);
            return;
        }
        // A request kept beyond its screen: its failure is still told.
        if (!page.success)
            BLToast::showToast(page.message);
    };
}

void BLPagedList::pullDown()
{
    // A pull-down stops any pull-up first, so the pull-up's answer can no longer append rows.
    stopPullUp();
    // A pull-down still on its way is replaced: its answer is of no use.
    if (!m_pullDownId.isEmpty() && m_stop)
        m_stop(std::exchange(m_pullDownId, QString()));
    ++m_generation;
    m_pullDownRunning = true;
    const QString requestId = m_fetch(Pull::Down, guarded(&BLPagedList::pullDownAnswered));
    // An answer given at once (a request held back) has ended it already.
    m_pullDownId = m_pullDownRunning ? requestId : QString();
}

void BLPagedList::pullDownAnswered(const Page& page, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_pullDownRunning = false;
    m_pullDownId.clear();
    if (page.success) {
        m_hasFirstPage = true;
        // Example: a full page (isEmpty false, noMore true) under the default rules keeps the
        // footer visible; an empty page hides it.
        setFooterHidden(page.isEmpty || (m_rules.noMoreHidesFooter && page.noMore));
    } else {
        BLToast::showToast(page.message);
    }
    // The header ends on both success and failure. A failed pull-down does not touch
    // m_hasFirstPage.
    endHeader();
}

void BLPagedList::pullUp()
{
    if (!m_hasFirstPage || m_pullDownRunning || m_pullUpRunning) {
        // Nothing to append to yet, or the rows are being replaced.
        if (!m_pullUpRunning)
            endFooter();
        return;
    }
    m_pullUpRunning = true;
    const QString requestId = m_fetch(Pull::Up, guarded(&BLPagedList::pullUpAnswered));
    m_pullUpId = m_pullUpRunning ? requestId : QString();
}

void BLPagedList::pullUpAnswered(const Page& page, quint64 generation)
{
    // The running check drops an answer that arrives after stopPullUp has ended this pull-up.
    if (generation != m_generation || !m_pullUpRunning)
        return;
    m_pullUpRunning = false;
    m_pullUpId.clear();
    endFooter();
    if (!page.success) {
        if (m_rules.toastsPullUpFailure)
            BLToast::showToast(page.message);
        return;
    }
    // An empty page after a pull-up shows the no-more-data text only when the rules ask for it;
    // the footer stays unless noMore hides it.
    if (page.isEmpty && m_rules.toastsNoMoreData)
        BLToast::showToast(BLLocalizedString(QString::fromUtf8(kPagedListStyle.noMoreDataText)));
    if (m_rules.noMoreHidesFooter && page.noMore)
        setFooterHidden(true);
}

void BLPagedList::firstPageShown()
{
    // The footer is shown at once, so a pull-up can follow rows taken from a cache.
    m_hasFirstPage = true;
    setFooterHidden(false);
}

void BLPagedList::stopPullUp()
{
    if (!m_pullUpRunning)
        return;
    // The flag is cleared before m_stop runs, so any answer the stop triggers is ignored by
    // pullUpAnswered.
    m_pullUpRunning = false;
    if (!m_pullUpId.isEmpty() && m_stop)
        m_stop(std::exchange(m_pullUpId, QString()));
    endFooter();
}

void BLPagedList::setFooterHidden(bool hidden)
{
    if (platform::RefreshBackFooter* footer = m_table ? platform::refreshFooter(m_table) : nullptr)
        footer->setHidden(hidden);
}

void BLPagedList::endFooter()
{
    if (platform::RefreshBackFooter* footer = m_table ? platform::refreshFooter(m_table) : nullptr)
        footer->endRefreshing();
}

void BLPagedList::endHeader()
{
    if (platform::RefreshHeader* header = m_table ? platform::refreshHeader(m_table) : nullptr)
        header->endRefreshing();
}

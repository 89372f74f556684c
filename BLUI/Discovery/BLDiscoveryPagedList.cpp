/*
 * Shared setup for the paged list screens: setupTable puts a plain table under the navigation bar,
 * with a refresh header and footer whose work runs only while the screen exists, and
 * addRoundAvatar adds a circular avatar to a cell.
 */
#include "BLUI/Discovery/BLDiscoveryPagedList.h"

#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLMetrics.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Refresh.h"

#include <QPointer>
#include <QRegion>

namespace BLDiscoveryPagedList {

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double avatarSide = 56;
    double avatarLeft = 12;
} kDiscoveryPagedListStyle;

// Wraps work so it runs only if the screen still exists when it is called; the QPointer becomes
// null once the screen object is destroyed, so a late pull on a screen that is gone does nothing.
std::function<void()> whileAlive(BLViewController* screen, std::function<void()> work)
{
    return [guard = QPointer<BLViewController>(screen), work = std::move(work)] {
        if (guard)
            work();
    };
}

} // namespace

void setupTable(BLViewController* screen, std::function<void()> pullDown, std::function<void()> pullUp)
{
    screen->setupTableTarget();
    screen->setupTableView(platform::TableView::Style::Plain);
    platform::TableView* table = screen->tableView();
    table->setContentInset(platform::EdgeInsets{BLMetrics::kNavigationBarHeight, 0, 0, 0});
    platform::Constraints::make(table).top(0);
    platform::layoutIfNeeded(screen->view());
    // An offset of minus the top inset scrolls to the very top, so the first row starts just below
    // the bar.
    table->setContentOffset(QPointF(0, -BLMetrics::kNavigationBarHeight));
    platform::setRefreshHeader(table,
                               BLLiveTableHeaderView::headerWithRefreshingBlock(whileAlive(screen, std::move(pullDown))));
    platform::setRefreshFooter(table, platform::RefreshComponent::create<platform::RefreshBackFooter>(
                                          whileAlive(screen, std::move(pullUp))));
}

platform::ImageView* addRoundAvatar(QWidget* contentView)
{
    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("headImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // An ellipse region in the avatar's own square bounds is the inscribed circle, which clips the
    // square picture to a round one.
    avatar->setMask(QRegion(0, 0, int(kDiscoveryPagedListStyle.avatarSide), int(kDiscoveryPagedListStyle.avatarSide), QRegion::Ellipse));
    platform::addSubview(contentView, avatar);
    platform::Constraints::make(avatar).left(kDiscoveryPagedListStyle.avatarLeft).centerY().size(kDiscoveryPagedListStyle.avatarSide, kDiscoveryPagedListStyle.avatarSide);
    return avatar;
}

} // namespace BLDiscoveryPagedList

/*
 * Runs the resident-host list: a paged table whose pages come from the discovery service and are
 * merged into the friend view model, with a follow button on each row. The paged list decides when
 * to pull down or up, calls fetchPage, and can cancel a request by the id that fetchPage returns.
 * A follow tap first flips the row node and the model, then sends the change through the friend
 * service, and flips both back on a refusal. The follow-request helper tracks each host's pending
 * change.
 */
#include "BLUI/Discovery/BLAnthorListViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Discovery/BLAnthorCell.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryPagedList.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

namespace {

// Looks the UTF-8 text up in the app's localisation; the page's title, empty text and failure
// messages all pass through here.
QString localized(const char* text)
{
    return BLLocalizedString(QString::fromUtf8(text));
}

} // namespace

// The second lambda lets the paged list cancel a request by the id that fetchPage returned.
BLAnthorListViewController::BLAnthorListViewController()
    : m_service(new BLDiscoveryService(this))
    , m_friendService(new BLFriendService(this))
    , m_pagedList([this](BLPagedList::Pull pull, BLPagedList::Done done) { return fetchPage(pull, std::move(done)); },
                  [this](const QString& requestId) { m_service->stopRequestWithRequestId(requestId); })
{
    // Each time the helper reports a change for a host, that host's visible cells are restyled.
    m_followRequests.setChanged([this](qint64 userID) { showFollowOfUser(userID); });
}

void BLAnthorListViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLAnthorListViewController"));
    setupViews();
    setupNavigation();
    platform::refreshHeader(tableView())->beginRefreshing();
}

void BLAnthorListViewController::setupViews()
{
    BLDiscoveryPagedList::setupTable(this, [this] { fetchDataForPullDown(); }, [this] { fetchDataForPullUp(); });
    m_pagedList.attach(tableView());
}

void BLAnthorListViewController::setupNavigation()
{
    addNavigation();
    setTitle(localized(kTitle));
}

void BLAnthorListViewController::fetchDataForPullDown()
{
    m_pagedList.pullDown();
}

void BLAnthorListViewController::fetchDataForPullUp()
{
    m_pagedList.pullUp();
}

// Asks the service for the first page on a pull-down and the next page on a pull-up, and returns
// the request id. A successful pull-down replaces the rows and a successful pull-up appends them.
// A failed answer leaves the rows untouched; because its host list falls back to empty, the paged
// list hears of it as an empty page with the service's message.
QString BLAnthorListViewController::fetchPage(BLPagedList::Pull pull, BLPagedList::Done done)
{
    const bool pullDown = pull == BLPagedList::Pull::Down;
    return m_service->fetchAnthorsListForIsPullDown(
        pullDown, [this, pullDown, done](const BLAnswer<QList<BLFriend>>& answer) {
            const QList<BLFriend> hosts = answer.value.value_or(QList<BLFriend>());
            const auto reload = [this](const BLTableData& data) { reloadTableView(data); };
            if (answer.succeeded() && pullDown)
                m_viewModel.resetTableData(hosts, reload);
            else if (answer.succeeded())
                m_viewModel.addToTableData(hosts, reload);
            done(BLPagedList::Page{answer.succeeded(), answer.message, hosts.isEmpty()});
        });
}

// Holds the controller and the cell weakly and the node strongly, so a tap after the page went
// does nothing. It reads the node's state at tap time: a followed host is unfollowed, and any
// other host is followed.
std::function<void(platform::Control*)> BLAnthorListViewController::followButtonActionHandler(
    BLAnthorCell* cell, const BLFriendRowNodePtr& rowNode)
{
    QPointer<BLAnthorListViewController> self(this);
    QPointer<BLAnthorCell> weakCell(cell);
    return [self, weakCell, rowNode](platform::Control*) {
        if (!self || !rowNode)
            return;
        if (rowNode->isFollowed())
            self->unFollowUser(rowNode, weakCell);
        else
            self->followUser(rowNode, weakCell);
    };
}

void BLAnthorListViewController::followUser(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell)
{
    changeFollow(rowNode, cell, true);
}

void BLAnthorListViewController::unFollowUser(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell)
{
    changeFollow(rowNode, cell, false);
}

// The cell argument is unused; rows are found again by user ID. Example: tapping follow on an
// unfollowed host shows it followed at once. If the server refuses, the answer sets followed back
// to false on the node and the model and shows the follow-failed text filled with the service's
// message.
void BLAnthorListViewController::changeFollow(const BLFriendRowNodePtr& rowNode, BLAnthorCell*, bool follow)
{
    if (!rowNode)
        return;
    // The answer may come after the rows were scrolled or reloaded: it
    // restyles the rows of the host it was about, not the tapped cell.
    const qint64 host = rowNode->userID();
    QPointer<BLAnthorListViewController> self(this);
    // The answer updates only the node and, while the page lives, the model; it does not touch any
    // cell itself.
    const auto answer = m_followRequests.start(host, [self, rowNode, follow](const BLAnswer<>& answer) {
        const bool followed = answer.succeeded() ? follow : !follow;
        rowNode->setFollow(followed);
        if (self)
            self->m_viewModel.setFollowOfUser(rowNode->userID(), followed);
        if (!answer.succeeded())
            BLToast::showToast(BLFormatText::filled(localized(follow ? kFollowFailed : kUnfollowFailed), {answer.message}));
    });
    // When start yields nothing, the method returns before any state changes and no request is
    // sent.
    if (!answer)
        return;
    rowNode->setFollow(follow);
    m_viewModel.setFollowOfUser(host, follow);
    showFollowOfUser(host);
    // A refusal is told also after the page went.
    if (follow)
        keepAlive(m_friendService.data())->followUser(host, *answer);
    else
        keepAlive(m_friendService.data())->unFollowUser(host, *answer);
}

void BLAnthorListViewController::showFollowOfUser(qint64 userID)
{
    m_viewModel.showFollowOfUser<BLAnthorCell>(tableView(), userID);
}

platform::TableViewCell* BLAnthorListViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                          const platform::IndexPath& indexPath)
{
    // Cells are reused, so what follows sets each one afresh for this row. A row that is not a
    // friend node comes back as loaded and unfilled.
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLAnthorCell>(tableView);
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    if (!node)
        return cell;
    BLControl::addActionHandler(cell->followButton(), followButtonActionHandler(cell, node));
    cell->setRowNode(*node);
    // Ties the reused button to this row's host, so the helper's state for that host applies to
    // it.
    m_followRequests.attach(cell->followButton(), node->userID());
    return cell;
}

void BLAnthorListViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    // A tap does nothing unless there is both a friend node and a navigation controller.
    if (node && navigationController())
        navigationController()->pushViewController(new BLGuestViewController(node->userID()), true);
}

QWidget* BLAnthorListViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    // A new empty view is made each time one is asked for.
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QString::fromLatin1(kEmptyImage));
    empty->label()->setText(localized(kEmptyText));
    return empty;
}

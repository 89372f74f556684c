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

QString localized(const char* text)
{
    return BLLocalizedString(QString::fromUtf8(text));
}

} // namespace

BLAnthorListViewController::BLAnthorListViewController()
    : m_service(new BLDiscoveryService(this))
    , m_friendService(new BLFriendService(this))
    , m_pagedList([this](qint64 page, BLPagedList::Done done) { return fetchPage(page, std::move(done)); },
                  [this](const QString& requestId) { m_service->stopRequestWithRequestId(requestId); })
{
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

QString BLAnthorListViewController::fetchPage(qint64 page, BLPagedList::Done done)
{
    const bool firstPage = page == BLPagedList::kFirstPage;
    const qint64 cursor = firstPage ? BLDiscoveryService::kNoCursor : m_cursor;
    return m_service->fetchAnthorsList(
        cursor, page,
        [this, firstPage, done](const BLAnswer<BLDiscoveryService::AnthorsPage>& answer) {
            const QList<BLFriend> hosts = answer.value ? answer.value->anthors : QList<BLFriend>();
            const auto reload = [this](const BLTableData& data) { reloadTableView(data); };
            if (answer.value)
                m_cursor = answer.value->cursor;
            if (answer.succeeded() && firstPage)
                m_viewModel.resetTableData(hosts, reload);
            else if (answer.succeeded())
                m_viewModel.addToTableData(hosts, reload);
            done(BLPagedList::Page{answer.succeeded(), answer.message, hosts.isEmpty()});
        });
}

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

void BLAnthorListViewController::changeFollow(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell, bool follow)
{
    QPointer<BLAnthorCell> weakCell(cell);
    const auto show = [rowNode, weakCell](bool followed) {
        rowNode->setFollow(followed);
        if (weakCell)
            weakCell->setupFollowButton(followed);
    };
    show(follow);
    auto answer = [show, follow](const BLAnswer<>& answer) {
        show(answer.succeeded() ? follow : !follow);
        if (!answer.succeeded())
            BLToast::showToast(BLFormatText::filled(localized(follow ? kFollowFailed : kUnfollowFailed), {answer.message}));
    };
    // A refusal is told also after the page went.
    if (follow)
        keepAlive(m_friendService.data())->followUser(rowNode->userID(), answer);
    else
        keepAlive(m_friendService.data())->unFollowUser(rowNode->userID(), answer);
}

platform::TableViewCell* BLAnthorListViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                          const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLAnthorCell>(tableView);
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    if (!node)
        return cell;
    BLControl::addActionHandler(cell->followButton(), followButtonActionHandler(cell, node));
    cell->setRowNode(*node);
    return cell;
}

void BLAnthorListViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    if (node && navigationController())
        navigationController()->pushViewController(new BLGuestViewController(node->userID()), true);
}

QWidget* BLAnthorListViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QString::fromLatin1(kEmptyImage));
    empty->label()->setText(localized(kEmptyText));
    return empty;
}

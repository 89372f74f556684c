/*
 * Runs the follow or fan list screen. A paged list drives the pull-down and pull-up loads through
 * the friend service, the view model turns each page into rows, and the table reloads from the
 * model's data. Each row's follow button starts a follow or unfollow request for that user through
 * m_followRequests. Its answer updates the rows of that user in the model, and the tracker's
 * change callback restyles the visible cells of that user. Tapping a row pushes the user's guest
 * page.
 */
#include "BLUI/Profile/BLFriendViewController.h"

#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Profile/BLFriendTableViewCell.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

// The paged list starts each request through fetchPage and cancels one by ID through stopRequest.
// By these rules it shows no toast when there is no more data or a pull-up fails, and it hides the
// footer once nothing more is left.
BLFriendViewController::BLFriendViewController(bool followList)
    : m_followList(followList)
    , m_friendService(new BLFriendService(this))
    , m_pagedList([this](BLPagedList::Pull pull, BLPagedList::Done done) { return fetchPage(pull, std::move(done)); },
                  [this](const QString& requestId) { stopRequest(requestId, m_friendService); },
                  BLPagedList::Rules{.toastsNoMoreData = false, .toastsPullUpFailure = false,
                                     .noMoreHidesFooter = true})
{
    // The tracker calls back with a user's ID when that user's follow state changes, so every
    // visible cell of that user is restyled.
    m_followRequests.setChanged([this](qint64 userID) { showFollowOfUser(userID); });
}

BLFriendViewController::~BLFriendViewController() = default;

void BLFriendViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLFriendViewController"));
    setupTableTarget();
    setupTableView(platform::TableView::Style::Plain);
    tableView()->setBackgroundColor(Qt::white);

    auto* header = BLLiveTableHeaderView::headerWithRefreshingBlock([this] { fetchDataForPullDown(); });
    platform::setRefreshHeader(tableView(), header);
    m_header = header;
    auto* footer = platform::RefreshComponent::create<platform::RefreshBackFooter>([this] { fetchDataForDragUp(); });
    footer->setObjectName(QStringLiteral("refreshFooter"));
    platform::setRefreshFooter(tableView(), footer);
    m_footer = footer;
    m_pagedList.attach(tableView());

    addNavigation();
    setTitle(BLFormatText::localized(m_followList ? kFollowTitle : kFanTitle));
}

void BLFriendViewController::viewDidAppear(bool animated)
{
    BLViewController::viewDidAppear(animated);
    // Every appearance begins a header refresh, so the list loads again also on return from a
    // pushed guest page.
    m_header->beginRefreshing();
}

void BLFriendViewController::fetchDataForPullDown()
{
    m_pagedList.pullDown();
}

void BLFriendViewController::fetchDataForDragUp()
{
    m_pagedList.pullUp();
}

QString BLFriendViewController::fetchPage(BLPagedList::Pull pull, BLPagedList::Done done)
{
    const bool firstPage = pull == BLPagedList::Pull::Down;
    // The page records the list request while it runs; an answer given at
    // once (a request held back) is never recorded.
    auto request = std::make_shared<RecordedRequest>();
    // On success a first page replaces the rows and a later page appends to them, reloading the
    // table either way. A failure leaves the rows as they were and is only reported to the paged
    // list.
    auto answered = [this, firstPage, done, request](const BLFriendService::ListAnswer& answer) {
        request->answered = true;
        removeRequest(request->requestId, m_friendService);
        const bool success = answer.succeeded();
        // A missing value gives an empty list of users, which done then reports as an empty page.
        const QList<BLFriend> users = answer.value ? answer.value->items : QList<BLFriend>();
        const auto reload = [this](const BLTableData& data) { reloadTableView(data); };
        if (success && firstPage)
            m_tableViewModel.resetTableData(users, reload);
        else if (success)
            m_tableViewModel.addToTableData(users, reload);
        // Hands the paged list the success flag, the server's message, whether the page was empty
        // and whether the server said there is no more. For example, a successful later page of 0
        // users with noMore set reports an empty, final page.
        done(BLPagedList::Page{success, answer.message, users.isEmpty(), answer.value && answer.value->noMore});
    };
    // The first page asks by the signed-in user's ID and by which list is shown. A later page
    // passes no paging arguments, so where the list left off is kept by the service.
    request->requestId = firstPage ? m_friendService->fetchDataForPullDownWithUID(BLUserInfo::uid(), m_followList,
                                                                                  true, std::move(answered))
                                   : m_friendService->fetchDataForDragUpWithCallback(std::move(answered));
    // An answer given synchronously has already run removeRequest, so recording it then would
    // leave a finished request listed.
    if (!request->answered)
        addRequest(request->requestId, m_friendService);
    return request->requestId;
}

std::function<void(platform::Control*)> BLFriendViewController::followButtonActionHandler(
    BLFriendTableViewCell* cell, const BLFriendRowNodePtr& rowNode)
{
    QPointer<BLFriendViewController> self(this);
    QPointer<BLFriendTableViewCell> weakCell(cell);
    // Holds the page and the cell weakly and the row node strongly. The node's follow mark at tap
    // time, not at fill time, chooses between follow and unfollow.
    return [self, weakCell, rowNode](platform::Control*) {
        if (!self)
            return;
        if (rowNode->isFollowed())
            self->unFollowUser(rowNode, weakCell);
        else
            self->followUser(rowNode, weakCell);
    };
}

void BLFriendViewController::followUser(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell)
{
    changeFollow(rowNode, cell, true);
}

void BLFriendViewController::unFollowUser(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell)
{
    changeFollow(rowNode, cell, false);
}

void BLFriendViewController::changeFollow(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell,
                                          bool follow)
{
    if (!rowNode)
        return;
    // Cells are reused: the answer restyles the rows of the user it was
    // about, wherever they are by then, not the cell that was tapped.
    QPointer<BLFriendViewController> self(this);
    // start gives back the handler to pass to the service, or nothing when it declines; then no
    // request is sent.
    const auto answer = m_followRequests.start(rowNode->userID(), [self, rowNode, follow](const BLAnswer<>& answer) {
        if (!answer.succeeded()) {
            BLToast::showToast(BLFormatText::filled(BLFormatText::localized(follow ? kFollowFailed : kUnfollowFailed), {answer.message}));
            return;
        }
        // The captured node is updated even after the page has gone, but the model's other rows of
        // the same user only while the page exists.
        rowNode->setFollow(follow);
        if (self)
            self->m_tableViewModel.setFollowOfUser(rowNode->userID(), follow);
    });
    if (!answer)
        return;
    // A refusal is told also after the page went.
    if (follow)
        keepAlive(m_friendService)->followUser(rowNode->userID(), *answer);
    else
        keepAlive(m_friendService)->unFollowUser(rowNode->userID(), *answer);
}

void BLFriendViewController::showFollowOfUser(qint64 userID)
{
    m_tableViewModel.showFollowOfUser<BLFriendTableViewCell>(tableView(), userID);
}

platform::TableViewCell* BLFriendViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                      const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLFriendTableViewCell>(tableView, QString::fromLatin1(kCellIdentifier));
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    // A row whose node is not a friend node is returned unfilled.
    if (!node)
        return cell;
    cell->setupCell(*node);
    // Ties the reused button to this row's user, so the tracker's state follows the user rather
    // than the cell.
    m_followRequests.attach(cell->followButton(), node->userID());
    BLControl::addActionHandler(cell->followButton(), followButtonActionHandler(cell, node));
    const auto section = tableTarget()->sectionNodeAtIndex(indexPath.section);
    // Only the last row of its section hides the separator; in a section of 20 rows that is row
    // 19.
    cell->setSeparatorHidden(section && indexPath.row == section->rowNodeArray().size() - 1);
    return cell;
}

void BLFriendViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const auto node = std::dynamic_pointer_cast<BLFriendRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    // Without a navigation controller the tap does nothing.
    if (node && navigationController())
        navigationController()->pushViewController(new BLGuestViewController(node->userID()), true);
}

QWidget* BLFriendViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    // The table shows this view when it has no rows; its text depends on whether this is the
    // follow list or the fan list.
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QStringLiteral("icon_public_use_empty_page"));
    empty->label()->setText(BLFormatText::localized(m_followList ? kNoFollows : kNoFans));
    return empty;
}

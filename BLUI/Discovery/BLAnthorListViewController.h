#pragma once
// The resident hosts ("入驻播主"): every host the service lists, paged by its
// cursor, each with a follow button that changes at once and changes back
// (with the service's message) when the server refuses. A tap on a row
// opens the host's page. Loaded once when the page loads; coming back to
// it keeps the rows, only a pull-down reloads them. An empty pull-down
// shows "暂无入驻播主" and hides the pull-up footer.
//
// The list's service keeps its page and cursor. It and the follow service
// are the page's children: the list's requests stop when the page goes; a
// follow or unfollow goes on to its answer, and a refusal is told also
// after the page went. The answer restyles the row of the host it was
// about, wherever that row is by then: cells are reused. While a change of
// a host is on its way, that host's button takes no tap
// (BLFollowButtonRequests): the row ends showing what the service took.
#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLUI/Common/BLFollowButtonRequests.h"
#include "BLUI/Common/BLPagedList.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Profile/BLFriendRowNode.h"
#include "BLUI/Profile/BLFriendTableViewModel.h"

#include <QPointer>

#include <functional>

class BLAnthorCell;
namespace platform {
class Control;
}

class BLAnthorListViewController : public BLViewController,
                                   public platform::TableViewCellSource,
                                   public platform::TableViewDelegate,
                                   public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "入驻播主";
    static constexpr const char* kEmptyText = "暂无入驻播主";
    static constexpr const char* kEmptyImage = "icon_notice_empty_page";
    static constexpr const char* kFollowFailed = "关注失败 - %@";
    static constexpr const char* kUnfollowFailed = "取消关注失败 - %@";

    BLAnthorListViewController();
    void viewDidLoad() override;

    void fetchDataForPullDown();
    void fetchDataForPullUp();
    std::function<void(platform::Control*)> followButtonActionHandler(BLAnthorCell* cell,
                                                                      const BLFriendRowNodePtr& rowNode);
    void followUser(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell);
    void unFollowUser(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell);

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return true; }

private:
    void setupViews();
    void setupNavigation();
    // Shows the state at once, sends the request, and puts the state back
    // with the failure's message when the server refuses.
    void changeFollow(const BLFriendRowNodePtr& rowNode, BLAnthorCell* cell, bool follow);
    // The cells that show the user's rows take the rows' follow state, and
    // taps unless a change of the user is on its way.
    void showFollowOfUser(qint64 userID);
    QString fetchPage(BLPagedList::Pull pull, BLPagedList::Done done);

    QPointer<BLDiscoveryService> m_service;
    BLFriendTableViewModel m_viewModel;
    QPointer<BLFriendService> m_friendService;
    BLPagedList m_pagedList;
    BLFollowButtonRequests m_followRequests;
};

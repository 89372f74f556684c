#pragma once
// The signed-in user's follow list ("我的关注") or fan list ("我的粉丝"):
// one row per user with a follow button that follows or unfollows in place
// once the server agrees, a pull-down refresh (run on every appearance)
// and pull-up paging. A tap on a row opens that user's page.
//
// The paging is the common BLPagedList; the service keeps the page and
// cursor. The service is the screen's child: the list's requests stop when
// the screen goes; the screen also records each list request while it runs
// (addRequest), and takes it out of the record when it answers or is
// stopped (a pull-up that a pull-down stops never answers). Cells are reused as the rows scroll. A
// follow or unfollow goes on to its answer, so a refusal is told also
// after the screen went; the answer changes the row node it holds and
// restyles the rows of its user that the screen still shows. While it is
// on its way the buttons of that user take no tap (BLFollowButtonRequests).
#include "BLUI/Common/BLFollowButtonRequests.h"
#include "BLUI/Common/BLPagedList.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Profile/BLFriendRowNode.h"
#include "BLUI/Profile/BLFriendTableViewModel.h"

#include <QPointer>

#include <functional>

class BLFriendService;
class BLFriendTableViewCell;
namespace platform {
class Control;
class RefreshBackFooter;
class RefreshHeader;
} // namespace platform

class BLFriendViewController : public BLViewController,
                               public platform::TableViewCellSource,
                               public platform::TableViewDelegate,
                               public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    static constexpr const char* kFollowTitle = "我的关注";
    static constexpr const char* kFanTitle = "我的粉丝";
    static constexpr const char* kNoFollows = "暂无关注";
    static constexpr const char* kNoFans = "暂无粉丝";
    static constexpr const char* kFollowFailed = "关注失败 - %@";
    static constexpr const char* kUnfollowFailed = "取消关注失败 - %@";
    static constexpr const char* kCellIdentifier = "id";

    // True: the follow list; false: the fan list.
    explicit BLFriendViewController(bool followList);
    ~BLFriendViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    bool isFollowList() const { return m_followList; }
    BLFriendService* friendService() const { return m_friendService; }
    platform::RefreshHeader* header() const { return m_header; }
    platform::RefreshBackFooter* footer() const { return m_footer; }

    void fetchDataForPullDown();
    void fetchDataForDragUp();
    std::function<void(platform::Control*)> followButtonActionHandler(BLFriendTableViewCell* cell,
                                                                     const BLFriendRowNodePtr& rowNode);
    void followUser(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell);
    void unFollowUser(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell);

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return true; }

private:
    // A list request the screen records while it runs.
    struct RecordedRequest {
        QString requestId;
        bool answered = false;
    };

    void changeFollow(const BLFriendRowNodePtr& rowNode, BLFriendTableViewCell* cell, bool follow);
    // The cells that show the user's rows take the rows' follow state, and
    // taps unless a change of the user is on its way.
    void showFollowOfUser(qint64 userID);
    QString fetchPage(BLPagedList::Pull pull, BLPagedList::Done done);

    bool m_followList = false;
    BLFriendService* m_friendService = nullptr;
    BLFriendTableViewModel m_tableViewModel;
    QPointer<platform::RefreshHeader> m_header;
    QPointer<platform::RefreshBackFooter> m_footer;
    BLPagedList m_pagedList;
    BLFollowButtonRequests m_followRequests;
};

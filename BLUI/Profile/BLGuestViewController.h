#pragma once
// Another user's page, made with the user's id by whoever opens a user (the
// router, the room screens, the lists): the user page with the title
// "用户信息", a follow control under the profile, the counts (shown, not
// tappable), the user's lives (loaded once) and a "举报" button.
//
// Following waits for the server: the control, the fan count and an open
// live room screen of this user change only after a successful answer, and
// the fan count only when the follow state really changed. The control
// takes no tap, and shows it, before the first status answer and while a
// follow or unfollow is on its way (BLFollowButtonRequests).
// The services are children of the page: answers never reach a page that
// is gone.
#include "BLUI/Profile/BLUserViewController.h"

#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLFollowButtonRequests.h"
#include <QPointer>

class BLFriendService;

class BLGuestViewController : public BLUserViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "用户信息";
    static constexpr const char* kLivesTitle = "Ta的直播";
    static constexpr const char* kReport = "举报";
    static constexpr const char* kReportConfirm = "确认举报该用户？";
    static constexpr const char* kReportThanks = "感谢你的举报，我们会尽快处理。";
    static constexpr const char* kFollowFailed = "关注失败 - %@";
    static constexpr const char* kUnfollowFailed = "取消关注失败 - %@";

    explicit BLGuestViewController(qint64 uid);
    ~BLGuestViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    bool isFollowed() const { return m_isFollowed; }
    BLFollowButton* followControl() const { return m_followControl; }

    void checkFollowStatus();
    void setupFollowButton(bool followed);
    // The follow control's two actions: each sends its request whatever the
    // control shows, and the page changes only after the server agrees.
    void followUserWithControl(platform::Control* control);
    void unFollowUserWithControl(platform::Control* control);
    void reportUser();

protected:
    QWidget* tableHeaderView() override;
    void setupUserInfo() override;
    void startLiveRoomPage(const BLRoom& room) override;

private:
    void changeFollow(bool follow);
    void updateFollowStateInLiveViewControllerWithFollow(bool followed);

    QPointer<BLFollowButton> m_followControl;
    bool m_isFollowed = false;
    int m_followChanges = 0;
    BLFollowButtonRequests m_followRequests;
    BLFriendService* m_friendService = nullptr;
};

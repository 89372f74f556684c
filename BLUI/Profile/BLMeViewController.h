#pragma once
// The own tab, root of tab 1: the signed-in user's page with the settings
// and edit buttons on its bar, the invite-code row, the user's own lives
// (reloaded on every appearance) and deletion of a free live by a long
// press on its row. It draws the tab bar itself.
//
// The user comes from the session store at load and again on every
// login-success notification, for the whole life of the page; the profile
// answers replace it as on every user page. A settled gold charge of the
// user shown, while that user is signed in, brings the new balance to the
// gold count at once (the charge page closes at the store's approval,
// before the service has credited the gold); another user's, settled
// after a sign-out, is neither shown nor stored. A profile read sent before
// that charge, answered after it, leaves the gold as the charge set it,
// shown and stored (BLBalanceAnswer).
#include "BLUI/Profile/BLUserViewController.h"

#include "platform/NotificationCenter.h"

#include <QSet>

class BLMeViewController : public BLUserViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "我";
    static constexpr const char* kLivesTitle = "我的直播";
    static constexpr const char* kInviteCodeRow = "我的邀请码";
    static constexpr const char* kPaidCannotDelete = "付费直播不能删除";
    static constexpr const char* kConfirmDelete = "确认删除该回放？";

    BLMeViewController();
    ~BLMeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void resetUser();

protected:
    QWidget* tableHeaderView() override;
    void setupUserInfo() override;
    BLLiveListTableViewCell::LongPressCallback cellLongPressAction() override;
    void startLiveRoomPage(const BLRoom& room) override;
    void startFrendListPageIsFollowList(bool followList) override;
    void startGoldPage() override;
    void startDiamondPage() override;

private:
    void setupNavigation();
    QWidget* codeView();
    void handleLongPressForFee();
    void handleLongPressForFree(const BLLiveListRowNodePtr& node);
    void deleteRow(const BLLiveListRowNodePtr& node);
    void push(platform::ViewController* page);
    void showChargedGold(const platform::Notification& charged);
    // The counts shown become the session's record of the signed-in user,
    // which the wallet pages show until their own read answers.
    void rememberStatistics();

    platform::ObserverToken m_resetUserObserver;
    platform::ObserverToken m_goldChargedObserver;
    // The lives whose deletion is on its way: a long press on one asks
    // nothing and sends nothing again.
    QSet<qint64> m_deletingRooms;
};

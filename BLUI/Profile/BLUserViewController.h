#pragma once
// The base of the user pages (the own tab, BLMeViewController, and another
// user's page, BLGuestViewController): a full-screen table under the
// page's own bar, fading in as the table scrolls; its header shows the
// user's profile, counts and a title over the user's lives, arranged by
// the subclass from the blocks built here; its rows are the lives, paged
// by a pull-up footer (the common BLPagedList). The profile is asked again
// on every appearance; an answer to a read sent before a charge of that
// user was credited brings everything but its gold (BLBalanceAnswer).
//
// Lifetime: the page owns its services (children), so their answers never
// reach a page that is gone. Main thread only.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLPagedList.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Profile/BLLiveListTableViewCell.h"
#include "BLUI/Profile/BLLiveListTableViewModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Refresh.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>

#include <functional>
#include <optional>

class BLLiveListService;
class BLMeService;
class BLLiveListRowNode;

class BLUserViewController : public BLViewController,
                             public platform::TableViewCellSource,
                             public platform::TableViewDelegate {
    Q_OBJECT
public:
    // How a tapped live is opened: the room, its host when known, the
    // room's paid flag, what closing the room does, and what a failed
    // look-up does with its message.
    using LiveRoomOpener = std::function<void(const BLRoom& room, const std::optional<BLUser>& host, bool paid,
                                              std::function<void()> closeBlock,
                                              std::function<void(const QString& message)> failure)>;

    static constexpr const char* kEmptyIntroduction = "这个家伙很懒，什么都没留下~";
    static constexpr const char* kOwnNoLives = "您还没有发布过直播";
    static constexpr const char* kOtherNoLives = "Ta还没有发布过直播";
    static constexpr double kNavigationFadeDistance = 64;
    static constexpr double kLiveViewHeight = 56;
    static constexpr double kEmptyViewHeight = 400;

    BLUserViewController();
    ~BLUserViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    qint64 uid() const { return m_uid; }
    const std::optional<BLUser>& user() const { return m_user; }

    // The bar's alpha at a vertical content offset: 0 at or above the top,
    // 1 from 64 points down, linear between.
    static double navigationAlphaForOffset(double offset);

    // The count's text in 16 points over the caption in 12.
    static platform::AttributedString attributedStringWith(const QString& countText, const QString& title);
    // The format filled with both texts; the first in dark, the trailing
    // second in grey, both 16 points.
    static platform::AttributedString attributedStringStringFormat(const QString& format, const QString& countText,
                                                                   const QString& title);

    // Opens tapped lives; the router by default (an empty opener restores
    // it). Tests put their own.
    static void setLiveRoomOpener(LiveRoomOpener opener);
    static LiveRoomOpener liveRoomOpener();

    // Opens the room: back to its screen when it is on the stack already;
    // another room's screen comes off the stack first.
    void goLiveRoom(const BLRoom& room);

    // Views the tests and the subclasses read.
    platform::ImageView* avatarImageView() const { return m_avatarImageView; }
    platform::ImageView* vipImageView() const { return m_vipImageView; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    platform::ImageView* sexImageView() const { return m_sexImageView; }
    platform::Label* summaryLabel() const { return m_summaryLabel; }
    platform::AttributedLabel* liveLabel() const { return m_liveLabel; }
    platform::Button* followButton() const { return m_followButton; }
    platform::Button* fanButton() const { return m_fanButton; }
    platform::Button* diamondButton() const { return m_diamondButton; }
    platform::Button* glodButton() const { return m_glodButton; }
    platform::RefreshBackFooter* footer() const { return m_footer; }

    // Table questions.
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;

protected:
    void setUid(qint64 uid) { m_uid = uid; }
    void setUser(const std::optional<BLUser>& user) { m_user = user; }
    std::optional<BLUser>& mutableUser() { return m_user; }
    BLLiveListService* liveService() const { return m_liveService; }
    BLLiveListTableViewModel& tableViewModel() { return m_tableViewModel; }

    // Header blocks.
    virtual QWidget* tableHeaderView() { return nullptr; }
    QWidget* userInfoView();
    QWidget* statisticInfoView(bool own);
    QWidget* liveView();
    QWidget* emptyView(bool own);

    void fetchUserInfo();
    virtual void setupUserInfo();
    void setupStatisticInfo();
    // The lives title: the text and the room count of the profile.
    void setupLiveTitle(const QString& text);
    void fetchDataForPullDown(bool own);
    void fetchDataForDragUp();
    void updateWallet();

    // The subclasses' hooks; nothing here.
    virtual BLLiveListTableViewCell::LongPressCallback cellLongPressAction() { return {}; }
    virtual void startLiveRoomPage(const BLRoom&) {}
    virtual void startFrendListPageIsFollowList(bool) {}
    virtual void startGoldPage() {}
    virtual void startDiamondPage() {}

private:
    platform::Button* newCountButton(const char* name, bool enabled);
    void openCountPage(platform::Button* button);
    QString fetchPage(BLPagedList::Pull pull, BLPagedList::Done done);
    void showEmptyView(bool shown);
    void showPage(platform::ViewController* page);

    qint64 m_uid = 0;
    std::optional<BLUser> m_user;
    QPointer<platform::AttributedLabel> m_liveLabel;
    BLLiveListService* m_liveService = nullptr;
    BLMeService* m_meService = nullptr;
    QPointer<platform::ImageView> m_avatarImageView;
    QPointer<platform::ImageView> m_vipImageView;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::ImageView> m_sexImageView;
    QPointer<platform::Label> m_summaryLabel;
    QPointer<platform::Button> m_followButton;
    QPointer<platform::Button> m_fanButton;
    QPointer<platform::Button> m_diamondButton;
    QPointer<platform::Button> m_glodButton;
    QPointer<platform::RefreshBackFooter> m_footer;
    BLLiveListTableViewModel m_tableViewModel;
    BLPagedList m_pagedList;
    bool m_ownLives = false;
    QPointer<QWidget> m_emptyView;
    platform::NotificationCenter::ObserverId m_loginObserver = 0;
};

/*
 * The signed-in user's own page, built on the shared user page. It adds settings and edit buttons
 * on the bar, an invite-code row in the list header, and deletion of free lives by long press. The
 * shown user comes from the session store, and login notifications reload it. The statistics shown
 * are written back through rememberStatistics whenever setupUserInfo redraws them, a gold charge
 * arrives, or a deletion lowers the live count. Pending deletions are tracked by room id in
 * m_deletingRooms, so one live is not asked about or deleted twice at once.
 */
#include "BLUI/Profile/BLMeViewController.h"

#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLTabBar.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Profile/BLSettingViewController.h"
#include "BLUI/Profile/BLUserInfoViewController.h"
#include "BLUI/Shell/BLLoginViewController.h"
#include "BLUI/Common/BLFormatText.h"
// The list's header keeps its refresh header by pointer.
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Publish/BLInviteCodeViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double codeViewHeight = 60;
} kMeStyle;

} // namespace

BLMeViewController::BLMeViewController() = default;

BLMeViewController::~BLMeViewController() = default;

void BLMeViewController::viewDidLoad()
{
    BLUserViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLMeViewController"));
    // The table's bottom is raised by the tab bar's height, so the last rows are not covered by
    // the tab bar this page adds itself.
    platform::Constraints::make(tableView()).bottom(-BLTabBar::kHeight);
    setupNavigation();
    addTabBar(1);
    resetUser();
    // Registered after resetUser, so the first user comes from the store at once and each later
    // login success replaces it.
    m_resetUserObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLLoginViewController::kBLLoginSuccessedNotificationKey),
        [this](const auto&) { resetUser(); }));
    m_goldChargedObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification),
        [this](const platform::Notification& charged) { showChargedGold(charged); }));
}

void BLMeViewController::showChargedGold(const platform::Notification& charged)
{
    // A purchase of the user signed in before, settled after another signed
    // in, is neither shown to nor stored for the one signed in now.
    if (!BLPayManager::isChargeOf(charged, uid()) || BLUserInfo::uid() != uid())
        return;
    // Without a gold amount in the notification, or without a loaded user, the profile is read
    // again instead.
    const std::optional<qint64> gold = BLPayManager::chargedGold(charged);
    std::optional<BLUser>& user = mutableUser();
    if (!gold || !user) {
        fetchUserInfo(); // the service's own count, now that it has the gold
        return;
    }
    // A user with no statistics yet gets empty ones holding only the new gold; the redraw and the
    // store write follow.
    BLStatisticInfo info = user->statisticInfo().value_or(BLStatisticInfo());
    info.setGold(*gold);
    user->setStatisticInfo(info);
    setupStatisticInfo();
    rememberStatistics();
}

void BLMeViewController::rememberStatistics()
{
    const std::optional<BLUser>& shown = user();
    BLUser stored = BLUserInfo::user();
    // Writes back only a shown user with statistics whose uid matches a stored user with a
    // positive uid, so a signed-out store or another account is not overwritten here.
    if (!shown || !shown->statisticInfo() || stored.uid() <= 0 || shown->uid() != stored.uid())
        return;
    stored.setStatisticInfo(shown->statisticInfo());
    BLUserInfo::saveUser(stored);
}

void BLMeViewController::viewWillAppear(bool animated)
{
    BLUserViewController::viewWillAppear(animated);
    // Every appearance refetches the list through the shared pull-down path.
    fetchDataForPullDown(true);
}

void BLMeViewController::resetUser()
{
    setUid(BLUserInfo::uid());
    setUser(BLUserInfo::user());
}

void BLMeViewController::setupNavigation()
{
    setLeftBackButtonHidden(true);
    addNavigation();
    setTitle(BLFormatText::localized(kTitle));
    setupNavigationTitleAlpha(0);
    setupNavigationBackgroundAlpha(0);

    auto* settings = new platform::Button;
    settings->setObjectName(QStringLiteral("settingButton"));
    BLButton::setImageNormalNameHighlightedName(settings, QStringLiteral("icon_profile_settings_n"),
                                                QStringLiteral("icon_profile_settings_p"));
    BLControl::addActionHandler(settings, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_myresume_setting"));
        push(new BLSettingViewController);
    });
    addNavigationLeftView(settings, QSizeF(44, 44), 0);

    auto* edit = new platform::Button;
    edit->setObjectName(QStringLiteral("editButton"));
    BLButton::setImageNormalNameHighlightedName(edit, QStringLiteral("icon_profile_eidt_n"),
                                                QStringLiteral("icon_profile_eidt_p"));
    BLControl::addActionHandler(edit, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_myresume_editinfo"));
        // Edit opens with the session's stored user, not the one this page holds.
        push(new BLUserInfoViewController(BLUserInfo::user()));
    });
    addNavigationRightView(edit, QSizeF(44, 44), 0);
}

QWidget* BLMeViewController::tableHeaderView()
{
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("tableHeaderView"));
    header->setBackgroundColor(Qt::white);
    QWidget* info = userInfoView();
    platform::addSubview(header, info);
    // The header stacks from the top down: user info 60 points below its top, the counts 15 points
    // below that, the invite-code row, then the lives row. Pinning the last one to the bottom lets
    // the header's height follow its content.
    platform::Constraints::make(info).left().right().top(60);
    QWidget* counts = statisticInfoView(true);
    platform::addSubview(header, counts);
    platform::Constraints::make(counts).left().right().top(platform::bottomOf(info), 15);
    QWidget* code = codeView();
    platform::addSubview(header, code);
    platform::Constraints::make(code).left().right().top(platform::bottomOf(counts)).height(kMeStyle.codeViewHeight);
    QWidget* lives = liveView();
    platform::addSubview(header, lives);
    platform::Constraints::make(lives).left().right().top(platform::bottomOf(code)).height(kLiveViewHeight).bottom(0);
    return header;
}

QWidget* BLMeViewController::codeView()
{
    auto* row = new platform::View;
    row->setObjectName(QStringLiteral("codeView"));
    row->setBackgroundColor(BLColors::kBackground);
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("codeButton"));
    button->setBackgroundImage(BLColorImage::onePixel(Qt::white), platform::Button::Normal);
    button->setBackgroundImage(BLColorImage::onePixel(BLColors::kPressedBackground), platform::Button::Highlighted);
    platform::addSubview(row, button);
    // The button is 10 points shorter than its 60-point row and pinned to the row's bottom, so a
    // 10-point band of the background colour shows above it as a gap.
    platform::Constraints::make(button).left().right().bottom(0).height(kMeStyle.codeViewHeight - 10);
    auto* text = BLLabel::labelWithText(BLFormatText::localized(kInviteCodeRow), 16, BLColors::kText);
    // Taps on the label fall through to the button beneath it.
    platform::setUserInteractionEnabled(text, false);
    platform::addSubview(button, text);
    platform::Constraints::make(text).left(12).centerY();
    auto* arrow = new platform::ImageView(platform::Image::named(QStringLiteral("icon_me_into_n")));
    platform::addSubview(button, arrow);
    platform::Constraints::make(arrow).right(-12).centerY();
    BLControl::addActionHandler(button, [this](platform::Control*) {
        BLClick::event(QStringLiteral("click_myresume_myinvitecoda"));
        push(new BLInviteCodeViewController);
    });
    return row;
}

void BLMeViewController::setupUserInfo()
{
    BLUserViewController::setupUserInfo();
    setupLiveTitle(BLFormatText::localized(kLivesTitle));
    // Every redraw of the user's info, including one after a profile answer, stores the counts
    // shown in the session.
    rememberStatistics();
}

BLLiveListTableViewCell::LongPressCallback BLMeViewController::cellLongPressAction()
{
    QPointer<BLMeViewController> self(this);
    return [self](const BLLiveListRowNodePtr& node) {
        // The page may be gone by the time a row is pressed; then, or with no node, nothing
        // happens.
        if (!self || !node)
            return;
        if (node->isFree())
            self->handleLongPressForFree(node);
        else
            self->handleLongPressForFee();
    };
}

void BLMeViewController::handleLongPressForFee()
{
    // A paid live only gets an alert with a single confirming button; nothing is sent.
    auto* alert = new BLAlertView(QString(), BLFormatText::localized(kPaidCannotDelete), nullptr, BLFormatText::localized("确认"));
    alert->show();
}

void BLMeViewController::handleLongPressForFree(const BLLiveListRowNodePtr& node)
{
    // A second press while this live's deletion is pending shows nothing.
    if (m_deletingRooms.contains(node->roomID()))
        return;
    auto* alert = new BLAlertView(QString(), BLFormatText::localized(kConfirmDelete), nullptr, BLFormatText::localized("取消"),
                                  {BLFormatText::localized("确认")});
    QPointer<BLMeViewController> self(this);
    alert->setEventCallback([self, node](int kind, int buttonIndex) {
        // Only a click on button 1, the confirming one listed after cancel, deletes the live; any
        // other event or button does nothing.
        if (self && kind == BLAlertView::kEventClicked && buttonIndex == 1)
            self->deleteRow(node);
    });
    alert->show();
}

void BLMeViewController::deleteRow(const BLLiveListRowNodePtr& node)
{
    // Checked again because two alerts for the same live can both be confirmed before the first
    // answer arrives.
    if (m_deletingRooms.contains(node->roomID()))
        return;
    m_deletingRooms.insert(node->roomID());
    // The uid at sending time is captured so the answer can tell whether the page still shows the
    // same user.
    liveService()->deleteRoom(node->roomID(), [this, node, owner = uid()](const BLAnswer<>& answer) {
        // The id leaves the pending set on any answer, so a failed deletion can be tried again.
        m_deletingRooms.remove(node->roomID());
        if (!answer.succeeded()) {
            BLToast::showToast(answer.message);
            return;
        }
        // The live was another user's, who has signed out since: the page
        // shows the one signed in now, whose count did not change.
        if (owner != uid())
            return;
        const BLTableData& data = tableViewModel().data();
        if (data->isEmpty())
            return;
        QList<BLTableRowNodePtr>& rows = data->first()->rowNodeArray();
        // Rows are matched by node identity rather than room id, so only the pressed row goes.
        rows.removeIf([&](const BLTableRowNodePtr& row) { return row.get() == node.get(); });
        reloadTableViewNormal(data);
        if (std::optional<BLUser>& user = mutableUser()) {
            BLStatisticInfo info = user->statisticInfo().value_or(BLStatisticInfo());
            // A user without statistics gets empty ones before one is taken off the live count.
            info.setRoom(info.room() - 1);
            user->setStatisticInfo(info);
        }
        // setupUserInfo redraws the counts and, through rememberStatistics, stores the lowered
        // count.
        setupUserInfo();
        if (rows.isEmpty())
            tableView()->setTableFooterView(emptyView(true));
    });
}

void BLMeViewController::startLiveRoomPage(const BLRoom&)
{
    // These overrides only log the tap; they open no page.
    BLClick::event(QStringLiteral("click_myresume_myliveroom"));
}

void BLMeViewController::startFrendListPageIsFollowList(bool followList)
{
    BLClick::event(followList ? QStringLiteral("click_myresume_myfollow") : QStringLiteral("click_myresume_myfollower"));
}

void BLMeViewController::startGoldPage()
{
    BLClick::event(QStringLiteral("click_myresume_mygold"));
}

void BLMeViewController::startDiamondPage()
{
    BLClick::event(QStringLiteral("click_myresume_mydiamond"));
}

void BLMeViewController::push(platform::ViewController* page)
{
    // Without a navigation controller the page is deleted, since nothing else takes it.
    if (navigationController())
        navigationController()->pushViewController(page, true);
    else
        delete page;
}

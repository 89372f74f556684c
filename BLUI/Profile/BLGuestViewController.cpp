/*
 * Shows another user's page and keeps its follow control, fan count and any open room screen of
 * that user in step with the server. viewDidLoad builds the navigation and report button and loads
 * the page, tableHeaderView stacks the profile, follow control, counts and lives, and
 * viewWillAppear asks for the follow status on each appearance. A tap goes through changeFollow,
 * which asks m_followRequests for an answer handler and then sends the request. Only a successful
 * answer changes m_isFollowed, the counts and the room screen. m_followChanges ties the status
 * question to the changes, so that a status answer older than a change is dropped.
 */
#include "BLUI/Profile/BLGuestViewController.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/NavigationController.h"

BLGuestViewController::BLGuestViewController(qint64 uid)
    : m_friendService(new BLFriendService(this))
{
    setUid(uid);
    // Marks the follow state as unknown until the first status answer arrives, which calls
    // setStateKnown with true.
    m_followRequests.setStateKnown(uid, false);
}

BLGuestViewController::~BLGuestViewController()
{
    // The page's end is logged as the back click.
    BLClick::event(QStringLiteral("click_hisresume_back"));
}

void BLGuestViewController::viewDidLoad()
{
    BLUserViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLGuestViewController"));
    addNavigation();
    setTitle(BLFormatText::localized(kTitle));
    setupNavigationTitleAlpha(0);
    setupNavigationBackgroundAlpha(0);

    auto* report = new platform::Button;
    report->setObjectName(QStringLiteral("reportButton"));
    report->setTitle(BLFormatText::localized(kReport));
    report->setTitleFont(BLFont::fontOfSize(16));
    report->setTitleColor(BLColors::kNavigationText);
    report->setBackgroundColor(Qt::transparent);
    BLControl::addActionHandler(report, [this](platform::Control*) { reportUser(); });
    addNavigationRightView(report, QSizeF(44, 44), 7);

    // Each later appearance asks for the follow status again in viewWillAppear.
    fetchDataForPullDown(false);
}

void BLGuestViewController::viewWillAppear(bool animated)
{
    BLUserViewController::viewWillAppear(animated);
    checkFollowStatus();
    BLClick::event(QStringLiteral("load_hisresume"));
}

QWidget* BLGuestViewController::tableHeaderView()
{
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("tableHeaderView"));
    header->setBackgroundColor(Qt::white);
    QWidget* info = userInfoView();
    platform::addSubview(header, info);
    platform::Constraints::make(info).left().right().top(60);

    auto* follow = new BLFollowButton;
    follow->setObjectName(QStringLiteral("followControl"));
    platform::addSubview(header, follow);
    platform::Constraints::make(follow).centerX().top(platform::bottomOf(info), 14)
        .size(BLFollowButton::kWidth, BLFollowButton::kHeight);
    // m_isFollowed is read at tap time, so the action follows the last state the server confirmed,
    // not the state when the header was built.
    BLControl::addActionHandler(follow, [this](platform::Control* control) {
        if (m_isFollowed)
            unFollowUserWithControl(control);
        else
            followUserWithControl(control);
    });
    m_followControl = follow;
    // The control starts out styled as not followed, and checkFollowStatus later sets the real
    // state.
    setupFollowButton(false);
    m_followRequests.attach(follow, uid());

    QWidget* counts = statisticInfoView(false);
    platform::addSubview(header, counts);
    platform::Constraints::make(counts).left().right().top(platform::bottomOf(follow), 14);
    QWidget* lives = liveView();
    platform::addSubview(header, lives);
    // The lives view's bottom(0) pins the header's height to its contents: info 60 below the top,
    // then the follow control 14 below it, then the counts 14 below that, then kLiveViewHeight for
    // the lives.
    platform::Constraints::make(lives).left().right().top(platform::bottomOf(counts)).height(kLiveViewHeight).bottom(0);
    return header;
}

void BLGuestViewController::setupUserInfo()
{
    BLUserViewController::setupUserInfo();
    setupLiveTitle(BLFormatText::localized(kLivesTitle));
}

void BLGuestViewController::setupFollowButton(bool followed)
{
    m_isFollowed = followed;
    if (m_followControl)
        m_followControl->setupFollowButton(followed);
}

void BLGuestViewController::checkFollowStatus()
{
    // A follow or unfollow asked for after this question makes its answer
    // stale: the service may have answered it before taking the change.
    const int changesBefore = m_followChanges;
    m_friendService->fetchFollowStatusFromUser(BLUserInfo::uid(), uid(), [this, changesBefore](const BLAnswer<bool>& follows) {
        // The answer is dropped if the header's control is gone, or if a follow or unfollow was
        // sent after the question was asked.
        if (!m_followControl || m_followChanges != changesBefore)
            return;
        // A failed status question hides the control and leaves the state unknown, so it stays
        // untappable until a later appearance succeeds.
        m_followControl->setHidden(!follows.succeeded());
        if (!follows.succeeded())
            return;
        setupFollowButton(follows.value.value_or(false));
        m_followRequests.setStateKnown(uid(), true);
    });
}

void BLGuestViewController::followUserWithControl(platform::Control*)
{
    changeFollow(true);
}

void BLGuestViewController::unFollowUserWithControl(platform::Control*)
{
    changeFollow(false);
}

void BLGuestViewController::changeFollow(bool follow)
{
    const auto answer = m_followRequests.start(uid(), [this, follow](const BLAnswer<>& answer) {
        if (!answer.succeeded()) {
            BLToast::showToast(BLFormatText::filled(BLFormatText::localized(follow ? kFollowFailed : kUnfollowFailed), {answer.message}));
            return;
        }
        // A follow of a user followed already adds no fan.
        const bool changed = m_isFollowed != follow;
        m_isFollowed = follow;
        // Example: fans 5, not followed, follow succeeds, so changed is true and fans become 6. If
        // the page already showed followed, fans stay 5. An unfollow from 0 stays at 0 because of
        // the max.
        if (std::optional<BLUser>& user = mutableUser(); user && changed) {
            BLStatisticInfo info = user->statisticInfo().value_or(BLStatisticInfo());
            info.setFans(std::max<qint64>(0, info.fans() + (follow ? 1 : -1)));
            user->setStatisticInfo(info);
        }
        // The counts and the button are restyled even when nothing changed, so a repeated answer
        // still leaves them showing the confirmed state.
        setupStatisticInfo();
        setupFollowButton(follow);
        updateFollowStateInLiveViewControllerWithFollow(m_isFollowed);
    });
    // When start gives no handler, nothing is sent and m_followChanges stays as it was.
    if (!answer)
        return;
    // Counted before the request is sent, so any status question still on its way is treated as
    // stale.
    ++m_followChanges;
    if (follow)
        m_friendService->followUser(uid(), *answer);
    else
        m_friendService->unFollowUser(uid(), *answer);
}

void BLGuestViewController::updateFollowStateInLiveViewControllerWithFollow(bool followed)
{
    platform::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    for (platform::ViewController* controller : navigation->viewControllers()) {
        auto* live = qobject_cast<BLLiveViewController*>(controller);
        if (!live)
            continue;
        // The room screen shows its follow button for its host only: the
        // page of a commenter must not change it.
        const bool showsHost = live->room().anthorUID() == uid() || (live->anchor() && live->anchor()->uid() == uid());
        // Called by name through the meta-object system with a direct connection, so it runs at
        // once on this thread.
        if (showsHost)
            QMetaObject::invokeMethod(live, "updateFollowStateWithFollowd", Qt::DirectConnection, Q_ARG(bool, followed));
        // Only the first room screen in the navigation stack is considered. Whether or not it
        // shows this host, the search stops there.
        return;
    }
}

void BLGuestViewController::reportUser()
{
    auto* alert = new BLAlertView(QString(), BLFormatText::localized(kReportConfirm), nullptr, BLFormatText::localized("取消"), {BLFormatText::localized("确定")});
    const qint64 reported = uid();
    // The callback captures the id by value rather than the page. Only a click on button index 1
    // sends the report, and any other event or button does nothing.
    alert->setEventCallback([reported](int kind, int buttonIndex) {
        if (kind != BLAlertView::kEventClicked || buttonIndex != 1)
            return;
        // Thank only once the report is recorded; a refusal shows why.
        BLAPIManager::reportUser(reported, [](const BLAPIResult& result) {
            // The result is shown on the main thread, with the server's message when the report
            // fails.
            platform::dispatch::onMain([result] {
                BLToast::showToast(result.isSucceeded() ? BLFormatText::localized(kReportThanks) : result.message());
            });
        });
    });
    alert->show();
}

void BLGuestViewController::startLiveRoomPage(const BLRoom&)
{
    BLClick::event(QStringLiteral("click_hisresume_roomcard"));
}

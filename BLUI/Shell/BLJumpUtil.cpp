#include "BLUI/Shell/BLJumpUtil.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLWebViewController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLOneLiveRoom.h"
#include "BLUI/Shell/BLScreenMakers.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "BLUI/Shell/BLWaitingTarget.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <spdlog/spdlog.h>

#include <memory>
#include <utility>

namespace {

void logSkip(const char* what)
{
    spdlog::info("【路由】{}", what);
}

// Parent of the look-up services: they live until the application quits,
// and their look-ups stop then. Never deleted itself: it lasts the process.
QObject* lookUpOwner()
{
    static QObject* owner = [] {
        auto* made = new QObject;
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, made,
                             [made] { qDeleteAll(made->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly)); });
        return made;
    }();
    return owner;
}

// The rooms waiting for a look-up; an entry goes when its opening ends,
// however it ends.
class PendingRoom {
public:
    explicit PendingRoom(qint64 roomID) : m_roomID(roomID) { ids().insert(roomID); }
    ~PendingRoom() { ids().remove(m_roomID); }
    PendingRoom(const PendingRoom&) = delete;
    PendingRoom& operator=(const PendingRoom&) = delete;

    static bool contains(qint64 roomID) { return ids().contains(roomID); }

private:
    // Never destroyed: an opening may end while statics are destroyed.
    static QSet<qint64>& ids()
    {
        static auto* waiting = new QSet<qint64>;
        return *waiting;
    }
    qint64 m_roomID;
};

// The room the user asked for last. Look-ups answer in any order, and only
// the room asked for last opens: two cards tapped before the first look-up
// answers open one room screen, the one tapped last, since the later tap is
// what the user wants now (a first tap that seemed to do nothing, or a
// change of mind).
qint64& lastAskedRoom()
{
    static qint64 roomID = 0;
    return roomID;
}

bool isLastAskedRoom(qint64 roomID)
{
    if (roomID == lastAskedRoom())
        return true;
    spdlog::info("【路由】room {} was asked for before room {}: it does not open", roomID, lastAskedRoom());
    return false;
}

QString roomTarget(qint64 roomID)
{
    return QStringLiteral("room %1").arg(roomID);
}

// The first-login page, when the sign-in ends on it with the login stack
// as the root (after a phone login of a user without a nickname).
platform::ViewController* firstLoginPageAsRoot()
{
    platform::Window* window = platform::Application::shared().keyWindow();
    auto* stack = window ? qobject_cast<platform::NavigationController*>(window->rootViewController()) : nullptr;
    return stack ? qobject_cast<BLSetUserInfoForFirstViewController*>(stack->topViewController()) : nullptr;
}

enum class Target { Room, Page };

// The page that keeps the tabs out of a signed-in user's sight now: the
// page presented over the root tab bar, or the first-login page the sign-in
// ends on. Null when the tabs are in sight, and when nobody is signed in.
// A presented page that holds a room screen keeps no room out of sight:
// that screen makes way for it (BLOneLiveRoom).
platform::ViewController* coveringPage(Target target)
{
    BLTabBarController* tabs = BLJumpUtil::currentTabBarController();
    if (!tabs || !tabs->window())
        return firstLoginPageAsRoot();
    platform::ViewController* presented = tabs->presentedViewController();
    if (presented && target == Target::Room && BLOneLiveRoom::holdsRoomScreen(presented))
        return nullptr;
    return presented;
}

// One opening of a room, carried through its look-ups.
struct RoomJump {
    BLRoom room;
    std::optional<BLUser> user;
    bool paid = false;
    BLJumpUtil::CloseBlock closeBlock;
    BLJumpUtil::RequestRoomBlock requestRoom;
    // The tab bar that was root at the call; nothing opens under another.
    QPointer<BLTabBarController> tabs;
    std::shared_ptr<PendingRoom> pending;
};

// The tab bar that was root at the call is the window's root still.
bool tabBarIsRoot(BLTabBarController* askingTabs)
{
    BLTabBarController* tabs = BLJumpUtil::currentTabBarController();
    if (tabs && tabs == askingTabs && tabs->window())
        return true;
    logSkip("the tab bar is not the root (signed out or replaced): nothing opens");
    return false;
}

// The selected stack of the asking tab bar, when the user sees it: that
// tab bar is the root and nothing is presented over it.
BLNavigationController* stackInSight(BLTabBarController* askingTabs)
{
    if (!tabBarIsRoot(askingTabs))
        return nullptr;
    if (askingTabs->presentedViewController()) {
        logSkip("a page is presented over the tabs: nothing opens");
        return nullptr;
    }
    return BLJumpUtil::currentNavigationController();
}

// Makes the screen only when there is a stack in sight to push it on.
void pushScreen(BLTabBarController* askingTabs, const char* kind, const std::function<platform::ViewController*()>& make)
{
    BLNavigationController* stack = stackInSight(askingTabs);
    if (!stack)
        return;
    platform::ViewController* screen = make ? make() : nullptr;
    if (!screen) {
        spdlog::info("【路由】no screen is made for {}: nothing opens", kind);
        return;
    }
    stack->pushViewController(screen, true);
}

// The room is asked for again once the covering page goes: looked up anew,
// with the host and close callback of this ask. A failed look-up then
// answers as the ask's own would, or with the push's text.
void waitUnder(platform::ViewController* cover, const RoomJump& jump)
{
    BLJumpUtil::RequestRoomBlock failed = jump.requestRoom;
    if (!failed)
        failed = [](const QString&) {
            BLToast::showToast(BLLocalizedString(QString::fromUtf8(BLJumpUtil::kRoomLoadFailedToast)));
        };
    BLWaitingTarget::wait(cover, roomTarget(jump.room.roomID()),
                          [room = jump.room, user = jump.user, paid = jump.paid, closeBlock = jump.closeBlock,
                           failed = std::move(failed)] {
        if (isLastAskedRoom(room.roomID()))
            BLJumpUtil::jumpLiveRoom(room, user, paid, closeBlock, true, failed);
    });
}

// The room screen for the jump, live room or replay, where one may open:
// pushed when the way is made, asked for again later while a page covers
// the tabs.
void openRoomScreen(const RoomJump& jump, const char* kind, const BLScreenMakers::LiveRoomMaker& maker)
{
    if (!tabBarIsRoot(jump.tabs))
        return;
    switch (BLOneLiveRoom::makeWayForLiveRoom(jump.tabs, jump.room.roomID())) {
    case BLOneLiveRoom::Way::BroughtBack:
        return;
    case BLOneLiveRoom::Way::Covered:
        waitUnder(jump.tabs->presentedViewController(), jump);
        return;
    case BLOneLiveRoom::Way::Made:
        break;
    }
    pushScreen(jump.tabs, kind, [&]() -> platform::ViewController* {
        return maker ? maker(jump.room, jump.user, true, jump.closeBlock) : nullptr;
    });
}

// The router's look-ups belong to one service of each kind, made again
// after a quit let them go: a look-up ends with its answer, or with the
// application.
template<class Service>
QPointer<Service>& lookUpService()
{
    static QPointer<Service> service;
    return service;
}

template<class Service>
Service* lookUps()
{
    QPointer<Service>& service = lookUpService<Service>();
    if (!service)
        service = new Service(lookUpOwner());
    return service;
}

int waitingLookUps(const BLCoreService* service)
{
    return service ? service->ownedRequestCount() : 0;
}

void openByState(const RoomJump& jump)
{
    if (!isLastAskedRoom(jump.room.roomID()))
        return;
    switch (jump.room.roomState()) {
    case BLRoom::NotStarted:
    case BLRoom::Living:
    case BLRoom::LivingAgain:
        openRoomScreen(jump, "the live room", BLScreenMakers::shared().liveRoom);
        break;
    case BLRoom::Ended:
    case BLRoom::EndedRecorded:
        openRoomScreen(jump, "the playback", BLScreenMakers::shared().playBack);
        break;
    case BLRoom::Cancelled:
        BLToast::showToast(QString::fromUtf8(BLJumpUtil::kCancelledToast));
        break;
    case BLRoom::Expired:
        BLToast::showToast(QString::fromUtf8(BLJumpUtil::kExpiredToast));
        break;
    default:
        spdlog::info("【路由】room {} in state {}: nothing opens", jump.room.roomID(), jump.room.roomState());
        break;
    }
}

void lookUpHost(RoomJump jump)
{
    const qint64 uid = jump.room.anthorUID();
    lookUps<BLMeService>()->fetchUserInfoWithUser(uid, [jump = std::move(jump)](const BLAnswer<BLUser>& answer) mutable {
        // Ends here, also for the room's place among those waiting.
        RoomJump opening = std::move(jump);
        if (!answer.succeeded() || !answer.value) {
            BLToast::showToast(answer.message);
            return;
        }
        opening.user = answer.value;
        openByState(opening);
    });
}

void openWithHost(RoomJump jump)
{
    if (jump.user)
        openByState(jump);
    else
        lookUpHost(std::move(jump));
}

void lookUpRoom(RoomJump jump)
{
    const qint64 roomID = jump.room.roomID();
    lookUps<BLLiveService>()->queryRoomWithID(roomID, [jump = std::move(jump)](const BLAnswer<BLRoom>& answer) mutable {
        RoomJump opening = std::move(jump);
        if (!answer.succeeded() || !answer.value) {
            if (opening.requestRoom)
                opening.requestRoom(answer.succeeded() ? BLLiveService::roomInfoErrorString() : answer.message);
            return;
        }
        opening.paid = answer.value->isPaid();
        opening.room = *answer.value;
        openWithHost(std::move(opening));
    });
}

// A pushed room: looked up under the progress indicator, then opened with
// its host as a card's room is. Asked under a covering page, the push waits
// whole and is asked again, indicator and all, once the page goes.
void openPushedRoom(qint64 roomID)
{
    if (platform::ViewController* cover = coveringPage(Target::Room)) {
        BLWaitingTarget::wait(cover, roomTarget(roomID), [roomID] {
            if (isLastAskedRoom(roomID))
                openPushedRoom(roomID);
        });
        return;
    }
    BLToast::showProgress(BLLocalizedString(QString::fromUtf8(BLJumpUtil::kRoomLoadingProgress)));
    QPointer<BLTabBarController> askingTabs = BLJumpUtil::currentTabBarController();
    lookUps<BLLiveService>()->queryRoomWithID(roomID, [askingTabs, roomID](const BLAnswer<BLRoom>& answer) {
        BLToast::hideProgress();
        const std::optional<BLRoom>& fresh = answer.value;
        if (!answer.succeeded() || !fresh) {
            BLToast::showToast(BLLocalizedString(QString::fromUtf8(BLJumpUtil::kRoomLoadFailedToast)));
            return;
        }
        if (askingTabs != BLJumpUtil::currentTabBarController()) {
            logSkip("the tab bar was replaced during the push look-up: nothing opens");
            return;
        }
        if (isLastAskedRoom(roomID))
            BLJumpUtil::jumpLiveRoom(fresh, std::nullopt, fresh->isPaid());
    });
}

} // namespace

void BLJumpUtil::jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid,
                              CloseBlock closeBlock, bool isForceRequstRoom, RequestRoomBlock requestRoom)
{
    if (!room) {
        logSkip("no room: nothing opens");
        return;
    }
    lastAskedRoom() = room->roomID();
    RoomJump jump{*room, user, paid, std::move(closeBlock), std::move(requestRoom), currentTabBarController(), {}};
    if (platform::ViewController* cover = coveringPage(Target::Room)) {
        waitUnder(cover, jump);
        return;
    }
    if (!isForceRequstRoom && user) {
        openByState(jump);
        return;
    }
    if (PendingRoom::contains(room->roomID())) {
        spdlog::info("【路由】room {} is being looked up already: this call does nothing", room->roomID());
        return;
    }
    jump.pending = std::make_shared<PendingRoom>(room->roomID());
    if (isForceRequstRoom)
        lookUpRoom(std::move(jump));
    else
        lookUpHost(std::move(jump));
}

void BLJumpUtil::jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid,
                              CloseBlock closeBlock)
{
    jumpLiveRoom(room, user, paid, std::move(closeBlock), false, nullptr);
}

void BLJumpUtil::jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid)
{
    jumpLiveRoom(room, user, paid, nullptr);
}

void BLJumpUtil::jumpLiveRoom(const std::optional<BLRoom>& room, CloseBlock closeBlock)
{
    jumpLiveRoom(room, std::nullopt, room ? room->isPaid() : false, std::move(closeBlock), true, nullptr);
}

void BLJumpUtil::jumpWithRemote(const std::optional<BLRemoteNotification>& notification, platform::ViewController*)
{
    BLApplicationDelegate* app = BLApplicationDelegate::shared();
    if (!app || !app->openFromNotificationBar()) {
        logSkip("a push payload while the application was not opened from a notification: dropped");
        return;
    }
    app->setOpenFromNotificationBar(false);
    if (!notification) {
        logSkip("no push payload: nothing opens");
        return;
    }
    if (notification->jumpType() == BLRemoteNotification::WebPage) {
        jumpWebViewController(notification->content());
        return;
    }
    if (!notification->isLiveRoomRelationship()) {
        spdlog::info("【路由】push jump type {}: nothing opens", notification->jumpType());
        return;
    }
    const std::optional<BLRoom>& room = notification->room();
    if (!room || room->roomID() <= 0) {
        BLToast::showToast(BLLocalizedString(QString::fromUtf8(kRoomLoadFailedToast)));
        return;
    }
    // The tap on the notification is the user's latest ask, as a card's
    // tap is: a card tapped while this look-up runs is asked for later.
    lastAskedRoom() = room->roomID();
    openPushedRoom(room->roomID());
}

void BLJumpUtil::jumpPageByAdInfo(const std::optional<BLAd>& ad)
{
    if (!ad) {
        logSkip("no banner: nothing opens");
        return;
    }
    switch (ad->linkType()) {
    case BLAd::LiveRoom:
        if (const std::optional<BLRoom> room = ad->room())
            jumpLiveRoom(room, [] { popToRootViewController(true); });
        else
            logSkip("a room banner without a room: nothing opens");
        break;
    case BLAd::WebPage:
        jumpWebViewController(ad->linkURL());
        break;
    case BLAd::UserPage:
        jumpUserDetailViewController(ad->user().uid());
        break;
    default:
        spdlog::info("【路由】banner link type {}: nothing opens", ad->linkType());
        break;
    }
}

void BLJumpUtil::jumpWebViewController(const QString& urlString)
{
    const QUrl url = BLWebViewController::urlFromString(urlString);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        spdlog::info("【路由】a web page from outside that is not http or https ({} characters): nothing opens",
                     urlString.size());
        return;
    }
    if (platform::ViewController* cover = coveringPage(Target::Page)) {
        // Addresses from outside are not logged.
        BLWaitingTarget::wait(cover, QStringLiteral("a web page"), [urlString] { jumpWebViewController(urlString); });
        return;
    }
    pushScreen(currentTabBarController(), "a web page", [&]() -> platform::ViewController* {
        auto* page = new BLWebViewController;
        page->setUrlString(urlString);
        return page;
    });
}

void BLJumpUtil::jumpUserDetailViewController(qint64 uid)
{
    if (uid <= 0) {
        spdlog::info("【路由】user page for id {}: nothing opens", uid);
        return;
    }
    if (platform::ViewController* cover = coveringPage(Target::Page)) {
        BLWaitingTarget::wait(cover, QStringLiteral("user page %1").arg(uid),
                              [uid] { jumpUserDetailViewController(uid); });
        return;
    }
    pushScreen(currentTabBarController(), "a user page", [uid]() -> platform::ViewController* {
        const BLScreenMakers::UserPageMaker& maker = BLScreenMakers::shared().userPage;
        return maker ? maker(uid) : nullptr;
    });
}

void BLJumpUtil::jumpLivePrewViewController()
{
    pushScreen(currentTabBarController(), "the upcoming lives", BLScreenMakers::shared().livePrew);
}

void BLJumpUtil::jumpAnthorListViewController()
{
    pushScreen(currentTabBarController(), "the resident hosts", BLScreenMakers::shared().anthorList);
}

void BLJumpUtil::jumpTestDiscoveryViewController()
{
    pushScreen(currentTabBarController(), "the global feed", BLScreenMakers::shared().testDiscovery);
}

bool BLJumpUtil::makeWayForLiveRoom(qint64 roomID)
{
    BLTabBarController* tabs = currentTabBarController();
    return !tabs || BLOneLiveRoom::makeWayForLiveRoom(tabs, roomID) == BLOneLiveRoom::Way::Made;
}

int BLJumpUtil::lookUpsInFlight()
{
    return waitingLookUps(lookUpService<BLLiveService>()) + waitingLookUps(lookUpService<BLMeService>());
}

BLTabBarController* BLJumpUtil::currentTabBarController()
{
    BLApplicationDelegate* app = BLApplicationDelegate::shared();
    return app ? app->tabBarController() : nullptr;
}

BLNavigationController* BLJumpUtil::currentNavigationController()
{
    BLTabBarController* tabs = currentTabBarController();
    return tabs ? qobject_cast<BLNavigationController*>(tabs->selectedViewController()) : nullptr;
}

void BLJumpUtil::popToRootViewController(bool animated)
{
    if (BLNavigationController* navigation = currentNavigationController())
        navigation->popToRootViewController(animated);
}

void BLJumpUtil::jumpDiscoveryViewController()
{
    jumpToTab(0);
}

void BLJumpUtil::jumpMeViewController()
{
    jumpToTab(1);
}

void BLJumpUtil::jumpToTab(int index)
{
    if (BLTabBarController* tabs = currentTabBarController())
        tabs->setSelectedIndex(index);
    popToRootViewController();
}

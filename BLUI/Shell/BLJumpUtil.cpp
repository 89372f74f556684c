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
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/Dispatch.h"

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

void waitForTabsInSight(RoomJump jump);

// The room screen for the jump, live room or replay, where one may open:
// pushed when the way is made, kept for later while a page covers the tabs.
void openRoomScreen(const RoomJump& jump, const char* kind, const BLScreenMakers::LiveRoomMaker& maker)
{
    if (!tabBarIsRoot(jump.tabs))
        return;
    switch (BLOneLiveRoom::makeWayForLiveRoom(jump.tabs, jump.room.roomID())) {
    case BLOneLiveRoom::Way::BroughtBack:
        return;
    case BLOneLiveRoom::Way::Covered:
        waitForTabsInSight(jump);
        return;
    case BLOneLiveRoom::Way::Made:
        break;
    }
    pushScreen(jump.tabs, kind, [&]() -> platform::ViewController* {
        return maker ? maker(jump.room, jump.user, true, jump.closeBlock) : nullptr;
    });
}

void openByState(const RoomJump& jump);

// The room asked for while a page was presented over the tabs (the publish
// or invite-code page, the first profile page, a picture picker): it opens
// once that page closes, if it is still the room asked for last, the tab
// bar that was root at the ask still is, and nothing else covers the tabs
// then (else it waits on). One at most: a later one takes its place.
struct WaitingRoom {
    std::optional<RoomJump> jump;
    QMetaObject::Connection closed;
};

WaitingRoom& waitingRoom()
{
    // Never destroyed: the connection may still be there while statics go.
    static auto* waiting = new WaitingRoom;
    return *waiting;
}

void dropWaitingRoom(const char* why)
{
    WaitingRoom& waiting = waitingRoom();
    QObject::disconnect(waiting.closed);
    if (waiting.jump)
        spdlog::info("【路由】{}: room {} does not open", why, waiting.jump->room.roomID());
    waiting.jump.reset();
}

void openWaitingRoom()
{
    WaitingRoom& waiting = waitingRoom();
    QObject::disconnect(waiting.closed);
    std::optional<RoomJump> jump = std::exchange(waiting.jump, std::nullopt);
    if (!jump)
        return;
    spdlog::info("【路由】the page over the tabs closed: room {} is asked for again", jump->room.roomID());
    openByState(*jump);
}

void waitForTabsInSight(RoomJump jump)
{
    WaitingRoom& waiting = waitingRoom();
    QObject::disconnect(waiting.closed);
    spdlog::info("【路由】room {} opens once the page over the tabs closes", jump.room.roomID());
    // No longer looked up: a new ask of the room looks it up again.
    jump.pending.reset();
    BLTabBarController* tabs = jump.tabs;
    waiting.jump = std::move(jump);
    waiting.closed = QObject::connect(tabs, &platform::ViewController::presentedViewControllerDismissed, tabs,
                                      [tabs](platform::ViewController* page) {
        // A room screen opened on the page since (the host's own live,
        // from the publish page) is the room the user went to last.
        if (BLOneLiveRoom::holdsRoomScreen(page)) {
            dropWaitingRoom("a room was opened over the tabs since");
            return;
        }
        // At the next turn: a sign-out closes the page and switches the
        // root in one go, and the room must not open under the tabs it
        // leaves.
        platform::dispatch::mainAsync(tabs, [] { openWaitingRoom(); });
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
    if (jump.room.roomID() != lastAskedRoom()) {
        spdlog::info("【路由】room {} was asked for before room {}: it does not open", jump.room.roomID(),
                     lastAskedRoom());
        return;
    }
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
    const qint64 roomID = room->roomID();
    lastAskedRoom() = roomID;
    BLToast::showProgress(BLLocalizedString(QString::fromUtf8(kRoomLoadingProgress)));
    QPointer<BLTabBarController> askingTabs = currentTabBarController();
    lookUps<BLLiveService>()->queryRoomWithID(roomID, [askingTabs, roomID](const BLAnswer<BLRoom>& answer) {
        BLToast::hideProgress();
        const std::optional<BLRoom>& fresh = answer.value;
        if (!answer.succeeded() || !fresh) {
            BLToast::showToast(BLLocalizedString(QString::fromUtf8(kRoomLoadFailedToast)));
            return;
        }
        if (askingTabs != currentTabBarController()) {
            logSkip("the tab bar was replaced during the push look-up: nothing opens");
            return;
        }
        if (roomID != lastAskedRoom()) {
            spdlog::info("【路由】room {} of a push was asked for before room {}: it does not open", roomID,
                         lastAskedRoom());
            return;
        }
        jumpLiveRoom(fresh, std::nullopt, fresh->isPaid());
    });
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

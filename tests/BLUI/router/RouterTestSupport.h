#pragma once
// What the router's tests share: stand-in screens that record how they were
// made, a root tab bar in a window behind a fake application delegate, and
// a loopback server that answers the room and host look-ups and records
// them in order.
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Shell/BLLiveRoomScreen.h"
#include "BLUI/Shell/BLScreenMakers.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "BLUI/login/LoginTestSupport.h"
#include "platform/ui/Window.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

namespace routertest {

inline const QString kRoomLookUp = QStringLiteral("/room/queryById");
inline const QString kHostLookUp = QStringLiteral("/user/queryUserInfo");
inline const QString kProfileSave = QStringLiteral("/user/setUserInfo");

// A screen the makers hand out: what it was made with, and for a room
// screen, the one-room interface.
class StandInScreen : public BLViewController, public BLLiveRoomScreen {
public:
    QString kind;
    BLRoom room;
    std::optional<BLUser> user;
    bool isPush = false;
    BLScreenMakers::CloseBlock closeBlock;
    qint64 uid = 0;
    bool hostingOnAir = false;
    // Where the screen also notes its leaving, as "left <room id>".
    QStringList* events = nullptr;

    qint64 liveRoomID() const override { return room.roomID(); }
    bool isHostingOnAir() const override { return hostingOnAir; }
    void leaveLiveRoom() override
    {
        if (events)
            *events << QStringLiteral("left %1").arg(room.roomID());
    }
};

// Only the room screens (live room and replay) answer the one-room interface.
class StandInPage : public BLViewController {
public:
    QString kind;
    qint64 uid = 0;
    BLRoom room;
    std::optional<BLUser> user;
    BLScreenMakers::CloseBlock closeBlock;
};

// The root tab bar with a plain page at the root of each tab: the real
// root pages load feeds and toast of their own.
class StandInTabBar : public BLTabBarController {
public:
    void viewDidLoad() override
    {
        platform::TabBarController::viewDidLoad();
        setViewControllers({new BLNavigationController(new BLViewController),
                            new BLNavigationController(new BLViewController)});
    }
};

class FakeDelegate final : public BLApplicationDelegate {
public:
    FakeDelegate() { BLApplicationDelegate::setShared(this); }
    ~FakeDelegate() { BLApplicationDelegate::setShared(nullptr); }

    QPointer<BLTabBarController> tabs;
    bool fromNotificationBar = false;
    // What the end of a login does (the first-login page's save).
    std::function<void()> onRestoreRoot;

    void restoreRootViewController() override
    {
        if (onRestoreRoot)
            onRestoreRoot();
    }
    void logout() override {}
    BLTabBarController* tabBarController() const override { return tabs; }
    bool openFromNotificationBar() const override { return fromNotificationBar; }
    void setOpenFromNotificationBar(bool value) override { fromNotificationBar = value; }
};

inline QByteArray roomJsonBytes(qint64 roomID, qint64 state, qint64 hostUid = 77, bool paid = false)
{
    return QJsonDocument(QJsonObject{{"roomId", roomID}, {"status", state}, {"uid", hostUid}, {"paid", paid}})
        .toJson(QJsonDocument::Compact);
}

inline BLRoom roomOf(qint64 roomID, qint64 state = 0)
{
    BLRoom room;
    room.setRoomID(roomID);
    room.setRoomState(state);
    room.setAnthorUID(77);
    return room;
}

inline BLUser hostOf(qint64 uid = 77)
{
    BLUser user;
    user.setUid(uid);
    return user;
}

class RouterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousMakers = BLScreenMakers::shared();
        BLScreenMakers& makers = BLScreenMakers::shared();
        makers.liveRoom = [this](const BLRoom& room, const std::optional<BLUser>& anchor, bool isPush,
                                 BLScreenMakers::CloseBlock closeBlock) {
            return roomScreen_(QStringLiteral("liveRoom"), room, anchor, isPush, std::move(closeBlock));
        };
        makers.playBack = [this](const BLRoom& room, const std::optional<BLUser>& user, bool isPush,
                                 BLScreenMakers::CloseBlock closeBlock) {
            return roomScreen_(QStringLiteral("playBack"), room, user, isPush, std::move(closeBlock));
        };
        makers.userPage = [this](qint64 uid) {
            auto* page = page_(QStringLiteral("userPage"));
            page->uid = uid;
            made << QStringLiteral("userPage %1").arg(uid);
            return page;
        };
        makers.livePrew = [this] { made << QStringLiteral("livePrew"); return page_(QStringLiteral("livePrew")); };
        makers.anthorList = [this] { made << QStringLiteral("anthorList"); return page_(QStringLiteral("anthorList")); };
        makers.testDiscovery = [this] { made << QStringLiteral("testDiscovery"); return page_(QStringLiteral("testDiscovery")); };

        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) { return answer(request); });
        showTabs();
    }

    void TearDown() override
    {
        settle();
        window.setRootViewController(nullptr);
        delegate.tabs = nullptr;
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLScreenMakers::shared() = previousMakers;
    }

    BLTabBarController* showTabs()
    {
        delegate.tabs = new StandInTabBar;
        window.setRootViewController(delegate.tabs);
        window.makeKeyAndVisible();
        return delegate.tabs;
    }

    BLNavigationController* stack(int tab) const
    {
        return qobject_cast<BLNavigationController*>(delegate.tabs->viewControllers().at(tab));
    }
    platform::ViewController* top() const { return BLJumpUtil::currentNavigationController()->topViewController(); }
    template<class T>
    T* topAs() const
    {
        return dynamic_cast<T*>(top());
    }

    // The look-ups in arrival order, as "path id".
    QStringList lookUps() const
    {
        QStringList seen;
        for (const bltest::RecordedRequest& request : server.requests()) {
            if (request.path.endsWith(kRoomLookUp))
                seen << kRoomLookUp + QLatin1Char(' ') + request.field(QStringLiteral("roomId")).value_or(QString());
            else if (request.path.endsWith(kHostLookUp))
                seen << kHostLookUp + QLatin1Char(' ') + request.field(QStringLiteral("uid")).value_or(QString());
        }
        return seen;
    }

    // Lets work queued for the next turn start its look-ups (a room asked
    // for again once a covering page went), waits until all look-ups but
    // `unanswered` have answered, then lets transitions end.
    void settle(int unanswered = 0)
    {
        bltest::processEvents();
        EXPECT_TRUE(bltest::waitUntil([unanswered] { return BLJumpUtil::lookUpsInFlight() <= unanswered; }));
        bltest::processEvents();
        window.finishTransitions();
        bltest::processEvents();
    }

    bltest::CannedReply answer(const bltest::RecordedRequest& request)
    {
        if (request.path.endsWith(kRoomLookUp)) {
            if (roomReply)
                return *roomReply;
            const qint64 id = request.field(QStringLiteral("roomId")).value_or(QString()).toLongLong();
            bltest::CannedReply reply = bltest::CannedReply::envelope(
                200, QStringLiteral("ok"), roomJsonBytes(id, roomStates.value(id, roomState), 77, roomPaid));
            reply.delayMs = roomDelayMs.value(id);
            return reply;
        }
        if (request.path.endsWith(kHostLookUp)) {
            if (hostReply)
                return *hostReply;
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), QByteArrayLiteral("{\"id\":77,\"nickName\":\"host\"}"));
        }
        if (request.path.endsWith(kProfileSave))
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), QByteArrayLiteral("{\"id\":31,\"nickName\":\"new\"}"));
        return bltest::CannedReply::envelope(200);
    }

    qint64 roomState = BLRoom::Living;
    // By room id: its own state, and how long its look-up takes.
    QHash<qint64, qint64> roomStates;
    QHash<qint64, int> roomDelayMs;
    bool roomPaid = false;
    std::optional<bltest::CannedReply> roomReply;
    std::optional<bltest::CannedReply> hostReply;
    QStringList made;

    logintest::RecordingHud hud;
    bltest::LoopbackHttpServer server;
    FakeDelegate delegate;
    platform::Window window;

private:
    StandInScreen* roomScreen_(const QString& kind, const BLRoom& room, const std::optional<BLUser>& user, bool isPush,
                               BLScreenMakers::CloseBlock closeBlock)
    {
        auto* screen = new StandInScreen;
        screen->kind = kind;
        screen->room = room;
        screen->user = user;
        screen->isPush = isPush;
        screen->closeBlock = std::move(closeBlock);
        screen->events = &made;
        made << QStringLiteral("%1 %2").arg(kind).arg(room.roomID());
        return screen;
    }
    StandInPage* page_(const QString& kind)
    {
        auto* page = new StandInPage;
        page->kind = kind;
        return page;
    }
    BLScreenMakers previousMakers;
};

} // namespace routertest

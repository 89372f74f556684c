/*
 * Fills the router's screen-maker table and then adds the automation hooks openRoom and openUser.
 * Each hook reads one integer argument and answers with a failure object when it is missing or not
 * whole. Otherwise it starts the jump and answers with an empty object.
 */
#include "BLMain/BLRouterSetup.h"

#include "BLCore/BLToast.h"
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "BLUI/Live/BLLivePlayBackAutomation.h"
#include "BLUI/Live/BLLivePlayBackViewController.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Shell/BLScreenMakers.h"
#include "platform/automation/AutomationHooks.h"

#include <QJsonObject>

#include <optional>

void BLRouterSetup::install()
{
    installScreenMakers();
    installAutomationHooks();
}

void BLRouterSetup::installScreenMakers()
{
    BLScreenMakers& makers = BLScreenMakers::shared();
    // The live-room and playback makers have the same shape: build the screen, record whether it
    // is pushed, and move the close block into it. The maker keeps no pointer to the screen it
    // returns.
    makers.liveRoom = [](const BLRoom& room, const std::optional<BLUser>& anchor, bool isPush,
                         BLScreenMakers::CloseBlock closeBlock) {
        auto* screen = new BLLiveViewController(room, anchor);
        screen->setIsPush(isPush);
        screen->setCloseBlock(std::move(closeBlock));
        return screen;
    };
    makers.playBack = [](const BLRoom& room, const std::optional<BLUser>& user, bool isPush,
                         BLScreenMakers::CloseBlock closeBlock) {
        auto* screen = new BLLivePlayBackViewController(room, user);
        screen->setIsPush(isPush);
        screen->setCloseBlock(std::move(closeBlock));
        return screen;
    };
    makers.userPage = [](qint64 uid) { return new BLGuestViewController(uid); };
    makers.livePrew = [] { return new BLLivePrewViewController; };
    makers.anthorList = [] { return new BLAnthorListViewController; };
    makers.testDiscovery = [] { return new BLTestDiscoveryViewController; };
}

// Only the id is set on the room. The jump's look-up fetches the rest, and the callback shows any
// failure message from it as a toast.
void BLRouterSetup::openRoomAsFeedTap(qint64 roomID)
{
    BLRoom room;
    room.setRoomID(roomID);
    BLJumpUtil::jumpLiveRoom(room, std::nullopt, false, nullptr, true,
                             [](const QString& message) { BLToast::showToast(message); });
}

namespace {

std::optional<qint64> integerArgument(const QJsonObject& args, const char* name)
{
    const QJsonValue value = args.value(QLatin1String(name));
    // Accepts only whole JSON numbers. 42 and 42.0 pass; 42.5 fails because its integer reading
    // does not equal it; the string "42" fails isDouble.
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

} // namespace

void BLRouterSetup::installAutomationHooks()
{
    // The playback screen's own automation hooks are registered alongside these two.
    BLLivePlayBackAutomation::install();
    platform::AutomationHooks::add(QString::fromLatin1(kOpenRoomHook), [](const QJsonObject& args) {
        const std::optional<qint64> roomId = integerArgument(args, "roomId");
        if (!roomId)
            return platform::AutomationHooks::failure(QStringLiteral("roomId must be an integer"));
        openRoomAsFeedTap(*roomId);
        // The empty reply means only that the jump was started; a failed room look-up shows up
        // only as a toast.
        return QJsonObject{};
    });
    platform::AutomationHooks::add(QString::fromLatin1(kOpenUserHook), [](const QJsonObject& args) {
        const std::optional<qint64> uid = integerArgument(args, "uid");
        if (!uid)
            return platform::AutomationHooks::failure(QStringLiteral("uid must be an integer"));
        // A well-formed uid is passed straight to the router; nothing here checks that the user
        // exists.
        BLJumpUtil::jumpUserDetailViewController(*uid);
        return QJsonObject{};
    });
}

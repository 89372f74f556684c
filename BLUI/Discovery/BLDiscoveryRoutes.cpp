#include "BLUI/Discovery/BLDiscoveryRoutes.h"

#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "BLUI/Shell/BLJumpUtil.h"

#include <spdlog/spdlog.h>

namespace {

void pushOnCurrentStack(platform::ViewController* page)
{
    if (BLNavigationController* navigation = BLJumpUtil::currentNavigationController())
        navigation->pushViewController(page, true);
    else
        delete page;
}

} // namespace

BLDiscoveryRoutes::Table BLDiscoveryRoutes::routerTable()
{
    Table routes;
    routes.jumpLiveRoom = [](const BLRoom& room, const std::optional<BLUser>&, bool, CloseBlock, bool, FailureBlock) {
        spdlog::info("【发现】no room screen to open room {}", room.roomID());
    };
    routes.jumpUserDetailViewController = [](qint64 uid) { spdlog::info("【发现】no user page to open for {}", uid); };
    routes.jumpPageByAdInfo = [](const BLAd& ad) { spdlog::info("【发现】no page for banner {}", ad.ID()); };
    routes.jumpLivePrewViewController = [] { pushOnCurrentStack(new BLLivePrewViewController); };
    routes.jumpAnthorListViewController = [] { pushOnCurrentStack(new BLAnthorListViewController); };
    routes.jumpTestDiscoveryViewController = [] { pushOnCurrentStack(new BLTestDiscoveryViewController); };
    return routes;
}

BLDiscoveryRoutes::Table& BLDiscoveryRoutes::table()
{
    static Table routes = routerTable();
    return routes;
}

void BLDiscoveryRoutes::jumpLiveRoom(const BLRoom& room, const std::optional<BLUser>& user, bool paid,
                                     CloseBlock closeBlock, bool isForceRequstRoom, FailureBlock requestRoom)
{
    if (table().jumpLiveRoom)
        table().jumpLiveRoom(room, user, paid, std::move(closeBlock), isForceRequstRoom, std::move(requestRoom));
}

void BLDiscoveryRoutes::jumpUserDetailViewController(qint64 uid)
{
    if (table().jumpUserDetailViewController)
        table().jumpUserDetailViewController(uid);
}

void BLDiscoveryRoutes::jumpPageByAdInfo(const BLAd& ad)
{
    if (table().jumpPageByAdInfo)
        table().jumpPageByAdInfo(ad);
}

void BLDiscoveryRoutes::jumpLivePrewViewController()
{
    if (table().jumpLivePrewViewController)
        table().jumpLivePrewViewController();
}

void BLDiscoveryRoutes::jumpAnthorListViewController()
{
    if (table().jumpAnthorListViewController)
        table().jumpAnthorListViewController();
}

void BLDiscoveryRoutes::jumpTestDiscoveryViewController()
{
    if (table().jumpTestDiscoveryViewController)
        table().jumpTestDiscoveryViewController();
}

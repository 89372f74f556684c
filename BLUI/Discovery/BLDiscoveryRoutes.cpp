/*
 * Routes each discovery jump through one shared table of std::function entries. Each static jump
 * looks its entry up in table() and calls it only if the entry is set, so an entry left empty
 * makes that jump do nothing.
 */
#include "BLUI/Discovery/BLDiscoveryRoutes.h"

#include "BLUI/Shell/BLJumpUtil.h"

BLDiscoveryRoutes::Table BLDiscoveryRoutes::routerTable()
{
    // Each entry passes its arguments unchanged to the BLJumpUtil function of the same name.
    Table routes;
    routes.jumpLiveRoom = [](const BLRoom& room, const std::optional<BLUser>& user, bool paid, CloseBlock closeBlock,
                             bool isForceRequstRoom, FailureBlock requestRoom) {
        BLJumpUtil::jumpLiveRoom(room, user, paid, std::move(closeBlock), isForceRequstRoom, std::move(requestRoom));
    };
    routes.jumpUserDetailViewController = [](qint64 uid) { BLJumpUtil::jumpUserDetailViewController(uid); };
    routes.jumpPageByAdInfo = [](const BLAd& ad) { BLJumpUtil::jumpPageByAdInfo(ad); };
    routes.jumpLivePrewViewController = [] { BLJumpUtil::jumpLivePrewViewController(); };
    routes.jumpAnthorListViewController = [] { BLJumpUtil::jumpAnthorListViewController(); };
    routes.jumpTestDiscoveryViewController = [] { BLJumpUtil::jumpTestDiscoveryViewController(); };
    return routes;
}

BLDiscoveryRoutes::Table& BLDiscoveryRoutes::table()
{
    // A function-local static: it is built from routerTable() on the first call and stays the same
    // object for the life of the program, so an assignment through this reference changes every
    // later jump.
    static Table routes = routerTable();
    return routes;
}

void BLDiscoveryRoutes::jumpLiveRoom(const BLRoom& room, const std::optional<BLUser>& user, bool paid,
                                     CloseBlock closeBlock, bool isForceRequstRoom, FailureBlock requestRoom)
{
    // An empty entry is skipped, because calling an empty std::function would throw
    // std::bad_function_call.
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

#pragma once
// Where the discovery screens send a tap that opens another page: a room,
// a user's page, a banner's target (the router opens only http and https
// addresses) and the three lists. Every call goes through one table of
// operations, the router's (BLJumpUtil) by default, so that tests see what
// a screen opens without opening it. Main thread only.
#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <QString>

#include <functional>
#include <optional>

class BLDiscoveryRoutes {
public:
    // Called by a room screen instead of closing itself.
    using CloseBlock = std::function<void()>;
    // The look-up's failure message.
    using FailureBlock = std::function<void(const QString& message)>;

    struct Table {
        std::function<void(const BLRoom& room, const std::optional<BLUser>& user, bool paid, CloseBlock closeBlock,
                           bool isForceRequstRoom, FailureBlock requestRoom)>
            jumpLiveRoom;
        std::function<void(qint64 uid)> jumpUserDetailViewController;
        std::function<void(const BLAd& ad)> jumpPageByAdInfo;
        std::function<void()> jumpLivePrewViewController;
        std::function<void()> jumpAnthorListViewController;
        std::function<void()> jumpTestDiscoveryViewController;
    };

    // The router's operations.
    static Table routerTable();
    // The table in use; tests replace it and put routerTable() back.
    static Table& table();

    static void jumpLiveRoom(const BLRoom& room, const std::optional<BLUser>& user, bool paid, CloseBlock closeBlock,
                             bool isForceRequstRoom, FailureBlock requestRoom);
    static void jumpUserDetailViewController(qint64 uid);
    static void jumpPageByAdInfo(const BLAd& ad);
    static void jumpLivePrewViewController();
    static void jumpAnthorListViewController();
    static void jumpTestDiscoveryViewController();
};

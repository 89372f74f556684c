#pragma once
// What the wallet pages show of a balance they have not read yet or could
// not read: never a number the service did not give. Until their own read
// answers they show the counts of the session's record of the signed-in
// user (the counts the own tab showed last), or no figure when the record
// has none; a failed read keeps what is shown and says why in the
// answer's own message, as the package list does.
//
// A balance belongs to a user: a read or a settled charge may be answered
// after its user signed out and another signed in, and no screen shows or
// stores one that is not the signed-in user's. And a read's gold is older
// than a charge credited after the read was sent (BLBalanceAnswer): a
// screen that took the charge keeps its gold.
#include "BLBusiness/Services/BLGoodsService.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class BLWalletBalance {
public:
    struct Counts {
        std::optional<qint64> gold;
        std::optional<qint64> diamond;
    };

    // The counts of the signed-in user's stored record; none without one.
    static Counts lastKnown();
    // Whether a balance of that user may be shown: the user is signed in.
    static bool isSignedInUsers(qint64 uid);
    // The gold of a read that a screen may show: the signed-in user's,
    // read after that user's last charge; none otherwise. Asked on the
    // main thread as the answer is taken, in order with the notices.
    static std::optional<qint64> goldToShow(const BLGoodsService::Balance& balance);

    // Toasts the failed read's message.
    static void showFailure(const QString& message);
};

/*
 * Installs the store confirm dialog and two automation hooks. openWallet pushes the charge page
 * (the default), optionally with a gold count, or the diamond page onto the current navigation
 * stack. outsidePay hands the "next" name to the outside payment client's script. Each hook
 * returns an empty object on success and a failure object otherwise.
 */
#include "BLUI/Wallet/BLWalletSetup.h"

#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/Wallet/BLDiamondViewController.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/ui/StoreConfirmDialog.h"
#include "sdk/pay/DevOutsidePayClient.h"

#include <QJsonObject>

namespace {

QJsonObject openWallet(const QJsonObject& args)
{
    BLNavigationController* navigation = BLJumpUtil::currentNavigationController();
    // No shown navigation stack means nothing can be pushed, so the hook fails.
    if (!navigation)
        return platform::AutomationHooks::failure(QStringLiteral("no navigation stack is shown"));
    // A missing or non-string "page" opens the charge page.
    const QString page = args.value(QStringLiteral("page")).toString(QStringLiteral("charge"));
    if (page == QLatin1String("charge")) {
        auto* screen = new BLChargeViewController;
        // Without one the page opens as the own tab opens it.
        if (args.contains(QStringLiteral("goldCount")))
            screen->setGoldCount(args.value(QStringLiteral("goldCount")).toInteger(0));
        navigation->pushViewController(screen, true);
    } else if (page == QLatin1String("diamond")) {
        // The diamond page takes no count from the arguments and opens with the session's record.
        navigation->pushViewController(new BLDiamondViewController, true);
    } else {
        return platform::AutomationHooks::failure(QStringLiteral("page must be charge or diamond"));
    }
    return {};
}

QJsonObject outsidePay(const QJsonObject& args)
{
    // A missing "next" arrives as an empty string, and an unrecognised name makes the hook fail.
    if (!sdk::pay::DevOutsidePayClient::scriptNext(args.value(QStringLiteral("next")).toString()))
        return platform::AutomationHooks::failure(
            QStringLiteral("next must be paid, paidByReturn, cancelled, failed or notADictionary"));
    return {};
}

} // namespace

void BLWalletSetup::install()
{
    platform::StoreConfirmDialog::installWhenAsked();
    platform::AutomationHooks::add(QStringLiteral("openWallet"), openWallet);
    platform::AutomationHooks::add(QStringLiteral("outsidePay"), outsidePay);
}

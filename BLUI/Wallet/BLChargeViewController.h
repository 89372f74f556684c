#pragma once
// The gold page: the balance in the red header (the opener's count at once,
// else the session's record of the signed-in user, else no figure; the
// service's when it answers; a failed read keeps what is shown and toasts
// the answer's message; a read or a settled charge of a user who is not
// signed in any more is not shown), the gold packages with their price buttons, and a
// footer with the feedback address. A price button buys the package through the payment manager;
// the page closes itself once the purchase is reported, and stays as it is
// after a failure or a cancel (the manager's toasts say what happened).
//
// Answers reach the page only while it exists: the purchase callback holds
// it weakly, as do the service answers.
#include "BLBusiness/Pay/BLWalletSettings.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

#include <optional>

class BLGoods;
class BLWalletHeaderView;

class BLChargeViewController : public BLViewController,
                               public platform::TableViewCellSource,
                               public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "金币";
    static constexpr const char* kHeaderTitle = "余额";
    static constexpr const char* kSectionLeft = "充值";
    static constexpr const char* kSectionRight = "应用内支付";
    static constexpr const char* kFooterText = BLWalletSettings::kChargeHelpText;
    static constexpr const char* kLogoImage = "icon_gold_recharge_card";
    static constexpr double kFooterHeight = 33;

    BLChargeViewController();

    // None until the opener, the session's record or the service told one.
    std::optional<qint64> goldCount() const { return m_goldCount; }
    void setGoldCount(qint64 count) { m_goldCount = count; }

    void viewDidLoad() override;
    void fetchData();
    void requestResouceData();
    BLWalletHeaderView* tableHeaderView();
    QWidget* footerView();
    void buy(qint64 goodsId);

    BLWalletHeaderView* walletHeaderView() const;
    void setWalletHeaderView(BLWalletHeaderView* view);

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;

private:
    void showHeader();
    void observeCharges();

    std::optional<qint64> m_goldCount;
    QPointer<BLWalletHeaderView> m_walletHeaderView;
    platform::ObserverToken m_goldChargedObserver;
};

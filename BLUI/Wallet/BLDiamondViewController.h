#pragma once
// The diamond page: how many diamonds the user has received, in the red
// header (the opener's count, else the session's record of the signed-in
// user, else no figure; then the service's, when the user who asked is
// still signed in; a failed read keeps what is shown and toasts the
// answer's message), with the feedback address under it.
#include "BLUI/Common/BLViewController.h"

#include <QPointer>

#include <optional>

class BLWalletHeaderView;

class BLDiamondViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "钻石";
    static constexpr const char* kHeaderTitle = "我收到的钻石";
    static constexpr const char* kFooterText = "钻石相关问题请咨询客服 ";
    static constexpr const char* kLogoImage = "icon_diamond_withdraw_card";
    static constexpr double kHeaderTop = 64;
    static constexpr double kFooterHeight = 30;

    BLDiamondViewController();

    // None until the opener, the session's record or the service told one.
    std::optional<qint64> diamondCount() const { return m_diamondCount; }
    void setDiamondCount(qint64 count) { m_diamondCount = count; }

    void viewDidLoad() override;
    void initView();
    void requestResouceData();
    BLWalletHeaderView* headerView();
    QWidget* footerView();

private:
    void showHeader();

    std::optional<qint64> m_diamondCount;
    QPointer<BLWalletHeaderView> m_headerView;
    QPointer<QWidget> m_footerView;
};

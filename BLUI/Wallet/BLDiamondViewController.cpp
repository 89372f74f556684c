/*
 * Builds the diamond page and keeps its header current. On load, a count the opener did not set is
 * taken from the session's record, which may also have none. The header and the footer are then
 * placed one under the other, and the balance is asked of the service. The header and the footer
 * are made on first ask and held through QPointer fields, and making the header also fills it. The
 * service's answer holds the page weakly. Only a successful answer for the signed-in user replaces
 * the count and redraws the header.
 */
#include "BLUI/Wallet/BLDiamondViewController.h"

#include "BLBusiness/Services/BLGoodsService.h"
#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Wallet/BLWalletBalance.h"
#include "BLUI/Wallet/BLWalletHeaderView.h"
#include "BLBusiness/Pay/BLWalletSettings.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double textMargin = 12;
    double smallFont = 12;
} kDiamondStyle;

} // namespace

BLDiamondViewController::BLDiamondViewController() = default;

void BLDiamondViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    // A count set through setDiamondCount before loading wins; the record is only a fallback.
    if (!m_diamondCount)
        m_diamondCount = BLWalletBalance::lastKnown().diamond;
    initView();
    requestResouceData();
}

void BLDiamondViewController::initView()
{
    addNavigation();
    setTitle(BLLocalizedString(kTitle));
    const double width = platform::mainScreenBounds().width();
    platform::addSubview(view(), headerView());
    // The header starts at kHeaderTop (64) and is 164 high, so the footer below it starts at 228
    // and is 30 high.
    platform::setFrame(headerView(), QRectF(0, kHeaderTop, width, BLWalletHeaderView::kHeight));
    platform::addSubview(view(), footerView());
    platform::setFrame(footerView(), QRectF(0, kHeaderTop + BLWalletHeaderView::kHeight, width, kFooterHeight));
}

BLWalletHeaderView* BLDiamondViewController::headerView()
{
    if (!m_headerView) {
        m_headerView = new BLWalletHeaderView;
        m_headerView->setObjectName(QStringLiteral("headerView"));
        // showHeader calls headerView again, but m_headerView is already set by then, so it
        // returns the new view instead of recursing.
        showHeader();
    }
    return m_headerView;
}

QWidget* BLDiamondViewController::footerView()
{
    if (!m_footerView) {
        auto* footer = new platform::View;
        footer->setObjectName(QStringLiteral("footerView"));
        // The localized footer text runs straight into the configured feedback address.
        auto* label = BLLabel::labelWithText(BLLocalizedString(kFooterText) + BLWalletSettings::feedbackEmail(),
                                             kDiamondStyle.smallFont,
                                             BLColors::kTextSecondary);
        label->setObjectName(QStringLiteral("footerLabel"));
        platform::addSubview(footer, label);
        // The label is pinned 12 points in from the left, top and right edges, with no bottom
        // constraint.
        platform::Constraints::make(label)
            .left(kDiamondStyle.textMargin)
            .top(kDiamondStyle.textMargin)
            .right(-kDiamondStyle.textMargin);
        m_footerView = footer;
    }
    return m_footerView;
}

void BLDiamondViewController::showHeader()
{
    headerView()->setHeaderTitle(BLLocalizedString(kHeaderTitle), m_diamondCount, QString::fromLatin1(kLogoImage));
}

void BLDiamondViewController::requestResouceData()
{
    BLGoodsService::fetchWalletBalanceWithCallback([page = QPointer(this)](const BLAnswer<BLGoodsService::Balance>& answer) {
        // The page was destroyed before the answer came; nothing is shown or toasted.
        if (!page)
            return;
        // A failed read leaves what is shown.
        if (!answer.succeeded() || !answer.value) {
            // An empty message toasts the generic data-type error instead.
            BLWalletBalance::showFailure(answer.message);
            return;
        }
        // An answer for a user who is no longer signed in (or a uid of 0 or less) is dropped
        // without a toast.
        if (!BLWalletBalance::isSignedInUsers(answer.value->uid))
            return;
        page->setDiamondCount(answer.value->diamond);
        page->showHeader();
    });
}

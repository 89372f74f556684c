/*
 * The charge page: a plain table of gold packages between a wallet header that shows the balance
 * and a footer of help text. On load it takes the last known balance, asks for the goods and the
 * current balance, and listens for settled charges, each of which updates the header. A row's
 * button buys its package through the pay manager, and a successful purchase pops the page if it
 * is still on top. Service callbacks hold the page weakly, so answers that come after it is gone
 * do nothing.
 */
#include "BLUI/Wallet/BLChargeViewController.h"

#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Services/BLGoodsService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Wallet/BLChargeRowNode.h"
#include "BLUI/Wallet/BLChargeTableViewCell.h"
#include "BLUI/Wallet/BLChargeTableViewModel.h"
#include "BLUI/Wallet/BLWalletBalance.h"
#include "BLUI/Wallet/BLWalletHeaderView.h"
#include "BLBusiness/Pay/BLWalletSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double textMargin = 12;
    double smallFont = 12;
} kChargeStyle;

} // namespace

BLChargeViewController::BLChargeViewController() = default;

BLWalletHeaderView* BLChargeViewController::walletHeaderView() const
{
    return m_walletHeaderView;
}

void BLChargeViewController::setWalletHeaderView(BLWalletHeaderView* view)
{
    m_walletHeaderView = view;
}

void BLChargeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    // A count of 0 counts as not set; one set before the view loads is kept.
    if (!m_goldCount)
        m_goldCount = BLWalletBalance::lastKnown().gold;
    setupTableTarget();
    setupTableView(platform::TableView::Style::Plain);
    // Each row draws its own line (inset 40, none under the last row).
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // The header is built with the count known now; later balances reach it through showHeader.
    m_walletHeaderView = tableHeaderView();
    tableView()->setTableHeaderView(m_walletHeaderView);
    tableView()->setTableFooterView(footerView());
    // The requests start after the table and its header exist, so their answers always have
    // something to reload or update.
    fetchData();
    requestResouceData();
    observeCharges();
    addNavigation();
    setTitle(BLLocalizedString(kTitle));
}

BLWalletHeaderView* BLChargeViewController::tableHeaderView()
{
    auto* header = new BLWalletHeaderView;
    header->setHeaderTitle(BLLocalizedString(kHeaderTitle), m_goldCount, QString::fromLatin1(kLogoImage));
    return header;
}

void BLChargeViewController::showHeader()
{
    // Does nothing before the header is made.
    if (m_walletHeaderView)
        m_walletHeaderView->setHeaderTitle(BLLocalizedString(kHeaderTitle), m_goldCount, QString::fromLatin1(kLogoImage));
}

QWidget* BLChargeViewController::footerView()
{
    auto* footer = new platform::View;
    footer->setObjectName(QStringLiteral("footerView"));
    footer->setBackgroundColor(BLColors::kBackground);
    // The footer takes the main screen's width, not the table's.
    platform::setFrame(footer, QRectF(0, 0, platform::mainScreenBounds().width(), kFooterHeight));
    auto* label = BLLabel::labelWithText(BLWalletSettings::chargeHelp(), kChargeStyle.smallFont,
                                         BLColors::kPlaceholder);
    label->setObjectName(QStringLiteral("footerLabel"));
    platform::addSubview(footer, label);
    // The help text is inset 12 points on each side and centred vertically in the footer.
    platform::Constraints::make(label).left(kChargeStyle.textMargin).right(-kChargeStyle.textMargin).centerY();
    return footer;
}

void BLChargeViewController::fetchData()
{
    BLGoodsService::fetchChargeDataWithForce(
        true, [page = QPointer(this)](const BLAnswer<QList<BLGoods>>& answer) {
            if (!page)
                return;
            if (!answer.succeeded()) {
                // A failed fetch shows the service's message and leaves the rows that are shown.
                BLToast::showToast(answer.message);
                return;
            }
            page->reloadTableViewNormal(
                BLMakeTableData(BLChargeTableViewModel::setupTableData(answer.value.value_or(QList<BLGoods>()))));
        });
}

void BLChargeViewController::requestResouceData()
{
    BLGoodsService::fetchWalletBalanceWithCallback([page = QPointer(this)](const BLAnswer<BLGoodsService::Balance>& answer) {
        if (!page)
            return;
        // A failed read leaves what is shown: the balance did not become 0
        // because the service could not be asked.
        if (!answer.succeeded() || !answer.value) {
            BLWalletBalance::showFailure(answer.message);
            return;
        }
        // Another user's, or older than a charge the page has shown.
        const std::optional<qint64> gold = BLWalletBalance::goldToShow(*answer.value);
        if (!gold)
            return;
        page->setGoldCount(*gold);
        page->showHeader();
    });
}

void BLChargeViewController::observeCharges()
{
    // A purchase settled while the page is open (sent again from an earlier
    // run, say) brings the balance that follows it; another user's is not
    // this page's business.
    m_goldChargedObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification), [this](const platform::Notification& charged) {
            // Charges of any user other than the signed-in one are ignored.
            if (!BLPayManager::isChargeOf(charged, BLUserInfo::uid()))
                return;
            // A charge that carries the new gold is shown at once; one without it makes the page
            // ask the service for the balance again.
            if (const std::optional<qint64> gold = BLPayManager::chargedGold(charged)) {
                setGoldCount(*gold);
                showHeader();
            } else {
                requestResouceData();
            }
        }));
}

platform::TableViewCell* BLChargeViewController::cellForRowAtIndexPath(platform::TableView* table,
                                                                      const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLChargeTableViewCell>(table);
    auto node = std::dynamic_pointer_cast<BLChargeRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    // A row of another node type is returned as loaded, with no content set and no handler
    // attached.
    if (!node)
        return cell;
    cell->setupCell(*node);
    const int rows = table->numberOfRowsInSection(indexPath.section);
    // Only the last row of its section hides the line: with 4 rows, row 3 hides it.
    cell->setSeparatorHidden(indexPath.row == rows - 1);
    // Only the goods id is captured, so the handler does not keep the row node.
    const qint64 goodsId = node->goods().ID();
    platform::Button* button = cell->buyButton();
    // Replaces the handler of a reused cell: it buys its new row's package.
    BLControl::addActionHandler(button, [this, goodsId](platform::Control*) { buy(goodsId); });
    return cell;
}

QWidget* BLChargeViewController::viewForHeaderInSection(platform::TableView*, int section)
{
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("sectionHeaderView"));
    header->setBackgroundColor(BLColors::kBackground);
    // Sections other than the first get a plain background view without labels.
    if (section != 0)
        return header;
    auto* left = BLLabel::labelWithText(BLLocalizedString(kSectionLeft), kChargeStyle.smallFont,
                                        BLColors::kTextSecondary);
    left->setObjectName(QStringLiteral("sectionLeftLabel"));
    platform::addSubview(header, left);
    platform::Constraints::make(left).left(kChargeStyle.textMargin).centerY();
    auto* right = BLLabel::labelWithText(BLLocalizedString(kSectionRight), kChargeStyle.smallFont,
                                         BLColors::kTextSecondary);
    right->setObjectName(QStringLiteral("sectionRightLabel"));
    platform::addSubview(header, right);
    platform::Constraints::make(right).right(-kChargeStyle.textMargin).centerY();
    return header;
}

void BLChargeViewController::buy(qint64 goodsId)
{
    BLPayManager::sharedManager().buyGold(goodsId, [page = QPointer(this)](bool succeeded, const std::optional<QString>&) {
        // A failed purchase does nothing here, and the pay manager's message argument is ignored.
        if (!page || !succeeded)
            return;
        auto* navigation = page->navigationController();
        // The page pops only while it is the top of its stack, so a page pushed over it stays
        // where it is.
        if (navigation && navigation->topViewController() == page)
            navigation->popViewController(true);
    });
}

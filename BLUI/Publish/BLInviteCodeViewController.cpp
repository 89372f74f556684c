/*
 * Shows the signed-in user's invite codes as a one-section table and keeps it current. viewDidLoad
 * builds the table and a pull-down refresh header whose block is fetchDataForPullDown, and
 * viewWillAppear starts that header refreshing, so each appearance fetches again through the
 * service. The answer goes to the view model, which calls back at once with table data for
 * reloadTableView. Cells and the section header are then built from the table target's nodes, and
 * a row's state button copies its code through copyInviteCode.
 */
#include "BLUI/Publish/BLInviteCodeViewController.h"

#include "BLBusiness/Services/BLInviteCodeService.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Publish/BLInviteCodeRowNode.h"
#include "BLUI/Publish/BLInviteCodeTableViewCell.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double headerFontSize = 12;
    double headerInset = 12;
} kInviteCodeStyle;

constexpr const char* kCellIdentifier = "id";

} // namespace

BLInviteCodeViewController::BLInviteCodeViewController()
    : m_service(new BLInviteCodeService(this))
{
}

BLInviteCodeViewController::~BLInviteCodeViewController() = default;

void BLInviteCodeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLInviteCodeViewController"));
    setupTableTarget();
    setupTableView(platform::TableView::Style::Plain);
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    // The lines run from edge to edge.
    tableView()->setSeparatorColor(BLColors::kBackground);
    tableView()->setSeparatorInset({});
    // m_header is a QPointer, so it reads null once the header is destroyed; every later use
    // checks it first.
    m_header = BLLiveTableHeaderView::headerWithRefreshingBlock([this] { fetchDataForPullDown(); });
    platform::setRefreshHeader(tableView(), m_header);
    addNavigation();
    setTitle(BLLocalizedString(kTitle));
}

void BLInviteCodeViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    // A code used meanwhile must show as used.
    if (m_header)
        m_header->beginRefreshing();
}

void BLInviteCodeViewController::fetchDataForPullDown()
{
    m_service->fetchInviteCodeWithCallback(
        [this](const BLAnswer<QList<BLInviteCode>>& answer) {
            // The spinner stops before the answer is looked at, so a failed fetch does not leave
            // it running.
            if (m_header)
                m_header->endRefreshing();
            if (!answer.succeeded()) {
                // On failure the rows already shown stay as they are; only the toast tells of the
                // error.
                BLToast::showToast(answer.message);
                return;
            }
            // A success without a value counts as an empty list, which clears the rows and brings
            // up the empty view.
            m_tableViewModel.resetTableData(answer.value.value_or(QList<BLInviteCode>()),
                                            [this](const BLTableData& data) { reloadTableView(data); });
        });
}

void BLInviteCodeViewController::copyInviteCode(const QString& code)
{
    BLToast::showToast(BLLocalizedString(kCopiedToast));
    platform::Pasteboard::generalPasteboard().setString(code);
}

platform::TableViewCell* BLInviteCodeViewController::cellForRowAtIndexPath(platform::TableView*,
                                                                          const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCodeWithReuseIdentifier<BLInviteCodeTableViewCell>(
        QString::fromLatin1(kCellIdentifier));
    // The node comes from the table data last given to reloadTableView; a node of another type
    // leaves the cell unfilled.
    const auto node = std::dynamic_pointer_cast<BLInviteCodeRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    if (!node)
        return cell;
    cell->setupCell(*node);
    // The code is copied into the handler, so the button copies the code of the row it was set up
    // for.
    const QString code = node->inviteCode;
    BLControl::addActionHandler(cell->stateButton(), [this, code](platform::Control*) { copyInviteCode(code); });
    return cell;
}

QWidget* BLInviteCodeViewController::viewForHeaderInSection(platform::TableView*, int section)
{
    const BLTableData& data = tableTarget()->tableData();
    // No header for a section without rows, matching the header height of 0 the view model gives
    // then; e.g. an empty answer yields one empty section and nullptr here.
    if (!data || section < 0 || section >= data->size() || data->at(section)->rowNodeArray().isEmpty())
        return nullptr;
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("sectionHeaderView"));
    header->setBackgroundColor(BLColors::kBackground);
    auto* label = BLLabel::labelWithText(data->at(section)->headerTitle(), kInviteCodeStyle.headerFontSize,
                                         BLColors::kTextSecondary);
    label->setObjectName(QStringLiteral("headerLabel"));
    platform::addSubview(header, label);
    // The label sits 12 points in from the left, centred vertically in the strip.
    platform::Constraints::make(label).left(kInviteCodeStyle.headerInset).centerY(0);
    return header;
}

QWidget* BLInviteCodeViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QString::fromLatin1(kEmptyImage));
    empty->label()->setText(BLLocalizedString(kEmptyText));
    return empty;
}

/*
 * Implements the model host list. viewDidLoad builds the bar, title and table, then refresh asks
 * the service for one page starting at no cursor. The answer's hosts, or an empty list when it has
 * no value, become one section of row nodes, and a failure also shows its message as a toast. Each
 * row's action pushes a local page titled with the host's name, and each cell is filled from the
 * row node at its index path.
 */
#include "ExampleHostListScreen.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include "ExampleHostCell.h"
#include "ExampleHostRowNode.h"

namespace {

// The page a tap on a host opens: a bar titled with the host's name.
class ExampleHostScreen : public BLViewController {
public:
    explicit ExampleHostScreen(const BLUser& host)
        : m_host(host)
    {
    }
    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        addNavigation();
        setTitle(m_host.name());
    }

private:
    BLUser m_host;
};

} // namespace

ExampleHostListScreen::ExampleHostListScreen()
    : m_service(new BLDiscoveryService(this))
{
}

void ExampleHostListScreen::viewDidLoad()
{
    BLViewController::viewDidLoad();
    addNavigation();
    setTitle(BLLocalizedString(QString::fromUtf8(kTitle)));
    setupTableTarget();
    setupTableView(platform::TableView::Style::Plain);
    tableView()->setBackgroundColor(Qt::white);
    // The first request is sent last, once the table it fills has been set up.
    refresh();
}

void ExampleHostListScreen::refresh()
{
    m_service->fetchAnthorsList(BLDiscoveryService::kNoCursor, 1,
                                [this](const BLAnswer<BLDiscoveryService::AnthorsPage>& answer) {
                                    if (!answer.succeeded())
                                        BLToast::showToast(answer.message);
                                    // A failed answer still reaches showHosts, with an empty list
                                    // unless it carries a value. The table is reloaded with no
                                    // rows and the empty-list view can show.
                                    showHosts(answer.value ? answer.value->anthors : QList<BLFriend>());
                                });
}

void ExampleHostListScreen::showHosts(const QList<BLFriend>& hosts)
{
    auto section = std::make_shared<BLTableSectionNode>();
    for (const BLFriend& host : hosts) {
        auto node = std::make_shared<ExampleHostRowNode>(host.user());
        // The block receives the tapped node, and the cast holds because this loop creates every
        // row of the section.
        node->setActionBlock([this](BLTableRowNode* tapped) {
            openHost(static_cast<ExampleHostRowNode*>(tapped)->host());
        });
        section->rowNodeArray().append(node);
    }
    reloadTableView(BLMakeTableData({section}));
}

void ExampleHostListScreen::openHost(const BLUser& host)
{
    // Without a navigation controller a tap does nothing.
    if (navigationController())
        navigationController()->pushViewController(new ExampleHostScreen(host), true);
}

platform::TableViewCell* ExampleHostListScreen::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                     const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<ExampleHostCell>(tableView);
    // A cell whose node is not a host row is returned without data.
    if (auto node = std::dynamic_pointer_cast<ExampleHostRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setUser(node->host());
    return cell;
}

QWidget* ExampleHostListScreen::customViewForEmptyDataSet(platform::ScrollView*)
{
    // A new empty view is built on each call, with the screen's empty text.
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QStringLiteral("icon_notice_empty_page"));
    empty->label()->setText(BLLocalizedString(QString::fromUtf8(kEmptyText)));
    return empty;
}

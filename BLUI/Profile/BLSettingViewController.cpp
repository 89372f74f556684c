/*
 * The settings page serves as its own cell source and delegate, and viewDidLoad builds the grouped
 * table, the bar and the data in that order. Cells are filled from the row nodes of
 * BLSettingTableViewModel. A tap is routed by the node's cell type either to the about page or to
 * the sign-out question.
 */
#include "BLUI/Profile/BLSettingViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Profile/BLAboutAppViewController.h"
#include "BLUI/Profile/BLSettingListTableViewCell.h"
#include "BLUI/Profile/BLSettingTableViewModel.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLJumpUtil.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

void BLSettingViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLSettingViewController"));
    initTableView();
    initNavBar();
    setupSettingData();
}

void BLSettingViewController::initTableView()
{
    setupTableTarget();
    setupTableView(platform::TableView::Style::Grouped);
    auto* header = new platform::View;
    // An 8-point blank header spaces the first section from the bar.
    platform::setFrame(header, QRectF(0, 0, platform::mainScreenBounds().width(), 8));
    tableView()->setTableHeaderView(header);
}

void BLSettingViewController::initNavBar()
{
    addNavigation();
    setTitle(BLFormatText::localized(kTitle));
    auto* spot = new platform::View;
    spot->setObjectName(QStringLiteral("hiddenSpot"));
    spot->setBackgroundColor(Qt::transparent);
    auto* taps = new platform::TapGestureRecognizer([this](platform::GestureRecognizer* recognizer) {
        // Acts only when the recognizer reports Ended, after the required number of taps.
        if (recognizer->state() == platform::GestureRecognizer::State::Ended)
            rightButtonClick();
    });
    taps->setNumberOfTapsRequired(kHiddenSpotTaps);
    platform::addGestureRecognizer(spot, taps);
    addNavigationRightView(spot, QSizeF(44, 44), 0);
}

void BLSettingViewController::setupSettingData()
{
    BLSettingTableViewModel model;
    // The model builds its rows in its constructor, so a fresh one is all that is needed here.
    reloadTableView(model.data());
}

// The router pushes the global feed on the selected tab's stack, which is
// the one settings sits on.
void BLSettingViewController::rightButtonClick()
{
    BLJumpUtil::jumpTestDiscoveryViewController();
}

void BLSettingViewController::logout()
{
    auto* alert = new BLAlertView(QString(), BLFormatText::localized(kLogoutQuestion), nullptr, BLFormatText::localized("取消"),
                                  {BLFormatText::localized("确定")});
    alert->setEventCallback([](int kind, int buttonIndex) {
        // Only button 1, the confirming one after cancel, signs out; without a shared application
        // delegate nothing happens.
        if (kind != BLAlertView::kEventClicked || buttonIndex != 1)
            return;
        if (BLApplicationDelegate* app = BLApplicationDelegate::shared())
            app->logout();
    });
    alert->show();
}

platform::TableViewCell* BLSettingViewController::cellForRowAtIndexPath(platform::TableView*,
                                                                       const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCodeWithReuseIdentifier<BLSettingListTableViewCell>(
        QStringLiteral("SettingTableViewCellId"));
    // A node that is not a settings row leaves the reused cell as it was.
    if (auto node = std::dynamic_pointer_cast<BLSettingListRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setupCell(*node);
    return cell;
}

void BLSettingViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    auto node = std::dynamic_pointer_cast<BLSettingListRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath));
    if (!node)
        return;
    if (node->cellType() == BLSettingCellTypeAbout) {
        // Without a navigation controller the about row does nothing.
        if (navigationController())
            navigationController()->pushViewController(new BLAboutAppViewController, true);
    } else if (node->cellType() == BLSettingCellTypeLogout) {
        logout();
    }
}

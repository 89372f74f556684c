/*
 * Names the page's view and adds the shared close button when the page loads.
 */
#include "BLUI/Shell/BLEnterInviteCodeViewController.h"

#include "BLUI/Shell/BLPresentedPage.h"

void BLEnterInviteCodeViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLEnterInviteCodeViewController"));
    BLPresentedPage::addCloseButton(this);
}

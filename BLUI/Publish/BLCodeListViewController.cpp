/*
 * Sets up an empty page: names its view, adds the navigation bar and a localized title.
 */
#include "BLUI/Publish/BLCodeListViewController.h"

#include "BLCore/BLLocalization.h"

void BLCodeListViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLCodeListViewController"));
    addNavigation();
    setTitle(BLLocalizedString(QString::fromUtf8(kTitle)));
}

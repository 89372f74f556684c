/*
 * Shows only a bar with the given title, and names the view after the given page name.
 */
#include "BLUI/Profile/BLStandInViewController.h"

BLStandInViewController::BLStandInViewController(const QString& pageName, const QString& title)
    : m_pageName(pageName)
    , m_title(title)
{
}

void BLStandInViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(m_pageName);
    addNavigation();
    setTitle(m_title);
}

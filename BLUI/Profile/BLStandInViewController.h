#pragma once
// A page that another part of the client will bring (the wallet's charge
// and diamond pages, the invite-code list): a bar with the page's title,
// named as the page so the automation channel and the tests find where a
// tap led. The profile pages open the real ones once they exist.
#include "BLUI/Common/BLViewController.h"

class BLStandInViewController : public BLViewController {
    Q_OBJECT
public:
    BLStandInViewController(const QString& pageName, const QString& title);

    void viewDidLoad() override;

private:
    QString m_pageName;
    QString m_title;
};

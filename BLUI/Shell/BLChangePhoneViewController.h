#pragma once
// The page that binds a phone number to the account: the phone form in its
// bind variant, with none of its callbacks wired, so it sends nothing. No
// screen opens it yet.
#include "BLUI/Common/BLViewController.h"

#include <QPointer>

class BLPhoneLoginView;

class BLChangePhoneViewController : public BLViewController {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "绑定手机号";
    static constexpr double kSideInset = 30;

    BLChangePhoneViewController();
    ~BLChangePhoneViewController() override;

    void viewDidLoad() override;
    void setupViews();

    BLPhoneLoginView* phoneLoginView() const { return m_phoneLoginView; }

private:
    QPointer<BLPhoneLoginView> m_phoneLoginView;
};

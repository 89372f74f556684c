/*
 * Builds the phone-binding page: on load it adds navigation, sets the localized title and lays out
 * the phone form.
 */
#include "BLUI/Shell/BLChangePhoneViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Shell/BLPhoneLoginView.h"
#include "platform/ui/ConstraintLayout.h"

BLChangePhoneViewController::BLChangePhoneViewController() = default;
BLChangePhoneViewController::~BLChangePhoneViewController() = default;

void BLChangePhoneViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    addNavigation();
    setTitle(BLLocalizedString(QString::fromUtf8(kTitle)));
    setupViews();
}

void BLChangePhoneViewController::setupViews()
{
    auto* form = new BLPhoneLoginView(1);
    form->setObjectName(QStringLiteral("phoneLoginView"));
    platform::addSubview(view(), form);
    platform::Constraints::make(form)
        .left(kSideInset)
        .right(-kSideInset)
        .height(BLPhoneLoginView::kContentHeight)
        .bottom(platform::centerYOf(view()), 0);
    // Held through a QPointer, so phoneLoginView() returns null once the form is deleted.
    m_phoneLoginView = form;
}

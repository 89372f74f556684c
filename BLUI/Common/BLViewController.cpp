#include "BLUI/Common/BLViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLClassName.h"
#include "BLUI/Common/BLColors.h"
#include "platform/Hud.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <typeinfo>

BLViewController::BLViewController()
{
    setStatusBarStyle(StatusBarStyle::Default);
}

BLViewController::~BLViewController()
{
    // The services, the screen's children, are still there.
    stopRequest();
    // The indicator this screen showed goes with it, also when the answer
    // it waited for never comes.
    platform::Hud* hud = platform::Hud::shared();
    if (m_showsProgress && hud && hud->hudForView(view()))
        BLToast::hideProgress();
}

QString BLViewController::pageName() const
{
    // The dynamic class name, whether or not the subclass declares Q_OBJECT.
    return BLClassName(typeid(*this));
}

void BLViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    platform::setBackgroundColor(view(), BLColors::kBackground);
    // Our navigation controller draws no bar and our scroll views are never
    // inset by the platform, so there is nothing to switch off here.
}

void BLViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    setNeedsStatusBarAppearanceUpdate();
}

void BLViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    BLClick::beginLogPageView(pageName());
}

void BLViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    platform::endEditing(view(), true);
}

void BLViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    BLClick::endLogPageView(pageName());
}

void BLViewController::touchesBegan(QMouseEvent* event)
{
    platform::ViewController::touchesBegan(event);
    platform::endEditing(view(), true);
}

void BLViewController::setStatusBarStyle(StatusBarStyle style)
{
    if (m_statusBarStyle == style)
        return;
    m_statusBarStyle = style;
    setNeedsStatusBarAppearanceUpdate();
}

bool BLViewController::prefersStatusBarHidden() const
{
    return m_statusBarStyle == StatusBarStyle::Hidden;
}

platform::StatusBarStyle BLViewController::preferredStatusBarStyle() const
{
    return m_statusBarStyle == StatusBarStyle::LightContent ? platform::StatusBarStyle::LightContent
                                                            : platform::StatusBarStyle::Default;
}

void BLViewController::closeScreen(bool isPush, const std::function<void()>& closeBlock)
{
    if (closeBlock)
        return closeBlock();
    auto* navigation = navigationController();
    if (!navigation)
        return;
    if (isPush)
        navigation->popToRootViewController(true);
    else
        navigation->dismissViewController(true);
}

void BLViewController::showProgress(const QString& text)
{
    m_showsProgress = true;
    BLToast::showProgress(text, view());
}

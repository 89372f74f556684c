#include "BLUI/Common/BLViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLClassName.h"
#include "platform/ui/View.h"

#include <typeinfo>

BLViewController::BLViewController()
{
    setStatusBarStyle(2);
}

BLViewController::~BLViewController() = default;

QString BLViewController::pageName() const
{
    // The dynamic class name, whether or not the subclass declares Q_OBJECT.
    return BLClassName(typeid(*this));
}

void BLViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    platform::setBackgroundColor(view(), BLColor::colorWithHexString(QString::fromLatin1(kBackgroundColor)));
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

void BLViewController::setStatusBarStyle(unsigned style)
{
    if (m_statusBarStyle == style)
        return;
    m_statusBarStyle = style;
    setNeedsStatusBarAppearanceUpdate();
}

bool BLViewController::prefersStatusBarHidden() const
{
    return m_statusBarStyle == 0;
}

platform::StatusBarStyle BLViewController::preferredStatusBarStyle() const
{
    return m_statusBarStyle == 1 ? platform::StatusBarStyle::LightContent : platform::StatusBarStyle::Default;
}

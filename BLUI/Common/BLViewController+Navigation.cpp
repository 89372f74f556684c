/*
 * Builds and styles the screen's own navigation bar, laid over the top of the view at a fixed
 * height. addNavigation has to run first, because each other method here checks for the bar and
 * does nothing without it. Unless the screen hid it, a back button is added on the left; tapping
 * it pops one screen.
 */
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLNavigationBar.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"

#include "BLCore/UIImage+BL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

void BLViewController::addNavigation()
{
    auto* bar = new BLNavigationBar;
    platform::addSubview(view(), bar);
    m_navigationBar = bar;
    platform::Constraints::make(bar).left(0).top(0).right(0).height(BLMetrics::kNavigationBarHeight);
    // The flag is read at this moment, so hiding the back button must be set before addNavigation.
    // The 44 by 44 button sits flush left.
    if (!m_isLeftBackButtonHidden)
        addNavigationLeftView(backButton(), QSizeF(44, 44), 0);
}

// Each call makes a new button.
platform::Button* BLViewController::backButton()
{
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("backButton"));
    BLButton::setImageNormalNameHighlightedName(button, QStringLiteral("tb_all_return_n"),
                                                QStringLiteral("tb_all_return_p"));
    button->setBackgroundColor(Qt::transparent);
    // The handler holds the screen weakly, so the button keeps no screen alive and a tap after the
    // screen is gone does nothing.
    QPointer<BLViewController> weak(this);
    BLControl::addActionHandler(button, [weak](platform::Control*) {
        if (weak && weak->navigationController())
            weak->navigationController()->popViewController(true);
    });
    return button;
}

void BLViewController::setTitle(const QString& title)
{
    if (m_navigationBar)
        m_navigationBar->titleLabel()->setText(title);
}

void BLViewController::setupTitleColor(const QColor& color)
{
    if (m_navigationBar)
        m_navigationBar->titleLabel()->setTextColor(color);
}

void BLViewController::setupNavigationTitleAlpha(double alpha)
{
    if (m_navigationBar)
        platform::setAlpha(m_navigationBar->titleLabel(), alpha);
}

void BLViewController::setupNavigationBackgroundAlpha(double alpha)
{
    if (m_navigationBar)
        platform::setAlpha(m_navigationBar->backgroundImageView(), alpha);
}

void BLViewController::setupNavigationWithColor(const QColor& color)
{
    // The colour becomes a 2 by 2 image, so colour and image backgrounds both go through the same
    // background image view.
    setupNavigationWithImage(platform::Image(BLImage::imageWithColor(color, QSizeF(2, 2))));
}

void BLViewController::setupNavigationWithImage(const platform::Image& image)
{
    if (m_navigationBar)
        m_navigationBar->backgroundImageView()->setImage(image);
}

void BLViewController::setupNavigationTranslucent()
{
    // Translucent here means a clear background image; the title and the side views stay as they
    // are.
    setupNavigationWithColor(Qt::transparent);
}

void BLViewController::addNavigationLeftView(QWidget* view, const QSizeF& size, double marginLeft)
{
    if (m_navigationBar)
        m_navigationBar->addLeftView(view, size, marginLeft);
}

void BLViewController::addNavigationRightView(QWidget* view, const QSizeF& size, double marginRight)
{
    if (m_navigationBar)
        m_navigationBar->addRightView(view, size, marginRight);
}

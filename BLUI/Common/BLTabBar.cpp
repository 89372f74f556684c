/*
 * Builds the tab bar from a background picture at its natural size and three buttons. The centre
 * broadcast button takes a third of the bar's width, and the home and own-page buttons fill the
 * space on either side of it. Taps are passed to the weak delegate as tab types 0 and 1, or as the
 * live-tab call; the bar changes no selection itself.
 */
#include "BLUI/Common/BLTabBar.h"

#include "BLUI/Common/UIButton+BL.h"
#include "platform/ui/ConstraintLayout.h"

using platform::Constraints;

BLTabBar::BLTabBar(QWidget* parent)
    : platform::View(parent)
{
    setObjectName(QStringLiteral("tabBar"));
    setupViews();
}

void BLTabBar::setupViews()
{
    auto* background = new platform::ImageView(platform::Image::named(QStringLiteral("tabbar")));
    background->setObjectName(QStringLiteral("backgroundImageView"));
    platform::addSubview(this, background);
    const QSizeF pictureSize = background->image().size();
    // The picture keeps its own size, centred on the bar's bottom, so any part wider than the bar
    // is clipped by the layout, not scaled.
    Constraints::make(background).centerX().bottom().size(pictureSize);
    m_backgroundImageView = background;

    BLBarButton* home = addTabButton(QStringLiteral("homeButton"), QStringLiteral("tab_home_n"),
                                     QStringLiteral("tab_home_s"), 0);

    auto* live = new BLBarButton;
    live->setObjectName(QStringLiteral("liveButton"));
    BLButton::setImageNormalName(live, QStringLiteral("tab_broadcast_n"));
    platform::addSubview(this, live);
    // The centre button's height equals the picture's height, so it can stand taller than the
    // 56-point bar.
    Constraints::make(live).width(platform::widthOf(this), 1.0 / 3).centerX().bottom().height(pictureSize.height());
    QPointer<BLTabBar> weakSelf(this);
    connect(live, &platform::Control::clicked, this, [weakSelf] {
        if (weakSelf)
            weakSelf->didSelectLiveTab();
    });
    m_liveButton = live;

    BLBarButton* me = addTabButton(QStringLiteral("meButton"), QStringLiteral("tab_me_n"),
                                   QStringLiteral("tab_me_s"), 1);

    // Home and own-page are constrained here, after the centre button exists, since both edges
    // hang on it.
    Constraints::make(home).left().top().bottom().right(platform::leftOf(live));
    Constraints::make(me).left(platform::rightOf(live)).top().bottom().right();
    // This order makes index 0 home and index 1 own-page for setSelectType.
    m_buttons = {home, me};
}

BLBarButton* BLTabBar::addTabButton(const QString& name, const QString& normal, const QString& selected, int type)
{
    auto* button = new BLBarButton;
    button->setObjectName(name);
    BLButton::setImageNormalNameSelectedName(button, normal, selected);
    platform::addSubview(this, button);
    QPointer<BLTabBar> weakSelf(this);
    QPointer<BLBarButton> weakButton(button);
    // If the button is destroyed before the tap reaches the bar, the button is passed as null; the
    // type is fixed when the button is created.
    connect(button, &platform::Control::clicked, this, [weakSelf, weakButton, type] {
        if (weakSelf)
            weakSelf->didSelecteTabBar(weakButton, type);
    });
    return button;
}

QList<BLBarButton*> BLTabBar::buttonsArray() const
{
    QList<BLBarButton*> buttons;
    // Destroyed buttons are skipped, which shifts the index of those that follow.
    for (const auto& button : m_buttons) {
        if (button)
            buttons << button;
    }
    return buttons;
}

void BLTabBar::setSelectType(int index)
{
    const QList<BLBarButton*> buttons = buttonsArray();
    if (index >= 0 && index < buttons.size())
        buttons[index]->setSelected(true);
}

void BLTabBar::didSelectLiveTab()
{
    // Nothing happens when the delegate is unset or has been destroyed.
    if (BLTabBarDelegate* delegate = m_delegate.get())
        delegate->tabBarDidSelectLiveTab(this);
}

void BLTabBar::didSelecteTabBar(BLBarButton* button, int type)
{
    if (BLTabBarDelegate* delegate = m_delegate.get())
        delegate->tabBar(this, type);
}

#pragma once
// The tab bar the two tab roots draw at the foot of their views: the
// background picture "tabbar", the home button (tab 0), the centre
// broadcast button and the own-page button (tab 1). It only reports taps to
// its delegate (held weakly); the screen decides.
//
//   auto* bar = new BLTabBar;      // 56 points high, pinned by the screen
//   bar->setDelegate(screen);
//   bar->setSelectType(0);
#include "BLUI/Common/BLTabBarDelegate.h"
#include "BLUI/Common/BLBarButton.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

class BLTabBar : public platform::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 56;

    explicit BLTabBar(QWidget* parent = nullptr);

    BLTabBarDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(BLTabBarDelegate* delegate) { m_delegate = delegate; }

    platform::ImageView* backgroundImageView() const { return m_backgroundImageView; }
    // The home button and the own-page button; the centre button is not
    // among them.
    QList<BLBarButton*> buttonsArray() const;
    BLBarButton* liveButton() const { return m_liveButton; }

    // Marks the button of the index selected; an index outside the
    // buttons changes nothing, and the other buttons keep their marks.
    void setSelectType(int index);

    void didSelectLiveTab();
    void didSelecteTabBar(BLBarButton* button, int type);

private:
    void setupViews();
    BLBarButton* addTabButton(const QString& name, const QString& normal, const QString& selected, int type);

    platform::WeakDelegate<BLTabBarDelegate> m_delegate;
    QPointer<platform::ImageView> m_backgroundImageView;
    QPointer<BLBarButton> m_liveButton;
    QList<QPointer<BLBarButton>> m_buttons;
};

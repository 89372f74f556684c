#pragma once
// The row of four icon buttons at the foot of the live room, built once for
// the host or a listener. It decides nothing: each tap reaches the delegate
// with the entry's index and the button (no debounce, no selection).
//
//     auto* bar = new BLLiveToolBar(isAnchor);
//     bar->setDelegate(this);
//     platform::Constraints::make(bar).left(0).right(0).bottom(0).height(BLLiveToolBar::kHeight);
//
// The message button sits 12 points from the left; the other three share
// the rightmost 135 points of the main screen's width in equal slots.
//
// The connect-talk operations restyle the buttons for a microphone
// hand-over between host and listener; nothing in the rooms calls them yet.
#include "BLUI/Live/BLLiveToolBarDelegate.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class BLLiveToolBar : public platform::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 50;
    static constexpr double kButtonSide = 33;
    static constexpr double kFirstLeft = 12;
    static constexpr double kRightSpan = 135;
    static constexpr double kSlotInset = 36;
    static constexpr double kEnlargeEdge = 11;
    static constexpr int kTagBase = 10;

    explicit BLLiveToolBar(bool isAnchor, QWidget* parent = nullptr);

    bool isAnchor() const { return m_isAnchor; }
    void setDelegate(BLLiveToolBarDelegate* delegate) { m_delegate = delegate; }

    // The entries of the role, in index order (localised titles; the
    // buttons show only their pictures).
    const QStringList& titles() const { return m_titles; }
    platform::Button* buttonAtIndex(int index) const;
    platform::Button* buttonWithTag(int tag) const { return buttonAtIndex(tag - kTagBase); }
    // The left edge of the button at the index for a bar as wide as the
    // screen.
    static double buttonLeft(int index, int count, double screenWidth);

    // A listener's introduction button becomes the waiting mark.
    void setConnecteTalkStateWaiting();
    // The host's message button or a listener's introduction button becomes
    // the microphone; a listener's gift button hides.
    void setConnecteTalkStateNormal();
    // The introduction button becomes the hang-up; a listener's gift button
    // shows again.
    void setConnecteTalkStateSucced();
    // The second button shows the number of those waiting.
    void updateConnecteTalkWithNumber(long number);
    // The buttons keep their places.
    void updateButtonFrame() {}
    // Removes the images, backgrounds and titles of the normal and
    // highlighted states and clears the background and title colours.
    static void clearButton(platform::Button* button);

private:
    void setUpSubViews();
    void buttonAction(platform::Button* button);

    bool m_isAnchor;
    platform::WeakDelegate<BLLiveToolBarDelegate> m_delegate;
    QStringList m_titles;
    QList<QPointer<platform::Button>> m_buttons;
};

#pragma once
// Keeps the button under a page's card group clear of the keyboard on the
// small screens (480 and 568 points high), by moving the group's top
// offset up from its rest position; the button hangs below the group and
// moves with it. Other screens observe nothing and never move.
//
//     m_shift.attach(view(), card.group, okButton);   // in viewDidLoad
//     m_shift.start();                                 // in viewWillAppear
//     m_shift.stop();                                  // in viewWillDisappear
//
// The first will-show the page handles adjusts 0.3 s late (the page is
// still sliding in), later ones at once; a will-show with no height counts
// as a 216-point keyboard. The shift is measured from the rest position,
// so a second will-show never moves the card back over the button. Main
// thread only; nothing runs after the page has gone.
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QPointer>

class QWidget;

class BLCardKeyboardShift {
public:
    struct Style {
        double margin = 9;          // points between the button and the keyboard
        double duration = 0.15;     // seconds of the move
        bool moveOnlyWhenCovered = false; // else also when the margin is not kept
    };

    static constexpr double kDefaultKeyboardHeight = 216;
    static constexpr int kFirstDelayMs = 300;

    explicit BLCardKeyboardShift(Style style);
    ~BLCardKeyboardShift();

    void attach(QWidget* pageView, QWidget* group, QWidget* button);
    // Observes the keyboard on the small screens only.
    void start();
    void stop();
    bool isObserving() const { return m_willShow.id() != 0; }

    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();
    // 0 puts the group back at rest.
    void setViewFrameForConflictKeyBoardHeight(double keyboardHeight);

    static bool isSmallScreen();

private:
    void moveGroupTop(double top);

    Style m_style;
    QPointer<QWidget> m_pageView;
    QPointer<QWidget> m_group;
    QPointer<QWidget> m_button;
    double m_groupTop;
    bool m_isFirst = true;
    platform::Scheduler::TaskId m_delayed = 0;
    platform::ObserverToken m_willShow;
    platform::ObserverToken m_willHide;
};

#pragma once
// The 3-2-1 overlay of a host's start: on a dark background the pictures
// "pic_countdown_3", "_2" and "_1" spring in one a second; then the toast
// "观众可以听到你说话了" shows in the parent screen's view and the overlay
// removes itself. Touches on it go nowhere. Without a parent screen there
// is no toast: the live room shows the text itself once the host is in its
// audio room after a successful start (the flow's liveStarted), which a
// refused start, or a start answered while the audio room was closed,
// never is.
//
//     auto* countDown = new BLCountDownView;
//     countDown->setParentVC(this);      // before the 3 s are over
//     platform::addSubview(view(), countDown);
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

class BLCountDownView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kBackgroundAlpha = 0.68;
    static constexpr double kStepSeconds = 1.0;
    static constexpr int kFirstDigit = 3;

    explicit BLCountDownView(QWidget* parent = nullptr);
    ~BLCountDownView() override;

    void setParentVC(platform::ViewController* parent) { m_parentVC = parent; }
    // "观众可以听到你说话了", as shown.
    static QString heardText();
    // The digit on show now, or empty.
    QString shownImageName() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupSubViews();
    void centreStage();
    void startCount();
    void shakeToShow(platform::ImageView* imageView);
    void animationDidStop();

    QPointer<platform::ViewController> m_parentVC;
    QPointer<platform::View> m_stage;
    QList<QPointer<platform::ImageView>> m_imageArray;
    QPointer<platform::ImageView> m_shown;
};

#pragma once
// The status-bar strip drawn over the top 20 points of the window: time in
// the middle, signal on the left, battery on the right, in dark or light
// content, or hidden. The window sets it from the controller on top.
#include "platform/ui/ViewController.h"

#include <QWidget>

namespace platform {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    explicit StatusBar(QWidget* parent = nullptr);

    StatusBarStyle style() const { return m_style; }
    void setStyle(StatusBarStyle style);
    bool isStatusBarHidden() const { return m_hidden; }
    void setStatusBarHidden(bool hidden);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusBarStyle m_style = StatusBarStyle::Default;
    bool m_hidden = false;
};

} // namespace platform

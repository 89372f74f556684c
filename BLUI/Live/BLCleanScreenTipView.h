#pragma once
// The 50-point band that teaches listeners to swipe right to clear the
// screen: a pointer picture left of the centre and the text after it. The
// room shows it once and removes it when the listener scrolls.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLCleanScreenTipView : public platform::View {
    Q_OBJECT
public:
    static constexpr double height() { return 50; }

    explicit BLCleanScreenTipView(QWidget* parent = nullptr);

    // Unhides the tip, without animation.
    void show();
    // Hides the tip and takes it out of its superview.
    void hide();

    platform::Label* label() const { return m_label; }

private:
    void setupViews();

    QPointer<platform::ImageView> m_background;
    QPointer<platform::ImageView> m_pointer;
    QPointer<platform::Label> m_label;
};

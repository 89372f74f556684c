/*
 * Declares the card figure view. Its fixed row heights add up to 49 points, and the constructor's
 * constraints make that the view's height. Callers set both texts through the label accessors.
 */
#pragma once
// One figure of the finish page's card: the number over its caption.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"

#include <QPointer>

class BLInfoView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kTopHeight = 29;
    static constexpr double kBottomHeight = 20;

    explicit BLInfoView(QWidget* parent = nullptr);

    platform::Label* topLabel() const { return m_topLabel; }
    platform::Label* bottomLabel() const { return m_bottomLabel; }

private:
    QPointer<platform::Label> m_topLabel;
    QPointer<platform::Label> m_bottomLabel;
};

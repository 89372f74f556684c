#pragma once
// A screen's own navigation bar, 64 points high across the status bar: a
// tinted, frosted background with a hairline at its foot (faded together
// through the background image view's alpha), a centred title, and views
// stacked from the left edge rightwards and from the right edge leftwards,
// each centred 10 points below the bar's middle (BLMetrics).
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

class BLNavigationBar : public platform::View {
    Q_OBJECT
public:
    explicit BLNavigationBar(QWidget* parent = nullptr);

    platform::ImageView* backgroundImageView() const { return m_backgroundImageView; }
    // Created, added and placed on first use.
    platform::Label* titleLabel();
    QWidget* titleView() const { return m_titleView; }
    void setTitleView(QWidget* view) { m_titleView = view; }

    QList<QWidget*> leftViewArray() const;
    QList<QWidget*> rightViewArray() const;

    void addLeftView(QWidget* view, const QSizeF& size, double marginLeft);
    void addRightView(QWidget* view, const QSizeF& size, double marginRight);

private:
    void addSideView(QWidget* view, const QSizeF& size, double margin, bool left);

    QPointer<platform::ImageView> m_backgroundImageView;
    QPointer<platform::Label> m_titleLabel;
    QPointer<QWidget> m_titleView;
    QList<QPointer<QWidget>> m_leftViews;
    QList<QPointer<QWidget>> m_rightViews;
};

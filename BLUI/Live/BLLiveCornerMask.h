#pragma once
// Clips a view to rounded corners, as a layer's corner radius with
// masksToBounds would: the mask follows the view's size. The radius is
// kept on the view as the property "cornerRadius", where tests read it.
//
//     BLLiveCornerMask::apply(avatarButton, 15);   // a 30-point circle
#include <QObject>

class QWidget;

class BLLiveCornerMask : public QObject {
    Q_OBJECT
public:
    // Sets or replaces the radius of the view's clip; 0 removes it.
    static void apply(QWidget* view, double radius);
    static double radius(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BLLiveCornerMask(QWidget* view);
    static void update(QWidget* view);
};

/*
 * Keeps a view clipped to a rounded rectangle. apply stores the radius on the view as a dynamic
 * property and attaches at most one helper object as the view's child. The helper filters the
 * view's events and rebuilds the mask on every resize, and it goes away with the view.
 */
#include "BLUI/Live/BLLiveCornerMask.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// The view property that carries the radius.
constexpr struct {
    const char* radius = "cornerRadius";
} kLiveCornerMaskProperties;

} // namespace

BLLiveCornerMask::BLLiveCornerMask(QWidget* view) : QObject(view)
{
    setObjectName(QStringLiteral("BLLiveCornerMask"));
    view->installEventFilter(this);
}

void BLLiveCornerMask::apply(QWidget* view, double radius)
{
    if (!view)
        return;
    view->setProperty(kLiveCornerMaskProperties.radius, radius);
    // Looked up by object name among direct children, so a second apply only changes the property
    // and redraws.
    if (!view->findChild<BLLiveCornerMask*>(QStringLiteral("BLLiveCornerMask"), Qt::FindDirectChildrenOnly))
        new BLLiveCornerMask(view);
    update(view);
}

double BLLiveCornerMask::radius(const QWidget* view)
{
    return view ? view->property(kLiveCornerMaskProperties.radius).toDouble() : 0;
}

bool BLLiveCornerMask::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        update(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void BLLiveCornerMask::update(QWidget* view)
{
    const double r = radius(view);
    // A radius of 0 or below, a missing property (read as 0) or an empty view drops the mask
    // instead of building a bitmap.
    if (r <= 0 || view->width() <= 0 || view->height() <= 0) {
        view->clearMask();
        return;
    }
    QBitmap mask(view->size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::color1);
    painter.setPen(Qt::NoPen);
    QPainterPath path;
    path.addRoundedRect(QRectF(view->rect()), r, r);
    painter.drawPath(path);
    painter.end();
    view->setMask(mask);
}

#include "platform/ui/Image.h"

#include "platform/Assets.h"
#include "platform/ui/View.h"

#include <QHash>
#include <QPainter>

#include <spdlog/spdlog.h>

namespace platform {

namespace {
constexpr double kPlaceholderSide = 20;
}

Image::Image(QImage image, QString name)
    : m_image(std::move(image))
    , m_name(std::move(name))
{
}

Image Image::named(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Main thread only, like every view. The folder and the scale are part
    // of the key because tests switch them.
    static QHash<QString, Image> cache;
    const int scale = mainScreenScale();
    const QString key = Assets::directory() + QLatin1Char('|') + QString::number(scale) + QLatin1Char('|') + name;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    Image image(Assets::imageNamed(name, scale), name);
    if (image.m_image.isNull()) {
        image.m_placeholder = true;
        spdlog::warn("【图片】missing image \"{}\" in {}", name.toStdString(), Assets::directory().toStdString());
    }
    cache.insert(key, image);
    return image;
}

QSizeF Image::size() const
{
    if (m_placeholder)
        return QSizeF(kPlaceholderSide, kPlaceholderSide);
    if (m_image.isNull())
        return {};
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

void Image::draw(QPainter& painter, const QRectF& target) const
{
    if (target.isEmpty())
        return;
    if (m_placeholder) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(target, QColor(0xD8, 0xD8, 0xD8));
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
        painter.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawLine(target.topLeft(), target.bottomRight());
        painter.drawLine(target.topRight(), target.bottomLeft());
        painter.restore();
        return;
    }
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    painter.restore();
}

} // namespace platform

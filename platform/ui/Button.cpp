/*
 * Draws a button whose title, title colour, image and background image each come from a per-state
 * slot chosen by state(). A slot left empty falls back to the Normal slot, and then to a fixed
 * default. layoutContent computes the image and title rectangles once, and paintEvent, imageRect
 * and titleRect all use that result. Setters that can change the natural size go through
 * changed(), which also asks the layout to query sizeHint again; the other setters only repaint.
 */
#include "platform/ui/Button.h"

#include "platform/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace platform {

Button::Button(QWidget* parent)
    : Control(parent)
    , m_titleFont(systemFont(15))
{
    // Normal starts out white so that titleColor(Normal) reports the colour actually drawn; the
    // other states inherit it through pick.
    m_titleColors[Normal] = QColor(Qt::white);
    // state() reads isDown(), so the highlighted look only appears if the button repaints on press
    // and release.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

template <class T>
std::optional<T> Button::pick(const std::array<std::optional<T>, 4>& values, State state)
{
    // A state's own value wins, otherwise Normal's. If both are empty the result is empty and each
    // caller supplies its own default. Example: a button with Normal "OK" and no Highlighted title
    // shows "OK" while pressed.
    if (values[state])
        return values[state];
    return values[Normal];
}

Button::State Button::state() const
{
    // Disabled is checked before down, and down before selected, so a disabled selected button
    // shows its Disabled slots.
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Highlighted;
    if (isSelected())
        return Selected;
    return Normal;
}

bool Button::hasDisabledLookOfItsOwn() const
{
    // Any single Disabled value counts as a look of its own; a Disabled title colour alone turns
    // off the dimming.
    return m_titles[Disabled] || m_titleColors[Disabled] || m_images[Disabled] || m_backgrounds[Disabled];
}

bool Button::showsDisabledLook() const
{
    return !isEnabled() && !hasDisabledLookOfItsOwn();
}

double Button::contentAlpha() const
{
    return showsDisabledLook() ? kDisabledAlpha : 1.0;
}

// updateGeometry makes an enclosing layout ask sizeHint again; the title, image, font and content
// insets feed into it.
void Button::changed()
{
    updateGeometry();
    update();
}

void Button::setTitle(const QString& title, State state)
{
    // An empty title is stored and overrides Normal's, so an empty Highlighted title hides the
    // text while the button is pressed.
    if (title.isNull())
        m_titles[state].reset();
    else
        m_titles[state] = title;
    changed();
}

QString Button::currentTitle() const
{
    return pick(m_titles, state()).value_or(QString());
}

void Button::setTitleColor(const QColor& color, State state)
{
    if (color.isValid())
        m_titleColors[state] = color;
    else
        m_titleColors[state].reset();
    update();
}

QColor Button::currentTitleColor() const
{
    return pick(m_titleColors, state()).value_or(QColor(Qt::white));
}

void Button::setImage(const Image& image, State state)
{
    if (image.isNull())
        m_images[state].reset();
    else
        m_images[state] = image;
    changed();
}

Image Button::currentImage() const
{
    return pick(m_images, state()).value_or(Image());
}

void Button::setBackgroundImage(const Image& image, State state)
{
    if (image.isNull())
        m_backgrounds[state].reset();
    else
        m_backgrounds[state] = image;
    update();
}

Image Button::currentBackgroundImage() const
{
    return pick(m_backgrounds, state()).value_or(Image());
}

void Button::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void Button::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    changed();
}

void Button::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentInsets = insets;
    changed();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = insets;
    update();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = insets;
    update();
}

QSizeF Button::titleContentSize() const
{
    const QString title = currentTitle();
    // No title takes no room (an invalid size would count as -1 point).
    if (title.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(m_titleFont);
    // Both dimensions are rounded up to whole points.
    return QSizeF(std::ceil(metrics.horizontalAdvance(title)), std::ceil(metrics.height()));
}

void Button::layoutContent(QRectF* imageRect, QRectF* titleRect) const
{
    // Insets larger than the button make this area negative, which is why room below is floored at
    // zero.
    const QRectF content = insetRect(QRectF(QPointF(0, 0), QSizeF(size())), m_contentInsets);
    QSizeF imageSize = currentImage().size();
    const QSizeF room = content.size().expandedTo(QSizeF(0, 0));
    // Aspect fit only shrinks an image that overflows: a 200×100 image in 100×100 room becomes
    // 100×50. Otherwise boundedTo cuts each side separately, giving 100×100.
    if (m_contentMode == ContentMode::ScaleAspectFit && !imageSize.isEmpty()
        && (imageSize.width() > room.width() || imageSize.height() > room.height()))
        imageSize.scale(room, Qt::KeepAspectRatio);
    else
        imageSize = imageSize.boundedTo(room);
    // The title takes the room beside the image; title insets give room
    // (negative) or take it (positive), so a title moved under its image
    // by its insets keeps the button's full width.
    QSizeF titleSize = titleContentSize();
    // Example: content width 100, image width 40, title insets left −10 and right 0 give a room of
    // 70.
    const double titleRoom = content.width() - imageSize.width() - m_titleInsets.left - m_titleInsets.right;
    const double titleHeightRoom = content.height() - m_titleInsets.top - m_titleInsets.bottom;
    titleSize.setWidth(std::min(titleSize.width(), std::max(0.0, titleRoom)));
    titleSize.setHeight(std::min(titleSize.height(), std::max(0.0, titleHeightRoom)));
    // Image and title are centred as a pair. With content x 0 and width 100, an image of 40 and a
    // title of 50 give left 5: the image spans 5–45 and the title 45–95.
    const double left = content.x() + (content.width() - imageSize.width() - titleSize.width()) / 2;
    auto shift = [](const EdgeInsets& insets) {
        // A left inset of 10 with a right inset of 0 moves the rectangle 5 points right.
        return QPointF((insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2);
    };
    if (imageRect) {
        *imageRect = QRectF(QPointF(left, content.y() + (content.height() - imageSize.height()) / 2), imageSize)
                         .translated(shift(m_imageInsets));
    }
    if (titleRect) {
        *titleRect = QRectF(QPointF(left + imageSize.width(), content.y() + (content.height() - titleSize.height()) / 2),
                            titleSize)
                         .translated(shift(m_titleInsets));
    }
}

QRectF Button::imageRect() const
{
    QRectF rect;
    // A null pointer skips the rectangle that is not wanted.
    layoutContent(&rect, nullptr);
    return rect;
}

QRectF Button::titleRect() const
{
    QRectF rect;
    layoutContent(nullptr, &rect);
    return rect;
}

QSize Button::sizeHint() const
{
    const QSizeF image = currentImage().size();
    const QSizeF title = titleContentSize();
    // Uses unclamped natural sizes, and ignores the title and image insets and the content mode.
    const double width = image.width() + title.width() + m_contentInsets.left + m_contentInsets.right;
    const double height = std::max(image.height(), title.height()) + m_contentInsets.top + m_contentInsets.bottom;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void Button::changeEvent(QEvent* event)
{
    // Enabling and disabling changes both the state and the drawing opacity, so it needs a
    // repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    Control::changeEvent(event);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The opacity also dims the background colour and the background image.
    painter.setOpacity(contentAlpha());
    const QRectF bounds(rect());
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0)
        painter.fillRect(bounds, m_backgroundColor);
    currentBackgroundImage().draw(painter, bounds);
    QRectF imageArea;
    QRectF titleArea;
    layoutContent(&imageArea, &titleArea);
    currentImage().draw(painter, imageArea);
    const QString title = currentTitle();
    // Nothing is drawn when the title is empty or the layout left it no room.
    if (!title.isEmpty() && !titleArea.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(currentTitleColor());
        const QFontMetricsF metrics(m_titleFont);
        // Half a point of slack keeps a title whose measured width exactly fills the area from
        // being elided by rounding.
        const QString shown = metrics.elidedText(title, Qt::ElideRight, titleArea.width() + 0.5);
        painter.drawText(titleArea, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

} // namespace platform

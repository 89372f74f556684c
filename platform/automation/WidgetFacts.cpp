/*
 * Reads what a user sees on a widget by trying the platform's and Qt's widget classes in turn with
 * qobject_cast and asking the first class that matches. Whether a widget is on screen combines
 * Qt's visibility flags, the product of every opacity effect up the parent chain, and the
 * rectangle left after each parent clips it, all in window coordinates built from windowRect.
 * describe gathers these readings into the JSON answer for one widget, and textsInside reads the
 * label and button texts beneath a view in reading order.
 */
#include "platform/automation/WidgetFacts.h"

#include "platform/ClassName.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace platform {

namespace {

// Below this the widget counts as faded out.
constexpr double kMinimumShownOpacity = 0.01;

// Only an enabled QGraphicsOpacityEffect lowers the opacity; any other effect, or none, counts as
// fully opaque.
double shownOpacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

QJsonArray rectArray(const QRect& rect)
{
    // Laid out as [x, y, width, height].
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

QString WidgetFacts::className(const QObject* object)
{
    // typeid of the dereferenced object yields its dynamic type, so a subclass reports its own
    // name; a null object gives an empty string.
    return object ? platform::className(typeid(*object)) : QString();
}

QString WidgetFacts::text(const QWidget* widget)
{
    // The first cast that matches wins, so the platform classes are tried before the Qt classes,
    // and QLabel comes last.
    if (auto* label = qobject_cast<const Label*>(widget))
        return label->text();
    if (auto* label = qobject_cast<const AttributedLabel*>(widget))
        return label->text();
    if (auto* label = qobject_cast<const LinkLabel*>(widget))
        return label->text();
    // A Button reports currentTitle() rather than the text() of QAbstractButton.
    if (auto* button = qobject_cast<const Button*>(widget))
        return button->currentTitle();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->text();
    if (auto* view = qobject_cast<const QPlainTextEdit*>(widget))
        return view->toPlainText();
    if (auto* view = qobject_cast<const QTextEdit*>(widget))
        return view->toPlainText();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return QString();
}

QString WidgetFacts::placeholder(const QWidget* widget)
{
    if (auto* view = qobject_cast<const TextView*>(widget))
        return view->placeholder();
    if (auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->placeholderText();
    if (auto* view = qobject_cast<const QPlainTextEdit*>(widget))
        return view->placeholderText();
    return QString();
}

QString WidgetFacts::markedText(const QWidget* widget)
{
    if (auto* field = qobject_cast<const TextField*>(widget))
        return field->markedText();
    if (auto* view = qobject_cast<const TextView*>(widget))
        return view->markedText();
    return QString();
}

QString WidgetFacts::imageName(const QWidget* widget)
{
    if (auto* view = qobject_cast<const ImageView*>(widget))
        return view->shownImageName();
    // The button's foreground image name wins; the background image's name is used only when the
    // foreground's is empty.
    if (auto* button = qobject_cast<const Button*>(widget)) {
        const QString image = button->currentImage().name();
        return image.isEmpty() ? button->currentBackgroundImage().name() : image;
    }
    return QString();
}

bool WidgetFacts::isSelected(const QWidget* widget)
{
    if (auto* control = qobject_cast<const Control*>(widget))
        return control->isSelected();
    if (auto* cell = qobject_cast<const TableViewCell*>(widget))
        return cell->isSelected();
    if (auto* cell = qobject_cast<const CollectionViewCell*>(widget))
        return cell->isSelected();
    // A Qt button counts as selected when it is checked.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->isChecked();
    return false;
}

bool WidgetFacts::isOnScreen(const QWidget* widget)
{
    // A null widget, a hidden widget or a hidden window returns here before any geometry is
    // computed.
    if (!widget || !widget->isVisible() || !widget->window()->isVisible())
        return false;
    double opacity = 1.0;
    // Opacities multiply up the chain: a 0.05 child under a 0.1 parent gives 0.005, below
    // kMinimumShownOpacity, so the child counts as faded out.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        opacity *= shownOpacity(w);
    // A widget scrolled or clipped wholly outside its parents has an empty visible rectangle and
    // so is off screen.
    return opacity >= kMinimumShownOpacity && !visibleRect(widget).isEmpty();
}

QRect WidgetFacts::windowRect(const QWidget* widget)
{
    const QWidget* window = widget->window();
    // The widget's origin is mapped through all its parents into the window and paired with the
    // widget's own size.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QRect WidgetFacts::visibleRect(const QWidget* widget)
{
    QRect visible = windowRect(widget);
    // Each ancestor, up to the window itself, cuts the rectangle down: a 100-wide child at x 80
    // inside a 120-wide parent at x 0 keeps x 80 to 119, a width of 40.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        visible &= windowRect(parent);
    return visible;
}

// QRect::center() returns integers: a visible part at x 10 that is 4 wide, with a right edge of
// 13, gives x 11.
QPointF WidgetFacts::touchPoint(const QWidget* widget)
{
    // The middle pixel, not the middle of the rectangle: a visible part one
    // point wide has its middle at x.5, which the window rounds to the
    // pixel beyond.
    return QPointF(visibleRect(widget).center());
}

QJsonObject WidgetFacts::describe(const QWidget* widget)
{
    // "rect" is the whole rectangle in the window, not the visible part, while "visible" accounts
    // for clipping and opacity.
    return QJsonObject{
        {QStringLiteral("class"), className(widget)},
        {QStringLiteral("text"), text(widget)},
        {QStringLiteral("placeholder"), placeholder(widget)},
        {QStringLiteral("marked"), markedText(widget)},
        {QStringLiteral("visible"), isOnScreen(widget)},
        {QStringLiteral("enabled"), widget->isEnabled()},
        {QStringLiteral("selected"), isSelected(widget)},
        {QStringLiteral("rect"), rectArray(windowRect(widget))},
        {QStringLiteral("image"), imageName(widget)},
    };
}

QStringList WidgetFacts::textsInside(const QWidget* view)
{
    struct Placed {
        QPoint at;
        QString text;
    };
    QList<Placed> placed;
    // findChildren searches recursively, so texts in nested views are included too.
    const QList<QWidget*> inside = view->findChildren<QWidget*>();
    for (const QWidget* widget : inside) {
        const bool readable = qobject_cast<const Label*>(widget) || qobject_cast<const AttributedLabel*>(widget)
            || qobject_cast<const LinkLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget);
        // isVisibleTo checks visibility only relative to the view, so texts are collected even
        // when the view's window is hidden.
        if (!readable || !widget->isVisibleTo(view))
            continue;
        const QString shown = text(widget);
        if (!shown.isEmpty())
            placed.append({widget->mapTo(view, QPoint(0, 0)), shown});
    }
    // Ordered by top edge, then by left edge, so a text at (50,10) comes before one at (0,20); the
    // stable sort keeps findChildren order for equal positions.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList texts;
    for (const Placed& p : placed)
        texts << p.text;
    return texts;
}

} // namespace platform

/*
 * Sets a button's title, title colour, image or background image for the normal, highlighted and
 * selected states, and places its image against its title with edge insets. Each setter family
 * funnels into setStates with a lambda that applies one value to one state. The shorter overloads
 * pass empty strings or invalid colours for the states they skip, so those states keep what they
 * had. Every function here returns at once on a null button.
 */
#include "BLUI/Common/UIButton+BL.h"

#include "BLCore/NSObject+BL.h"

using platform::Button;
using platform::Image;

namespace BLButton {

namespace {

// A text or name counts as given when BLObject::isValidString accepts it.
bool given(const QString& text)
{
    return BLObject::isValidString(text);
}

// A default-constructed QColor is invalid, so it means not given.
bool given(const QColor& colour)
{
    return colour.isValid();
}

// The normal state is always set; the others only when given.
template <class Value, class Set>
void setStates(Button* button, const Value& normal, const Value& highlighted, const Value& selected, Set set)
{
    if (!button)
        return;
    set(normal, Button::Normal);
    // Example: normal "A", highlighted empty, selected "B". Normal gets "A", Selected gets "B",
    // and Highlighted keeps its old title.
    if (given(highlighted))
        set(highlighted, Button::Highlighted);
    if (given(selected))
        set(selected, Button::Selected);
}

} // namespace

void setTitleNormalText(Button* button, const QString& normal, const QString& highlighted, const QString& selected)
{
    setStates(button, normal, highlighted, selected, [button](const QString& title, Button::State state) {
        // A normal title that is not given is set as an empty QString rather than passed through
        // as it came.
        button->setTitle(given(title) ? title : QString(), state);
    });
}

void setTitleNormalText(Button* button, const QString& normal)
{
    setTitleNormalText(button, normal, QString(), QString());
}

void setTitleNormalTextHighlightedText(Button* button, const QString& normal, const QString& highlighted)
{
    setTitleNormalText(button, normal, highlighted, QString());
}

void setTitleNormalTextSelectedText(Button* button, const QString& normal, const QString& selected)
{
    setTitleNormalText(button, normal, QString(), selected);
}

void setTitleNormalColor(Button* button, const QColor& normal, const QColor& highlighted, const QColor& selected)
{
    setStates(button, normal, highlighted, selected,
              [button](const QColor& colour, Button::State state) { button->setTitleColor(colour, state); });
}

void setTitleNormalColor(Button* button, const QColor& normal)
{
    setTitleNormalColor(button, normal, QColor(), QColor());
}

void setTitleNormalColorHighlightedColor(Button* button, const QColor& normal, const QColor& highlighted)
{
    setTitleNormalColor(button, normal, highlighted, QColor());
}

void setTitleNormalColorSelectedColor(Button* button, const QColor& normal, const QColor& selected)
{
    setTitleNormalColor(button, normal, QColor(), selected);
}

void setImageNormalName(Button* button, const QString& normal, const QString& highlighted, const QString& selected)
{
    // Each name is looked up with Image::named at the moment it is set, once per state.
    setStates(button, normal, highlighted, selected,
              [button](const QString& name, Button::State state) { button->setImage(Image::named(name), state); });
}

void setImageNormalName(Button* button, const QString& normal)
{
    setImageNormalName(button, normal, QString(), QString());
}

void setImageNormalNameHighlightedName(Button* button, const QString& normal, const QString& highlighted)
{
    setImageNormalName(button, normal, highlighted, QString());
}

void setImageNormalNameSelectedName(Button* button, const QString& normal, const QString& selected)
{
    setImageNormalName(button, normal, QString(), selected);
}

void setBackgroundImageNormalName(Button* button, const QString& normal, const QString& highlighted,
                                  const QString& selected)
{
    setStates(button, normal, highlighted, selected, [button](const QString& name, Button::State state) {
        // Works like the image setter, but on the background layer, which clearContents leaves
        // alone.
        button->setBackgroundImage(Image::named(name), state);
    });
}

void setBackgroundImageNormalName(Button* button, const QString& normal)
{
    setBackgroundImageNormalName(button, normal, QString(), QString());
}

void setBackgroundImageNormalNameHighlightedName(Button* button, const QString& normal, const QString& highlighted)
{
    setBackgroundImageNormalName(button, normal, highlighted, QString());
}

void setBackgroundImageNormalNameSelectedName(Button* button, const QString& normal, const QString& selected)
{
    setBackgroundImageNormalName(button, normal, QString(), selected);
}

void clearContents(Button* button)
{
    if (!button)
        return;
    // Only the title and image are cleared, state by state. Title colours stay as well.
    for (Button::State state : {Button::Normal, Button::Highlighted, Button::Selected}) {
        button->setTitle(QString(), state);
        button->setImage(Image(), state);
    }
}

void layoutButtonWithImageStyle(Button* button, int style, double space)
{
    if (!button)
        return;
    // Sizes are read at call time from the current image and the title's content size. Call this
    // after the title and image are set, and again when either changes.
    const QSizeF image = button->currentImage().size();
    const QSizeF title = button->titleContentSize();
    const double iw = image.width();
    const double ih = image.height();
    const double lw = title.width();
    const double lh = title.height();
    // Each side of the gap gets half of it. With space 5 in style 1, the image shifts 2.5 points
    // left and the title 2.5 points right, leaving 5 points between them.
    const double half = space / 2;
    platform::EdgeInsets imageInsets;
    platform::EdgeInsets titleInsets;
    switch (style) {
    case 0: // image above the title
        // Example for style 0 with a 20x20 image, a 40x16 title and space 5. The image gets top
        // -18.5 and right -40. The title gets left -20 and bottom -22.5. This stacks the image
        // over the title with the gap between them.
        imageInsets = {-lh - half, 0, 0, -lw};
        titleInsets = {0, -iw, -ih - half, 0};
        break;
    case 1: // image left of the title
        imageInsets = {0, -half, 0, half};
        titleInsets = {0, half, 0, -half};
        break;
    case 2: // image below the title
        // Style 2 mirrors style 0 vertically: the title is lifted by the image height plus half
        // the gap, and the image lowered by the title height plus half the gap.
        imageInsets = {0, 0, -lh - half, -lw};
        titleInsets = {-ih - half, -iw, 0, 0};
        break;
    case 3: // image right of the title
        // Style 3 swaps the two sides. The image moves right by the title width plus half the gap,
        // and the title moves left by the image width plus half the gap.
        imageInsets = {0, lw + half, 0, -lw - half};
        titleInsets = {0, -iw - half, 0, iw + half};
        break;
    default:
        // Default-constructed insets are applied unchanged for any other style.
        break;
    }
    button->setTitleEdgeInsets(titleInsets);
    button->setImageEdgeInsets(imageInsets);
}

} // namespace BLButton

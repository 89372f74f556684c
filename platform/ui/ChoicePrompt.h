#pragma once
// What alerts and action sheets have in common for those who read the
// screen from outside (tests, the automation channel): a title, a message
// and buttons, each a widget that a tap chooses. Views that ask the user to
// pick one of their buttons adopt it beside their widget base, so that
// code of this layer finds them without knowing their classes.
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

class ChoicePrompt {
public:
    virtual ~ChoicePrompt() = default;

    virtual QString promptTitle() const = 0;
    virtual QString promptMessage() const = 0;
    // In button index order.
    virtual QStringList promptButtonTitles() const = 0;
    // The widget a tap on the button lands on, or null before it is built.
    virtual QWidget* promptButton(int index) const = 0;
    // Shown, and not on its way out.
    virtual bool isPromptShown() const = 0;
};

} // namespace platform

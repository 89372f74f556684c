/*
 * Handles the commands that type into a text field or text view, press a named key, and scroll a
 * scroll view to an end. Typing goes through the input's own editing methods. Keys go through Qt's
 * window-system key entry, so the focused widget gets them as real input. Scrolling sets the
 * content offset directly. A failed lookup on the request ends the handler without an answer of
 * its own.
 */
#include "platform/automation/TextCommands.h"

#include "platform/automation/AutomationRequest.h"
#include "platform/automation/WidgetFacts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <QHash>
#include <QJsonObject>
#include <QWindow>

// Qt Gui's entry for key input from the window system, delivered at once;
// exported for Qt's own test library, which declares it the same way.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace platform {

namespace {

// The keystrokes of the text: one per character, a surrogate pair kept
// whole.
QStringList keystrokes(const QString& text)
{
    QStringList strokes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one forms one character beyond the basic plane and
        // goes in as a single stroke; a lone surrogate goes alone.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        strokes << text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
    }
    return strokes;
}

// Selects everything, deletes it, then types the text key by key (or
// leaves it composing); each step asks the input's delegate.
template <class Input>
void retype(Input* input, const QString& text, bool composing)
{
    // The input becomes first responder before the edits, as a user's focus would make it.
    input->becomeFirstResponder();
    // Any composing text is ended before the content is selected and cleared.
    if (input->hasMarkedText())
        input->unmarkText();
    input->selectAll();
    // deleteBackward runs only when something is selected, so an empty input gets no extra
    // backspace.
    if (input->selectedRange().length > 0)
        input->deleteBackward();
    if (composing) {
        // With composing, the text is left marked and not inserted, as an input method leaves it
        // before the choice is made.
        input->setMarkedText(text);
        return;
    }
    // One insertText per keystroke, so the delegate is asked about each character in turn.
    for (const QString& stroke : keystrokes(text))
        input->insertText(stroke);
}

int qtKey(const QString& name)
{
    // Only these three names are known. Any other name maps to 0, which key() treats as unknown.
    static const QHash<QString, int> keys{
        {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Escape"), Qt::Key_Escape},
    };
    return keys.value(name, 0);
}

QString keyText(int key)
{
    // The control character each key carries in its key event; other keys carry no text.
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        return QString();
    }
}

} // namespace

void TextCommands::type(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // Each read depends on the one before. `composing` is empty exactly when some lookup failed,
    // so one check covers all three.
    const std::optional<QString> text = widget ? request.string(QStringLiteral("text")) : std::nullopt;
    const std::optional<bool> composing = text ? request.boolean(QStringLiteral("composing"), false) : std::nullopt;
    if (!composing)
        return;
    // A disabled widget is refused before any editing.
    if (!widget->isEnabled()) {
        request.fail(QStringLiteral("\"%1\" is disabled").arg(widget->objectName()));
        return;
    }
    if (auto* field = qobject_cast<TextField*>(widget)) {
        retype(field, *text, *composing);
    } else if (auto* view = qobject_cast<TextView*>(widget); view && view->isEditable()) {
        retype(view, *text, *composing);
    } else {
        request.fail(QStringLiteral("\"%1\" is a %2, not an editable text field")
                         .arg(widget->objectName(), WidgetFacts::className(widget)));
        return;
    }
    // The answer reports the widget's text and marked text after the edit.
    request.succeed(QJsonObject{{QStringLiteral("text"), WidgetFacts::text(widget)},
                                {QStringLiteral("marked"), WidgetFacts::markedText(widget)}});
}

void TextCommands::key(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<QString> name = widget ? request.string(QStringLiteral("key")) : std::nullopt;
    if (!name)
        return;
    const int key = qtKey(*name);
    if (!key) {
        request.fail(QStringLiteral("unknown key \"%1\" (Return, Backspace, Escape)").arg(*name));
        return;
    }
    // Focus is asked for and then checked, because a widget that does not take focus leaves the
    // window's focus widget unchanged.
    widget->setFocus(Qt::OtherFocusReason);
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle || window->focusWidget() != widget) {
        request.fail(QStringLiteral("\"%1\" does not take the keyboard").arg(widget->objectName()));
        return;
    }
    // Press and release are sent to the window, where Qt routes them to its focus widget, which
    // was just checked to be this one.
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, keyText(key));
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, keyText(key));
    request.succeed();
}

void TextCommands::scroll(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<QString> to = widget ? request.string(QStringLiteral("to")) : std::nullopt;
    if (!to)
        return;
    auto* scrollView = qobject_cast<ScrollView*>(widget);
    if (!scrollView) {
        request.fail(QStringLiteral("\"%1\" is a %2, not a scroll view")
                         .arg(widget->objectName(), WidgetFacts::className(widget)));
        return;
    }
    // The horizontal offset is kept; only the vertical offset moves to the end.
    const double x = scrollView->contentOffset().x();
    if (*to == QLatin1String("top")) {
        // Sets the vertical offset to the smallest the view allows.
        scrollView->setContentOffset(QPointF(x, scrollView->minimumContentOffset().y()));
    } else if (*to == QLatin1String("bottom")) {
        // Sets the vertical offset to the largest the view allows.
        scrollView->setContentOffset(QPointF(x, scrollView->maximumContentOffset().y()));
    } else {
        // Any other value of "to" fails without moving the view.
        request.fail(QStringLiteral("\"to\" must be \"top\" or \"bottom\""));
        return;
    }
    request.succeed();
}

} // namespace platform

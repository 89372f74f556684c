/*
 * Turns the touch commands into synthetic finger gestures on a widget's window. Each public
 * command first goes through whenSettled, which polls until the shown screen stops moving. The
 * matching ...Now function then reads and checks the request's fields, finds its widget and hands
 * it to whenReachable, which polls until nothing blocks the finger's point. Only then does
 * SyntheticTouch run the tap, hold or drag, and the request is answered at once for taps or once
 * the finger lifts. Failures found here answer the request with a message.
 */
#include "platform/automation/TouchCommands.h"

#include "platform/automation/AutomationRequest.h"
#include "platform/automation/Poll.h"
#include "platform/automation/RowList.h"
#include "platform/automation/ScreenReader.h"
#include "platform/automation/SyntheticTouch.h"
#include "platform/automation/WidgetFacts.h"
#include "platform/ui/ChoicePrompt.h"

#include <QJsonObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

namespace {

// Where the finger goes: "x" and "y" (both or neither) a point of the
// widget in its own points (a wheel's column, the edge of a cover under a
// sheet), else the middle of its visible part.
using TouchPlace = std::optional<QPointF>;

// With neither "x" nor "y" present, place stays empty and the result is true; otherwise "y" is
// read only once "x" read as a number, and false tells the caller to stop.
bool readTouchPlace(const AutomationRequest& request, TouchPlace& place)
{
    if (!request.body().contains(QStringLiteral("x")) && !request.body().contains(QStringLiteral("y")))
        return true;
    const std::optional<double> x = request.number(QStringLiteral("x"));
    const std::optional<double> y = x ? request.number(QStringLiteral("y")) : std::nullopt;
    if (!y)
        return false;
    place = QPointF(*x, *y);
    return true;
}

// An empty result means nothing blocks a finger at that point, or at the middle of the visible
// part when no place was given.
QString obstructionAt(const QWidget* widget, const TouchPlace& place)
{
    return place ? SyntheticTouch::obstruction(widget, *place) : SyntheticTouch::obstruction(widget);
}

// The finger's point in the window.
QPointF fingerPoint(const QWidget* widget, const TouchPlace& place)
{
    // A given place is in the widget's own points and is mapped into the window, so (5,5) on a
    // widget whose origin sits at (100,40) in the window becomes (105,45).
    return place ? QPointF(widget->mapTo(widget->window(), *place)) : WidgetFacts::touchPoint(widget);
}

// Runs `touch` with the finger's point once a finger can reach the widget
// there, or fails the request.
void whenReachable(const AutomationRequest& request, QWidget* widget, const TouchPlace& place,
                   std::function<void(QWidget*, QPointF)> touch)
{
    // The QPointer becomes null if the widget is deleted while polling, and both lambdas check it
    // before using the widget.
    QPointer<QWidget> target(widget);
    // The test also ends the poll when the widget is gone, so a deleted widget fails at once
    // rather than after kReachTimeoutMs.
    Poll::until(
        request.context(), TouchCommands::kReachTimeoutMs,
        [target, place] { return !target || obstructionAt(target, place).isEmpty(); },
        [request, target, place, touch = std::move(touch)](bool reached) {
            // The obstruction is asked for again here, so the message names what blocks the point
            // when the wait ran out.
            if (!target)
                request.fail(QStringLiteral("the widget went away"));
            else if (!reached)
                request.fail(QStringLiteral("cannot touch \"%1\": %2")
                                 .arg(target->objectName(), obstructionAt(target, place)));
            else
                touch(target, fingerPoint(target, place));
        });
}

// Runs `next` once the screen shown has stopped sliding in or out, or
// fails the request. A user waits for that before looking for what to
// touch, and so the widget is looked for only then: while a screen slides,
// only a sliver of it may be in the window, and a back button tapped twice
// must find the second screen's.
void whenSettled(const AutomationRequest& request, std::function<void()> next)
{
    // The current window is looked up on every check, so the test follows whichever window is
    // shown.
    Poll::until(
        request.context(), TouchCommands::kReachTimeoutMs,
        [] { return !ScreenReader::isScreenMoving(ScreenReader::window()); },
        [request, next = std::move(next)](bool settled) {
            if (settled)
                next();
            else
                request.fail(QStringLiteral("the screen is still moving"));
        });
}

// For gestures that always go to the middle of the widget's visible part.
void whenReachable(const AutomationRequest& request, QWidget* widget, std::function<void(QWidget*, QPointF)> touch)
{
    whenReachable(request, widget, std::nullopt, std::move(touch));
}

// The flag comes from SyntheticTouch's completion callback; false is answered as the window going
// away mid-gesture.
void answerWhenLifted(const AutomationRequest& request, bool finished)
{
    if (finished)
        request.succeed();
    else
        request.fail(QStringLiteral("the window went away during the gesture"));
}

// "ms" falls back to the given default; a value outside 1 to kMaximumGestureMs fails the request
// here, and an unreadable one also gives nothing.
std::optional<int> gestureMs(const AutomationRequest& request, int fallback)
{
    const std::optional<int> ms = request.integer(QStringLiteral("ms"), fallback);
    if (ms && (*ms < 1 || *ms > TouchCommands::kMaximumGestureMs)) {
        request.fail(QStringLiteral("\"ms\" must lie between 1 and %1").arg(TouchCommands::kMaximumGestureMs));
        return std::nullopt;
    }
    return ms;
}

void tapNow(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // Each field is read only when the earlier reads succeeded, so a null widget or a bad field
    // stops the command before any later field is read.
    const std::optional<int> count = widget ? request.integer(QStringLiteral("count"), 1) : std::nullopt;
    TouchPlace place;
    if (!count || !readTouchPlace(request, place))
        return;
    // A count of 0 or 11 fails; 10 taps is the most.
    if (*count < 1 || *count > TouchCommands::kMaximumTaps) {
        request.fail(QStringLiteral("\"count\" must lie between 1 and %1").arg(TouchCommands::kMaximumTaps));
        return;
    }
    // The count is captured by value, since the lambda runs later from the poll.
    whenReachable(request, widget, place, [request, count = *count](QWidget* target, QPointF point) {
        SyntheticTouch::tap(target->window(), point, count);
        request.succeed();
    });
}

void longpressNow(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // No "x" or "y" is read here, so the hold always goes to the middle of the visible part.
    const std::optional<int> ms = widget ? gestureMs(request, TouchCommands::kDefaultLongPressMs) : std::nullopt;
    if (!ms)
        return;
    whenReachable(request, widget, [request, ms = *ms](QWidget* target, QPointF point) {
        SyntheticTouch::hold(target->window(), point, ms,
                             [request](bool finished) { answerWhenLifted(request, finished); });
    });
}

void dragNow(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // dx, dy and ms are read in a chain, so only the first missing or bad field is met.
    const std::optional<double> dx = widget ? request.number(QStringLiteral("dx")) : std::nullopt;
    const std::optional<double> dy = dx ? request.number(QStringLiteral("dy")) : std::nullopt;
    const std::optional<int> ms = dy ? gestureMs(request, TouchCommands::kDefaultDragMs) : std::nullopt;
    TouchPlace place;
    if (!ms || !readTouchPlace(request, place))
        return;
    // The drag ends at the start point plus the delta: from (100,200) with dx -50 and dy 0 it ends
    // at (50,200), in window points.
    whenReachable(request, widget, place, [request, delta = QPointF(*dx, *dy), ms = *ms](QWidget* target, QPointF from) {
        SyntheticTouch::drag(target->window(), from, from + delta, ms,
                             [request](bool finished) { answerWhenLifted(request, finished); });
    });
}

void tapRowNow(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // The section defaults to 0; the row has no default.
    const std::optional<int> section = widget ? request.integer(QStringLiteral("section"), 0) : std::nullopt;
    const std::optional<int> row = section ? request.integer(QStringLiteral("row")) : std::nullopt;
    if (!row)
        return;
    QString error;
    // When the widget gives no row list, RowList::of puts the reason in error.
    const std::optional<RowList> rows = RowList::of(widget, &error);
    if (!rows) {
        request.fail(error);
        return;
    }
    const IndexPath path{*section, *row};
    // Row 7 of a section 0 with 5 rows fails as "no row 7 in section 0 (5 rows)".
    if (!rows->contains(path)) {
        request.fail(QStringLiteral("no row %1 in section %2 (%3 rows)").arg(*row).arg(*section).arg(rows->count(*section)));
        return;
    }
    // Scrolling comes first so the row's cell is on screen before it is fetched; a row out of view
    // may have no cell.
    rows->scrollToVisible(path);
    QWidget* cell = rows->cell(path);
    if (!cell) {
        request.fail(QStringLiteral("row %1 has no cell on screen").arg(*row));
        return;
    }
    whenReachable(request, cell, [request](QWidget* target, QPointF point) {
        SyntheticTouch::tap(target->window(), point);
        request.succeed();
    });
}

void alertTapNow(const AutomationRequest& request)
{
    // Unlike the other commands, no widget is read from the request; the button index is the only
    // field.
    const std::optional<int> index = request.integer(QStringLiteral("button"));
    if (!index)
        return;
    // Only the frontmost prompt of the current window is looked at.
    ChoicePrompt* prompt = ScreenReader::frontPrompt(ScreenReader::window());
    if (!prompt) {
        request.fail(QStringLiteral("no alert is shown"));
        return;
    }
    QWidget* button = prompt->promptButton(*index);
    if (!button) {
        // The count in the message is the number of the prompt's button titles.
        request.fail(QStringLiteral("the alert has no button %1 (%2 buttons)")
                         .arg(*index)
                         .arg(prompt->promptButtonTitles().size()));
        return;
    }
    whenReachable(request, button, [request](QWidget* target, QPointF point) {
        SyntheticTouch::tap(target->window(), point);
        request.succeed();
    });
}

} // namespace

// Each public command defers its body until the screen has settled, so the ...Now function reads
// the request and finds its widget on the settled screen.
void TouchCommands::tap(const AutomationRequest& request)
{
    whenSettled(request, [request] { tapNow(request); });
}

void TouchCommands::longpress(const AutomationRequest& request)
{
    whenSettled(request, [request] { longpressNow(request); });
}

void TouchCommands::drag(const AutomationRequest& request)
{
    whenSettled(request, [request] { dragNow(request); });
}

void TouchCommands::tapRow(const AutomationRequest& request)
{
    whenSettled(request, [request] { tapRowNow(request); });
}

void TouchCommands::alertTap(const AutomationRequest& request)
{
    whenSettled(request, [request] { alertTapNow(request); });
}

} // namespace platform

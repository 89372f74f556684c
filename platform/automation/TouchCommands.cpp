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

// Runs `touch` once a finger can reach the widget, or fails the request.
void whenReachable(const AutomationRequest& request, QWidget* widget, std::function<void(QWidget*)> touch)
{
    QPointer<QWidget> target(widget);
    Poll::until(
        request.context(), TouchCommands::kReachTimeoutMs,
        [target] { return !target || SyntheticTouch::obstruction(target).isEmpty(); },
        [request, target, touch = std::move(touch)](bool reached) {
            if (!target)
                request.fail(QStringLiteral("the widget went away"));
            else if (!reached)
                request.fail(QStringLiteral("cannot touch \"%1\": %2")
                                 .arg(target->objectName(), SyntheticTouch::obstruction(target)));
            else
                touch(target);
        });
}

void answerWhenLifted(const AutomationRequest& request, bool finished)
{
    if (finished)
        request.succeed();
    else
        request.fail(QStringLiteral("the window went away during the gesture"));
}

std::optional<int> gestureMs(const AutomationRequest& request, int fallback)
{
    const std::optional<int> ms = request.integer(QStringLiteral("ms"), fallback);
    if (ms && (*ms < 1 || *ms > TouchCommands::kMaximumGestureMs)) {
        request.fail(QStringLiteral("\"ms\" must lie between 1 and %1").arg(TouchCommands::kMaximumGestureMs));
        return std::nullopt;
    }
    return ms;
}

// Where in the widget the finger goes down, when "x" and "y" (the
// widget's own points, both or neither) say so: a wheel's column or a
// slider's thumb that is not in the middle.
bool readDragStart(const AutomationRequest& request, std::optional<QPointF>& start)
{
    if (!request.body().contains(QStringLiteral("x")) && !request.body().contains(QStringLiteral("y")))
        return true;
    const std::optional<double> x = request.number(QStringLiteral("x"));
    const std::optional<double> y = x ? request.number(QStringLiteral("y")) : std::nullopt;
    if (!y)
        return false;
    start = QPointF(*x, *y);
    return true;
}

} // namespace

void TouchCommands::tap(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<int> count = widget ? request.integer(QStringLiteral("count"), 1) : std::nullopt;
    if (!count)
        return;
    if (*count < 1 || *count > kMaximumTaps) {
        request.fail(QStringLiteral("\"count\" must lie between 1 and %1").arg(kMaximumTaps));
        return;
    }
    whenReachable(request, widget, [request, count = *count](QWidget* target) {
        SyntheticTouch::tap(target->window(), WidgetFacts::touchPoint(target), count);
        request.succeed();
    });
}

void TouchCommands::longpress(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<int> ms = widget ? gestureMs(request, kDefaultLongPressMs) : std::nullopt;
    if (!ms)
        return;
    whenReachable(request, widget, [request, ms = *ms](QWidget* target) {
        SyntheticTouch::hold(target->window(), WidgetFacts::touchPoint(target), ms,
                             [request](bool finished) { answerWhenLifted(request, finished); });
    });
}

void TouchCommands::drag(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<double> dx = widget ? request.number(QStringLiteral("dx")) : std::nullopt;
    const std::optional<double> dy = dx ? request.number(QStringLiteral("dy")) : std::nullopt;
    const std::optional<int> ms = dy ? gestureMs(request, kDefaultDragMs) : std::nullopt;
    std::optional<QPointF> start;
    if (!ms || !readDragStart(request, start))
        return;
    whenReachable(request, widget, [request, delta = QPointF(*dx, *dy), ms = *ms, start](QWidget* target) {
        const QPointF from = start ? QPointF(target->mapTo(target->window(), *start)) : WidgetFacts::touchPoint(target);
        SyntheticTouch::drag(target->window(), from, from + delta, ms,
                             [request](bool finished) { answerWhenLifted(request, finished); });
    });
}

void TouchCommands::tapRow(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    const std::optional<int> section = widget ? request.integer(QStringLiteral("section"), 0) : std::nullopt;
    const std::optional<int> row = section ? request.integer(QStringLiteral("row")) : std::nullopt;
    if (!row)
        return;
    QString error;
    const std::optional<RowList> rows = RowList::of(widget, &error);
    if (!rows) {
        request.fail(error);
        return;
    }
    const IndexPath path{*section, *row};
    if (!rows->contains(path)) {
        request.fail(QStringLiteral("no row %1 in section %2 (%3 rows)").arg(*row).arg(*section).arg(rows->count(*section)));
        return;
    }
    rows->scrollToVisible(path);
    QWidget* cell = rows->cell(path);
    if (!cell) {
        request.fail(QStringLiteral("row %1 has no cell on screen").arg(*row));
        return;
    }
    whenReachable(request, cell, [request](QWidget* target) {
        SyntheticTouch::tap(target->window(), WidgetFacts::touchPoint(target));
        request.succeed();
    });
}

void TouchCommands::alertTap(const AutomationRequest& request)
{
    const std::optional<int> index = request.integer(QStringLiteral("button"));
    if (!index)
        return;
    ChoicePrompt* prompt = ScreenReader::frontPrompt(ScreenReader::window());
    if (!prompt) {
        request.fail(QStringLiteral("no alert is shown"));
        return;
    }
    QWidget* button = prompt->promptButton(*index);
    if (!button) {
        request.fail(QStringLiteral("the alert has no button %1 (%2 buttons)")
                         .arg(*index)
                         .arg(prompt->promptButtonTitles().size()));
        return;
    }
    whenReachable(request, button, [request](QWidget* target) {
        SyntheticTouch::tap(target->window(), WidgetFacts::touchPoint(target));
        request.succeed();
    });
}

} // namespace platform

/*
 * Parses the "until" object of the wait command into a test and polls that test until it holds or
 * the timeout runs out. condition picks one maker by the object's only key; each maker checks the
 * value's shape, reports a bad shape through error, and returns a closure that captures only names
 * and numbers. The closure looks up the window, widget or toast history again on every check, so a
 * wait follows screens that appear, change or are replaced meanwhile. wait reads and bounds
 * timeout_ms, builds the test, and answers through Poll::until with success or "timeout".
 */
#include "platform/automation/WaitCommand.h"

#include "platform/automation/AutomationRequest.h"
#include "platform/automation/Poll.h"
#include "platform/automation/RowList.h"
#include "platform/automation/ScreenReader.h"
#include "platform/automation/ToastHistory.h"
#include "platform/automation/WidgetFacts.h"
#include "platform/ui/ViewController.h"

#include <QHash>
#include <QWidget>

namespace platform {

namespace {

using Test = std::function<bool()>;
using Maker = std::optional<Test> (*)(const QJsonValue& value, QString* error);

// A non-string value sets error naming the condition, so {"visible": 3} gives "\"visible\" wants a
// string".
std::optional<QString> stringOf(const QJsonValue& value, const char* what, QString* error)
{
    if (value.isString())
        return value.toString();
    *error = QStringLiteral("\"%1\" wants a string").arg(QLatin1String(what));
    return std::nullopt;
}

// Holds when the class name of the visible screen of the current window equals the given string.
std::optional<Test> topIs(const QJsonValue& value, QString* error)
{
    const std::optional<QString> screen = stringOf(value, "top", error);
    if (!screen)
        return std::nullopt;
    return Test([screen = *screen] {
        return WidgetFacts::className(ScreenReader::visibleScreen(ScreenReader::window())) == screen;
    });
}

std::optional<Test> visible(const QJsonValue& value, QString* error)
{
    const std::optional<QString> name = stringOf(value, "visible", error);
    if (!name)
        return std::nullopt;
    return Test([name = *name] { return ScreenReader::isNameOnScreen(ScreenReader::window(), name); });
}

// The negation of visible, so it holds at once when no widget with the name is on screen.
std::optional<Test> gone(const QJsonValue& value, QString* error)
{
    const std::optional<QString> name = stringOf(value, "gone", error);
    if (!name)
        return std::nullopt;
    return Test([name = *name] { return !ScreenReader::isNameOnScreen(ScreenReader::window(), name); });
}

std::optional<Test> text(const QJsonValue& value, QString* error)
{
    // The fields are read before the shape check; toObject on a non-object gives an empty object,
    // which the check below rejects anyway.
    const QJsonObject condition = value.toObject();
    const QString name = condition.value(QStringLiteral("name")).toString();
    const QJsonValue equals = condition.value(QStringLiteral("equals"));
    const QJsonValue contains = condition.value(QStringLiteral("contains"));
    // The index picks among widgets with the same name and defaults to 0.
    const int index = condition.value(QStringLiteral("index")).toInt(0);
    // Comparing the two isString results rejects both given and neither given, so exactly one of
    // "equals" and "contains" must be a string.
    if (!value.isObject() || name.isEmpty() || equals.isString() == contains.isString()) {
        *error = QStringLiteral("\"text\" wants {\"name\": ..., and \"equals\" or \"contains\": ...}");
        return std::nullopt;
    }
    const bool exact = equals.isString();
    const QString wanted = exact ? equals.toString() : contains.toString();
    return Test([name, index, exact, wanted] {
        QWidget* widget = ScreenReader::widgetNamed(ScreenReader::window(), name, index);
        // A missing widget is no error here; the test simply does not hold yet.
        if (!widget)
            return false;
        const QString shown = WidgetFacts::text(widget);
        return exact ? shown == wanted : shown.contains(wanted);
    });
}

std::optional<Test> toast(const QJsonValue& value, QString* error)
{
    const std::optional<QString> part = stringOf(value, "toast", error);
    if (!part)
        return std::nullopt;
    // The test searches the recorded history, so a toast shown and already gone before the wait
    // began still counts.
    return Test([part = *part] { return ToastHistory::hasShownContaining(part); });
}

std::optional<Test> rows(const QJsonValue& value, QString* error)
{
    const QJsonObject condition = value.toObject();
    const QString name = condition.value(QStringLiteral("name")).toString();
    const QJsonValue atLeast = condition.value(QStringLiteral("atLeast"));
    const QJsonValue section = condition.value(QStringLiteral("section"));
    // "atLeast" must be a number; "section" may be absent or a number.
    if (!value.isObject() || name.isEmpty() || !atLeast.isDouble() || !(section.isUndefined() || section.isDouble())) {
        *error = QStringLiteral("\"rows\" wants {\"name\": ..., \"atLeast\": k, \"section\"?: s}");
        return std::nullopt;
    }
    const int wanted = atLeast.toInt();
    // -1 stands for every section: with sections of 3 and 2 rows and atLeast 5, the test holds
    // without "section" but not with section 0, which alone has 3.
    const int only = section.isUndefined() ? -1 : section.toInt();
    return Test([name, wanted, only] {
        const std::optional<RowList> list = RowList::of(ScreenReader::widgetNamed(ScreenReader::window(), name));
        // When no row list is found under the name, the test does not hold yet.
        if (!list)
            return false;
        if (only >= 0)
            return list->count(only) >= wanted;
        int total = 0;
        for (int s = 0; s < list->sections(); ++s)
            total += list->count(s);
        return total >= wanted;
    });
}

std::optional<Test> alert(const QJsonValue& value, QString* error)
{
    if (!value.isBool()) {
        *error = QStringLiteral("\"alert\" wants true or false");
        return std::nullopt;
    }
    // {"alert": false} holds while no prompt is shown in front.
    return Test([shown = value.toBool()] {
        return (ScreenReader::frontPrompt(ScreenReader::window()) != nullptr) == shown;
    });
}

} // namespace

std::optional<std::function<bool()>> WaitCommand::condition(const QJsonObject& until, QString* error)
{
    // Built once on first use; each key maps to the maker that parses its value.
    static const QHash<QString, Maker> makers{
        {QStringLiteral("top"), &topIs}, {QStringLiteral("visible"), &visible}, {QStringLiteral("gone"), &gone},
        {QStringLiteral("text"), &text}, {QStringLiteral("toast"), &toast},     {QStringLiteral("rows"), &rows},
        {QStringLiteral("alert"), &alert},
    };
    // Both {} and {"visible": "a", "gone": "b"} fail here.
    if (until.size() != 1) {
        *error = QStringLiteral("\"until\" wants exactly one condition");
        return std::nullopt;
    }
    const QString kind = until.constBegin().key();
    // value() gives a null maker for an unknown key, which the check below catches.
    const Maker maker = makers.value(kind);
    if (!maker) {
        *error = QStringLiteral("unknown condition \"%1\"").arg(kind);
        return std::nullopt;
    }
    return maker(until.constBegin().value(), error);
}

void WaitCommand::wait(const AutomationRequest& request)
{
    const QJsonValue until = request.body().value(QStringLiteral("until"));
    if (!until.isObject()) {
        request.fail(QStringLiteral("\"until\" is missing or not an object"));
        return;
    }
    // "timeout_ms" defaults to kDefaultTimeoutMs; when the read gives nothing, the command returns
    // without answering here.
    const std::optional<int> timeout = request.integer(QStringLiteral("timeout_ms"), kDefaultTimeoutMs);
    if (!timeout)
        return;
    // Any timeout from 0 to 600000 ms is accepted.
    if (*timeout < 0 || *timeout > kMaximumTimeoutMs) {
        request.fail(QStringLiteral("\"timeout_ms\" must lie between 0 and %1").arg(kMaximumTimeoutMs));
        return;
    }
    QString error;
    const std::optional<Test> holds = condition(until.toObject(), &error);
    if (!holds) {
        request.fail(error);
        return;
    }
    // The test is copied into Poll::until, which checks it on a main-loop timer; held is false
    // once the timeout passes without the test holding.
    Poll::until(request.context(), *timeout, *holds, [request](bool held) {
        if (held)
            request.succeed();
        else
            request.fail(QStringLiteral("timeout"));
    });
}

} // namespace platform

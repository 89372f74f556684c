/*
 * Handles the commands that only read: each takes an AutomationRequest and answers through its
 * succeed or fail. Lookups such as request.widget() or request.integer() give null or nothing when
 * they fail, and the handlers then return without answering. Screen facts come from ScreenReader,
 * widget facts from WidgetFacts, and rows from RowList.
 */
#include "platform/automation/QueryCommands.h"

#include "platform/automation/AutomationRequest.h"
#include "platform/automation/RowList.h"
#include "platform/automation/ScreenReader.h"
#include "platform/automation/ToastHistory.h"
#include "platform/automation/WidgetFacts.h"
#include "platform/ui/ChoicePrompt.h"

#include <QJsonArray>
#include <QWidget>

namespace platform {

void QueryCommands::top(const AutomationRequest& request)
{
    if (Window* window = request.window())
        request.succeed(ScreenReader::top(window));
}

void QueryCommands::get(const AutomationRequest& request)
{
    if (QWidget* widget = request.widget())
        request.succeed(WidgetFacts::describe(widget));
}

void QueryCommands::rows(const AutomationRequest& request)
{
    QWidget* widget = request.widget();
    // A missing widget skips reading the section, so the single check of `section` covers both
    // lookups.
    const std::optional<int> section = widget ? request.integer(QStringLiteral("section"), 0) : std::nullopt;
    if (!section)
        return;
    QString error;
    const std::optional<RowList> rows = RowList::of(widget, &error);
    if (!rows) {
        request.fail(error);
        return;
    }
    const int sections = rows->sections();
    // A list with no sections still accepts section 0, so an empty table answers count 0 and no
    // visible rows instead of failing. For example, with 0 sections, section 0 passes and section
    // 1 fails.
    if (*section < 0 || (*section >= sections && !(*section == 0 && sections == 0))) {
        request.fail(QStringLiteral("no section %1 (%2 sections)").arg(*section).arg(sections));
        return;
    }
    QJsonArray visible;
    for (const IndexPath& path : rows->visible()) {
        // Visible paths of other sections are skipped, and a row whose cell comes back null is
        // left out.
        QWidget* cell = path.section == *section ? rows->cell(path) : nullptr;
        if (cell)
            visible.append(QJsonObject{{QStringLiteral("row"), path.row},
                                       {QStringLiteral("texts"), QJsonArray::fromStringList(
                                                                     WidgetFacts::textsInside(cell))}});
    }
    request.succeed(QJsonObject{
        {QStringLiteral("sections"), sections},
        {QStringLiteral("count"), rows->count(*section)},
        {QStringLiteral("visible"), visible},
    });
}

void QueryCommands::alert(const AutomationRequest& request)
{
    // Looks in the key window. With no prompt shown, every field is still present: "shown" is
    // false and the texts and buttons are empty.
    ChoicePrompt* prompt = ScreenReader::frontPrompt(ScreenReader::window());
    request.succeed(QJsonObject{
        {QStringLiteral("shown"), prompt != nullptr},
        {QStringLiteral("title"), prompt ? prompt->promptTitle() : QString()},
        {QStringLiteral("message"), prompt ? prompt->promptMessage() : QString()},
        {QStringLiteral("buttons"), QJsonArray::fromStringList(prompt ? prompt->promptButtonTitles() : QStringList())},
    });
}

void QueryCommands::toasts(const AutomationRequest& request)
{
    request.succeed(QJsonObject{{QStringLiteral("toasts"), QJsonArray::fromStringList(ToastHistory::texts())}});
}

} // namespace platform

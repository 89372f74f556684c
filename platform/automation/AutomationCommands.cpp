/*
 * Dispatches an automation request by its "cmd" field to one handler of the query, touch, text,
 * application and wait command classes, using a name table built once. Each handler answers the
 * request itself; run() answers only when the name is missing or unknown.
 */
#include "platform/automation/AutomationCommands.h"

#include "platform/automation/AppCommands.h"
#include "platform/automation/AutomationRequest.h"
#include "platform/automation/QueryCommands.h"
#include "platform/automation/TextCommands.h"
#include "platform/automation/TouchCommands.h"
#include "platform/automation/WaitCommand.h"

#include <QMap>

namespace platform {

namespace {

using Command = void (*)(const AutomationRequest&);

const QMap<QString, Command>& commands()
{
    // Names are case-sensitive, and the QMap keeps them sorted, so names() lists them
    // alphabetically.
    static const QMap<QString, Command> table{
        {QStringLiteral("top"), &QueryCommands::top},
        {QStringLiteral("get"), &QueryCommands::get},
        {QStringLiteral("rows"), &QueryCommands::rows},
        {QStringLiteral("alert"), &QueryCommands::alert},
        {QStringLiteral("toasts"), &QueryCommands::toasts},
        {QStringLiteral("tap"), &TouchCommands::tap},
        {QStringLiteral("longpress"), &TouchCommands::longpress},
        {QStringLiteral("tapRow"), &TouchCommands::tapRow},
        {QStringLiteral("drag"), &TouchCommands::drag},
        {QStringLiteral("alertTap"), &TouchCommands::alertTap},
        {QStringLiteral("type"), &TextCommands::type},
        {QStringLiteral("key"), &TextCommands::key},
        {QStringLiteral("scroll"), &TextCommands::scroll},
        {QStringLiteral("state"), &AppCommands::state},
        {QStringLiteral("grab"), &AppCommands::grab},
        {QStringLiteral("hook"), &AppCommands::hook},
        {QStringLiteral("quit"), &AppCommands::quit},
        {QStringLiteral("wait"), &WaitCommand::wait},
    };
    return table;
}

} // namespace

void AutomationCommands::run(const AutomationRequest& request)
{
    const QJsonValue name = request.body().value(QStringLiteral("cmd"));
    // Example: {"cmd": 5} fails here, while {"cmd": "tap"} goes to TouchCommands::tap.
    if (!name.isString()) {
        request.fail(QStringLiteral("\"cmd\" is missing or not a string"));
        return;
    }
    // value() gives a null function pointer for a name not in the table, which is how unknown
    // commands are detected.
    const Command command = commands().value(name.toString());
    if (!command) {
        request.fail(QStringLiteral("unknown command \"%1\"").arg(name.toString()));
        return;
    }
    command(request);
}

QStringList AutomationCommands::names()
{
    return commands().keys();
}

} // namespace platform

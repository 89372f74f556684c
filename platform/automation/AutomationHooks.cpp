/*
 * Keeps one process-wide map of named hooks and dispatches calls to it by name. add replaces any
 * hook of the same name, remove drops it, and call answers nothing for a name it does not hold.
 */
#include "platform/automation/AutomationHooks.h"

#include <QMap>

namespace platform {

namespace {

QMap<QString, AutomationHooks::Hook>& hooks()
{
    // A function-local static, built on first use, so hooks can register before or after the
    // channel opens. No locking guards it; the header limits it to the main thread.
    static QMap<QString, AutomationHooks::Hook> registered;
    return registered;
}

} // namespace

void AutomationHooks::add(const QString& name, Hook hook)
{
    hooks().insert(name, std::move(hook));
}

void AutomationHooks::remove(const QString& name)
{
    hooks().remove(name);
}

QStringList AutomationHooks::names()
{
    return hooks().keys();
}

std::optional<QJsonObject> AutomationHooks::call(const QString& name, const QJsonObject& args)
{
    // A copy: the hook may replace or remove itself.
    const Hook hook = hooks().value(name);
    // value() gives an empty function for an absent name, so a missing hook and one added empty
    // both answer nothing.
    if (!hook)
        return std::nullopt;
    return hook(args);
}

} // namespace platform

/*
 * Registers the "photoPicker" hook. It checks that a picker is on screen, toggles each index in
 * "tick" in order, snapshots the asset count and the ticked indexes, and confirms only after that
 * snapshot when "confirm" is true.
 */
#include "platform/automation/PhotoPickerHook.h"

#include "platform/automation/AutomationHooks.h"
#include "platform/ui/PhotoPickerController.h"

#include <QJsonArray>

namespace platform {

namespace {

QJsonObject state(const PhotoPickerController& picker)
{
    QJsonArray ticked;
    for (int index : picker.tickedIndexes())
        ticked.append(index);
    return {{QStringLiteral("count"), int(picker.assets().size())}, {QStringLiteral("ticked"), ticked}};
}

QJsonObject photoPicker(const QJsonObject& args)
{
    PhotoPickerController* picker = PhotoPickerController::current();
    if (!picker || !picker->isOnScreen())
        return AutomationHooks::failure(QStringLiteral("no photo picker on screen"));
    const QJsonValue tick = args.value(QStringLiteral("tick"));
    if (!tick.isUndefined() && !tick.isArray())
        return AutomationHooks::failure(QStringLiteral("tick must be an array of indexes"));
    for (const QJsonValue& index : tick.toArray()) {
        // toInt(-1) gives -1 for a non-whole number, so with three assets both 3 and 1.5 fail.
        // Ticks applied before a bad index stay applied.
        if (!index.isDouble() || index.toInt(-1) < 0 || index.toInt() >= picker->assets().size())
            return AutomationHooks::failure(QStringLiteral("no photo at index %1").arg(index.toVariant().toString()));
        picker->toggleTick(index.toInt());
    }
    // Taken before confirm, so the results describe the picker as it was just before confirming.
    QJsonObject results = state(*picker);
    if (args.value(QStringLiteral("confirm")).toBool())
        picker->confirm();
    return results;
}

} // namespace

void PhotoPickerHook::install()
{
    AutomationHooks::add(QStringLiteral("photoPicker"), photoPicker);
}

} // namespace platform

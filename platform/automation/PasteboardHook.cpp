/*
 * Registers a "pasteboard" hook that ignores its arguments and answers the general pasteboard's
 * current text under "string".
 */
#include "platform/automation/PasteboardHook.h"

#include "platform/automation/AutomationHooks.h"
#include "platform/ui/Pasteboard.h"

namespace platform {

void PasteboardHook::install()
{
    AutomationHooks::add(QStringLiteral("pasteboard"), [](const QJsonObject&) {
        return QJsonObject{{QStringLiteral("string"), Pasteboard::generalPasteboard().string()}};
    });
}

} // namespace platform

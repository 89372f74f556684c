/*
 * Keeps a function-local list of the texts ProgressHud reports as shown, recorded from the first
 * start() on and trimmed from the front past kLimit; texts() returns it and hasShownContaining
 * searches it by substring.
 */
#include "platform/automation/ToastHistory.h"

#include "platform/ui/ProgressHud.h"

#include <QCoreApplication>

namespace platform {

namespace {

QStringList& shown()
{
    static QStringList texts;
    return texts;
}

} // namespace

void ToastHistory::start()
{
    // A second call returns here, so the observer is added only once and no text is recorded
    // twice.
    static bool started = false;
    if (started)
        return;
    started = true;
    ProgressHud::observeShownTexts(QCoreApplication::instance(), [](const QString& text) {
        shown().append(text);
        if (shown().size() > kLimit)
            shown().removeFirst();
    });
}

QStringList ToastHistory::texts()
{
    return shown();
}

bool ToastHistory::hasShownContaining(const QString& part)
{
    for (const QString& text : shown()) {
        if (text.contains(part))
            return true;
    }
    return false;
}

} // namespace platform

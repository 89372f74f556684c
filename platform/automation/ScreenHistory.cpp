/*
 * Keeps the class names of the screens that came to the top, in order. An application-wide event
 * filter notices widgets being shown or hidden and queues one check for the next event-loop turn.
 * That check appends the visible screen's class name unless it repeats the last entry. describe()
 * records once more before answering, so the hook sees the current screen even when no event came.
 */
#include "platform/automation/ScreenHistory.h"

#include "platform/automation/AutomationHooks.h"
#include "platform/automation/ScreenReader.h"
#include "platform/automation/WidgetFacts.h"
#include "platform/ui/ViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QTimer>

namespace platform {

namespace {

QStringList& history()
{
    // A function-local static, made on first use and shared by every caller.
    static QStringList screens;
    return screens;
}

void recordTopScreen()
{
    ViewController* screen = ScreenReader::visibleScreen(ScreenReader::window());
    if (!screen)
        return;
    const QString name = WidgetFacts::className(screen);
    // Only consecutive repeats are dropped: going A, B, A records all three.
    if (!history().isEmpty() && history().constLast() == name)
        return;
    history().append(name);
    // Past kLimit the oldest name goes, so the list holds at most kLimit entries.
    if (history().size() > ScreenHistory::kLimit)
        history().removeFirst();
}

// Shows and hides of any widget may change the screen on top; the check
// waits for the event loop's next turn so that a push or a present has
// finished, and runs once however many widgets changed meanwhile.
class ShowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_queued folds every show and hide before the next turn into a single check.
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                recordTopScreen();
            });
        }
        // The event is never consumed; the filter only watches.
        return false;
    }

private:
    bool m_queued = false;
};

} // namespace

void ScreenHistory::install()
{
    // A second call returns early, so the filter and the hook are added only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QCoreApplication* application = QCoreApplication::instance();
    // Parented to the application, so it lives as long as the application does.
    application->installEventFilter(new ShowWatcher(application));
    AutomationHooks::add(QStringLiteral("screens"), [](const QJsonObject&) { return describe(); });
}

QStringList ScreenHistory::shown()
{
    return history();
}

QJsonObject ScreenHistory::describe()
{
    // Records first, so when there is a screen, "shown" ends with the same name reported as
    // "screen".
    recordTopScreen();
    ViewController* screen = ScreenReader::visibleScreen(ScreenReader::window());
    return QJsonObject{
        {QStringLiteral("shown"), QJsonArray::fromStringList(history())},
        {QStringLiteral("screen"), screen ? WidgetFacts::className(screen) : QString()},
        {QStringLiteral("texts"), QJsonArray::fromStringList(screen ? WidgetFacts::textsInside(screen->view()) : QStringList())},
    };
}

} // namespace platform

/*
 * Handles the automation commands about the whole application. Each one checks its request's
 * fields, acts on the Application, the window, the hooks or the event loop, and answers with
 * succeed() or fail(). When a field helper such as request.string() gives nothing, the handler
 * returns without answering.
 */
#include "platform/automation/AppCommands.h"

#include "platform/automation/AutomationHooks.h"
#include "platform/automation/AutomationRequest.h"
#include "platform/automation/ProfileFile.h"
#include "platform/automation/ScreenReader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace platform {

void AppCommands::state(const AutomationRequest& request)
{
    // Example: {"value": "background"} sets the Background state; any other word fails with the
    // message below.
    static const QHash<QString, Application::State> states{
        {QStringLiteral("active"), Application::State::Active},
        {QStringLiteral("inactive"), Application::State::Inactive},
        {QStringLiteral("background"), Application::State::Background},
    };
    const std::optional<QString> value = request.string(QStringLiteral("value"));
    if (!value)
        return;
    if (!states.contains(*value)) {
        request.fail(QStringLiteral("\"value\" must be active, inactive or background"));
        return;
    }
    Application::shared().setApplicationState(states.value(*value));
    request.succeed();
}

void AppCommands::grab(const AutomationRequest& request)
{
    const std::optional<QString> path = request.string(QStringLiteral("path"));
    Window* window = path ? request.window() : nullptr;
    if (!window)
        return;
    QString error;
    const std::optional<QString> file = ProfileFile::resolve(*path, &error);
    if (!file) {
        request.fail(error);
        return;
    }
    // Grabs the window as it is drawn now and saves it as a PNG at the resolved profile path; the
    // answer reports the path and the picture's size.
    const QImage picture = window->grab().toImage();
    if (!picture.save(*file, "PNG")) {
        request.fail(QStringLiteral("cannot write %1").arg(*file));
        return;
    }
    request.succeed(QJsonObject{{QStringLiteral("path"), *file},
                                {QStringLiteral("width"), picture.width()},
                                {QStringLiteral("height"), picture.height()}});
}

void AppCommands::hook(const AutomationRequest& request)
{
    const QJsonValue name = request.body().value(QStringLiteral("name"));
    // A missing or null name asks for the list of hook names instead of a call.
    if (name.isUndefined() || name.isNull()) {
        request.succeed(QJsonObject{{QStringLiteral("hooks"), QJsonArray::fromStringList(AutomationHooks::names())}});
        return;
    }
    const std::optional<QString> hookName = request.string(QStringLiteral("name"));
    // args is optional and defaults to an empty object.
    const std::optional<QJsonObject> args = hookName ? request.object(QStringLiteral("args"), {}) : std::nullopt;
    if (!args)
        return;
    const std::optional<QJsonObject> results = AutomationHooks::call(*hookName, *args);
    if (!results) {
        request.fail(QStringLiteral("no hook named \"%1\"").arg(*hookName));
        return;
    }
    // A hook reports failure through a string "error" in its results; any other result is returned
    // as the answer.
    const QJsonValue error = results->value(QStringLiteral("error"));
    if (error.isString())
        request.fail(error.toString());
    else
        request.succeed(*results);
}

void AppCommands::quit(const AutomationRequest& request)
{
    request.succeed();
    // After the answer is on its way: the window closes as its close box
    // would close it, and the application ends with its last window.
    QPointer<Window> window = ScreenReader::window();
    // The zero-delay timer runs after the current event is handled, so the success answer goes out
    // before the window closes. If the window is gone by then, the QPointer reads null and the
    // application quits directly.
    QTimer::singleShot(0, QCoreApplication::instance(), [window] {
        if (window)
            window->close();
        else
            QCoreApplication::quit();
    });
}

} // namespace platform

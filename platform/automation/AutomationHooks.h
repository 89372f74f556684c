#pragma once
// Named hooks that layers above the platform offer to the automation
// channel: a function of JSON arguments answering JSON results, called by
// {"cmd": "hook", "name": ..., "args": {...}} on the main thread (a
// stand-in's next answer, opening a room as a feed tap does...).
//
//   platform::AutomationHooks::add("openRoom", [](const QJsonObject& args) {
//       if (!args.contains("roomId"))
//           return platform::AutomationHooks::failure("roomId is missing");
//       ...
//       return QJsonObject{};
//   });
//
// Registering costs nothing while the channel is off. A hook answers a
// failure by putting a text under "error" in its results. Main thread only.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

class AutomationHooks {
public:
    using Hook = std::function<QJsonObject(const QJsonObject& args)>;

    // Adds the hook, or replaces the one of that name.
    static void add(const QString& name, Hook hook);
    static void remove(const QString& name);
    // Sorted.
    static QStringList names();
    // The hook's results, or nothing when no hook has that name.
    static std::optional<QJsonObject> call(const QString& name, const QJsonObject& args);

    static QJsonObject failure(const QString& error) { return QJsonObject{{QStringLiteral("error"), error}}; }
};

} // namespace platform

#pragma once
// {"cmd": "wait", "until": {...}, "timeout_ms": n}: answers once the
// condition holds, or fails with "timeout"; the condition is checked on a
// timer of the main loop, which keeps running meanwhile.
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

class AutomationRequest;

class WaitCommand {
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kMaximumTimeoutMs = 600000;

    static void wait(const AutomationRequest& request);

    // The condition as a test, or nothing with the reason in `error`.
    static std::optional<std::function<bool()>> condition(const QJsonObject& until, QString* error);
};

} // namespace platform

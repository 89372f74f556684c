#pragma once
// One request of the automation channel while a command works on it: its
// arguments, readers that answer a clear failure for a missing or
// mistyped argument, and the one answer it gets. A cheap handle: copies
// share the request, so a command that answers later keeps a copy; the
// first answer counts, later ones are dropped.
//
// The context is the connection the request came on: work that only
// matters for the answer (timers, polls) is parented to it and goes with
// it. Main thread only.
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

class Window;

struct AutomationAnswer {
    QJsonObject results;
    QString error; // empty: ok

    bool ok() const { return error.isEmpty(); }
};

class AutomationRequest {
public:
    using Done = std::function<void(const AutomationAnswer& answer)>;

    AutomationRequest(QJsonObject body, QObject* context, Done done);

    QString command() const;
    const QJsonObject& body() const;
    QObject* context() const;
    bool isAnswered() const;

    void succeed(const QJsonObject& results = {}) const;
    void fail(const QString& error) const;

    // Readers of arguments; a missing required one or one of the wrong
    // type fails the request and gives nothing.
    std::optional<QString> string(const QString& key) const;
    std::optional<int> integer(const QString& key) const;
    std::optional<int> integer(const QString& key, int fallback) const;
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key, bool fallback) const;
    std::optional<QJsonObject> object(const QString& key, const QJsonObject& fallback) const;

    // The key window, or a failure.
    Window* window() const;
    // The widget named by "name" and "index", or a failure that says
    // which is missing.
    QWidget* widget() const;

private:
    // The argument; a missing one fails the request.
    QJsonValue required(const QString& key) const;

    struct Shared {
        QJsonObject body;
        QPointer<QObject> context;
        Done done;
        bool answered = false;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace platform

/*
 * Holds one request's JSON body, its context object and its completion callback in shared state,
 * so every copy of the handle answers the same request. The typed readers fail the request on a
 * missing or mistyped argument and return an empty optional, so a command checks the optional and
 * stops there. Only the first succeed or fail reaches the callback. window() and widget() chain
 * these readers, so the message sent is the one from the first step that failed.
 */
#include "platform/automation/AutomationRequest.h"

#include "platform/automation/ScreenReader.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace platform {

AutomationRequest::AutomationRequest(QJsonObject body, QObject* context, Done done)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->body = std::move(body);
    // The context is held as a QPointer, so context() reads null once that object has been
    // deleted.
    m_shared->context = context;
    m_shared->done = std::move(done);
}

QString AutomationRequest::command() const
{
    return m_shared->body.value(QStringLiteral("cmd")).toString();
}

const QJsonObject& AutomationRequest::body() const
{
    return m_shared->body;
}

QObject* AutomationRequest::context() const
{
    return m_shared->context;
}

bool AutomationRequest::isAnswered() const
{
    return m_shared->answered;
}

void AutomationRequest::succeed(const QJsonObject& results) const
{
    // This guard makes the first answer the only one. It also means that when readers are chained,
    // the earliest error is the message that is kept.
    if (m_shared->answered)
        return;
    m_shared->answered = true;
    m_shared->done(AutomationAnswer{results, QString()});
}

void AutomationRequest::fail(const QString& error) const
{
    if (m_shared->answered)
        return;
    m_shared->answered = true;
    // An empty error would read as success, since AutomationAnswer::ok() tests for emptiness, so
    // it is replaced by a text.
    m_shared->done(AutomationAnswer{QJsonObject(), error.isEmpty() ? QStringLiteral("failed") : error});
}

QJsonValue AutomationRequest::required(const QString& key) const
{
    const QJsonValue value = body().value(key);
    // A JSON null counts as missing, the same as an absent key.
    if (value.isUndefined() || value.isNull())
        fail(QStringLiteral("\"%1\" is missing").arg(key));
    return value;
}

std::optional<QString> AutomationRequest::string(const QString& key) const
{
    const QJsonValue value = required(key);
    // This stops when required() has just failed, and also when the request was answered by
    // anything earlier.
    if (isAnswered())
        return std::nullopt;
    if (!value.isString()) {
        fail(QStringLiteral("\"%1\" must be a string").arg(key));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<int> AutomationRequest::integer(const QString& key) const
{
    const QJsonValue value = required(key);
    if (isAnswered())
        return std::nullopt;
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // Worked cases: 3.0 gives 3; 2.5 fails because its floor is 2; 3e9 fails because it is above
    // 2147483647; a string fails the isDouble test.
    if (!value.isDouble() || number != std::floor(number) || std::abs(number) > std::numeric_limits<int>::max()) {
        fail(QStringLiteral("\"%1\" must be a whole number").arg(key));
        return std::nullopt;
    }
    return int(number);
}

std::optional<int> AutomationRequest::integer(const QString& key, int fallback) const
{
    // The fallback applies only to an absent or null key. A value that is present but of the wrong
    // type still fails through integer(key).
    const QJsonValue value = body().value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return integer(key);
}

std::optional<double> AutomationRequest::number(const QString& key) const
{
    const QJsonValue value = required(key);
    if (isAnswered())
        return std::nullopt;
    if (!value.isDouble()) {
        fail(QStringLiteral("\"%1\" must be a number").arg(key));
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<bool> AutomationRequest::boolean(const QString& key, bool fallback) const
{
    const QJsonValue value = body().value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool()) {
        fail(QStringLiteral("\"%1\" must be true or false").arg(key));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QJsonObject> AutomationRequest::object(const QString& key, const QJsonObject& fallback) const
{
    const QJsonValue value = body().value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isObject()) {
        fail(QStringLiteral("\"%1\" must be an object").arg(key));
        return std::nullopt;
    }
    return value.toObject();
}

Window* AutomationRequest::window() const
{
    Window* window = ScreenReader::window();
    if (!window)
        fail(QStringLiteral("no window is shown"));
    return window;
}

QWidget* AutomationRequest::widget() const
{
    const std::optional<QString> name = string(QStringLiteral("name"));
    // Each step runs only when the one before gave a value, so a missing "name" fails with its own
    // reason and neither the index nor the window is read.
    const std::optional<int> index = name ? integer(QStringLiteral("index"), 0) : std::nullopt;
    Window* window = index ? this->window() : nullptr;
    if (!window)
        return nullptr;
    const QList<QWidget*> named = ScreenReader::widgetsNamed(window, *name);
    // Negative indexes fail too. For example, index 2 with two matches fails with "at index 2 (2
    // found)".
    if (*index < 0 || *index >= named.size()) {
        fail(named.isEmpty() ? QStringLiteral("no widget named \"%1\"").arg(*name)
                             : QStringLiteral("no widget named \"%1\" at index %2 (%3 found)")
                                   .arg(*name)
                                   .arg(*index)
                                   .arg(named.size()));
        return nullptr;
    }
    return named[*index];
}

} // namespace platform

#pragma once
// Development control: the next answers of a path carry a chosen code,
// message and body.
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace devserver {

class FaultInjector {
public:
    struct Fault {
        int code = 0;
        QString message;
        QJsonValue body; // null unless the fault names one
    };

    void arm(const QString& path, int code, const QString& message, int count, const QJsonValue& body = QJsonValue());
    std::optional<Fault> take(const QString& path);

private:
    struct Armed {
        Fault fault;
        int remaining = 0;
    };
    QHash<QString, Armed> m_armed;
};

} // namespace devserver

#pragma once
// Development control: the next answers of a path carry a chosen code,
// message and body, or are held back a while (a slow network for tests).
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace devserver {

class FaultInjector {
public:
    struct Fault {
        // Without a code the request runs as usual.
        std::optional<int> code;
        QString message;
        QJsonValue body; // null unless the fault names one
        int delayMs = 0; // how long the answer is held back
    };

    void arm(const QString& path, const Fault& fault, int count);
    std::optional<Fault> take(const QString& path);

private:
    struct Armed {
        Fault fault;
        int remaining = 0;
    };
    QHash<QString, Armed> m_armed;
};

} // namespace devserver

#pragma once
// Development control: the next answers of a path carry a chosen code.
#include <QHash>
#include <QString>
#include <optional>

namespace devserver {

class FaultInjector {
public:
    struct Fault {
        int code = 0;
        QString message;
    };

    void arm(const QString& path, int code, const QString& message, int count);
    std::optional<Fault> take(const QString& path);

private:
    struct Armed {
        Fault fault;
        int remaining = 0;
    };
    QHash<QString, Armed> m_armed;
};

} // namespace devserver

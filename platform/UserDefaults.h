#pragma once
// The standard user defaults: one JSON file in the profile folder, mode
// 0600, rewritten atomically on every change (every write is durable at
// once). Values keep their JSON type: a bool stays a bool, an object stays
// an object, integers up to 64 bits stay exact. Safe from any thread.
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>

namespace platform {

class UserDefaults {
public:
    // The defaults of the current profile folder (follows a change of it).
    static UserDefaults& standard();

    explicit UserDefaults(QString filePath);

    QJsonValue value(const QString& key) const; // Undefined when absent
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);
    void clear();
    QJsonObject snapshot() const;

    QString filePath() const;
    bool synchronize(); // true when the file on disk holds the current values

private:
    mutable QMutex m_mutex;
    QString m_filePath;
    QJsonObject m_values;
    bool m_lastWriteOk = true;

    void writeLocked();
};

} // namespace platform

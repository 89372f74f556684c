#pragma once
// The keychain stand-in: named items of bytes in their own 0600 file in the
// profile folder, apart from the user defaults. Safe from any thread.
#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

namespace platform {

class Keychain {
public:
    static Keychain& shared(); // the keychain of the current profile folder

    explicit Keychain(QString filePath);

    bool save(const QString& name, const QByteArray& data);
    std::optional<QByteArray> load(const QString& name) const;
    bool remove(const QString& name);

    QString filePath() const { return m_filePath; }

private:
    mutable QMutex m_mutex;
    QString m_filePath;
};

} // namespace platform

/*
 * Keeps one profile's defaults in memory as a JSON object guarded by a mutex, and writes the whole
 * object to its file after every change. standard() looks up the profile's file on each call and
 * swaps in a new instance when that path changes.
 */
#include "platform/UserDefaults.h"

#include <memory>

#include "platform/PrivateJsonFile.h"
#include "platform/Profile.h"

namespace platform {

UserDefaults& UserDefaults::standard()
{
    static QMutex mutex;
    static std::unique_ptr<UserDefaults> current;
    // Older instances stay alive: a caller may still hold a reference.
    static std::vector<std::unique_ptr<UserDefaults>> retired;
    const QString path = Profile::filePath(QStringLiteral("defaults.json"));
    QMutexLocker lock(&mutex);
    if (!current || current->filePath() != path) {
        if (current)
            retired.push_back(std::move(current));
        current = std::make_unique<UserDefaults>(path);
    }
    return *current;
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
    , m_values(PrivateJsonFile::read(m_filePath))
{
}

QJsonValue UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key) ? m_values.value(key) : QJsonValue(QJsonValue::Undefined);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    if (value.isUndefined())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    writeLocked();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
    writeLocked();
}

void UserDefaults::clear()
{
    QMutexLocker lock(&m_mutex);
    m_values = QJsonObject();
    writeLocked();
}

QJsonObject UserDefaults::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    // Retries only after a failed write; after a good one the file already matches, so this
    // returns true without touching the disk.
    if (!m_lastWriteOk)
        writeLocked();
    return m_lastWriteOk;
}

// Callers hold m_mutex, so two changes never write at once; the result is what synchronize()
// reports.
void UserDefaults::writeLocked()
{
    m_lastWriteOk = PrivateJsonFile::write(m_filePath, m_values);
}

} // namespace platform

/*
 * Keeps named byte items as base64 strings in one JSON object file, read and rewritten whole
 * through PrivateJsonFile on every call while a per-instance mutex is held. shared() hands out the
 * instance for the current profile's keychain.json and replaces it when that path changes.
 */
#include "platform/Keychain.h"

#include <QJsonObject>

#include <memory>
#include <vector>

#include "platform/PrivateJsonFile.h"
#include "platform/Profile.h"

namespace platform {

Keychain& Keychain::shared()
{
    static QMutex mutex;
    static std::unique_ptr<Keychain> current;
    // Replaced keychains are kept rather than destroyed, so a reference handed out before a
    // profile switch still points at a live object.
    static std::vector<std::unique_ptr<Keychain>> retired;
    const QString path = Profile::filePath(QStringLiteral("keychain.json"));
    QMutexLocker lock(&mutex);
    if (!current || current->filePath() != path) {
        if (current)
            retired.push_back(std::move(current));
        current = std::make_unique<Keychain>(path);
    }
    return *current;
}

Keychain::Keychain(QString filePath)
    : m_filePath(std::move(filePath))
{
}

bool Keychain::save(const QString& name, const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject items = PrivateJsonFile::read(m_filePath);
    // Base64 lets any bytes, including invalid UTF-8, sit in a JSON string; saving an existing
    // name overwrites it.
    items.insert(name, QString::fromLatin1(data.toBase64()));
    return PrivateJsonFile::write(m_filePath, items);
}

std::optional<QByteArray> Keychain::load(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonObject items = PrivateJsonFile::read(m_filePath);
    const QJsonValue value = items.value(name);
    // A missing name, or a value that is not a string, reads as absent.
    if (!value.isString())
        return std::nullopt;
    return QByteArray::fromBase64(value.toString().toLatin1());
}

bool Keychain::remove(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject items = PrivateJsonFile::read(m_filePath);
    // Removing a name that is not there succeeds without rewriting the file.
    if (!items.contains(name))
        return true;
    items.remove(name);
    return PrivateJsonFile::write(m_filePath, items);
}

} // namespace platform

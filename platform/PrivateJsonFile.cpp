/*
 * Reads and writes one JSON object per file. Reading turns any failure into an empty object.
 * Writing goes through QSaveFile, which fills a temporary file and renames it over the target only
 * on commit.
 */
#include "platform/PrivateJsonFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "platform/Profile.h"

namespace platform {

QJsonObject PrivateJsonFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A valid document whose top level is an array or scalar also reads as empty.
    return document.isObject() ? document.object() : QJsonObject();
}

bool PrivateJsonFile::write(const QString& path, const QJsonObject& object)
{
    // The parent folder is created first so that the first write into a new profile can open its
    // file.
    Profile::ensureDirectory(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restrict the temporary file before any byte of the secret reaches it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size()) {
        // On a short write the temporary file is discarded and the old file stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform

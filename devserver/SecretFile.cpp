/*
 * loadOrCreate returns the secret already in the file at path, or makes a fresh random one and
 * writes it there first. Later starts thus read back the same bytes.
 */
#include "devserver/SecretFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace devserver {

namespace {

constexpr int kSecretBytes = 32;

QByteArray randomSecret()
{
    QByteArray bytes(kSecretBytes, Qt::Uninitialized);
    // The 32 bytes are filled as 8 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kSecretBytes / 4);
    // The stored and returned secret is the hex text, 64 characters, not the raw bytes.
    return bytes.toHex();
}

} // namespace

QByteArray SecretFile::loadOrCreate(const QString& path, QString* error)
{
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return {};
        }
        // Surrounding whitespace, such as a trailing newline added by an editor, is dropped; a
        // file holding only whitespace counts as empty, and the empty secret is returned with the
        // reason set.
        const QByteArray secret = existing.readAll().trimmed();
        if (secret.isEmpty())
            *error = QStringLiteral("%1 is empty").arg(path);
        return secret;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial secret at path; on any failure the caller gets an empty secret and an error.
    const QByteArray secret = randomSecret();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(secret) != secret.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return secret;
}

} // namespace devserver

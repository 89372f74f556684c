#pragma once
// A JSON object kept in one file that only the owner may read (mode 0600),
// replaced atomically on every write so a crash never leaves half a file.
#include <QJsonObject>
#include <QString>

namespace platform {

class PrivateJsonFile {
public:
    // An unreadable, missing or corrupt file reads as an empty object.
    static QJsonObject read(const QString& path);
    static bool write(const QString& path, const QJsonObject& object);
};

} // namespace platform

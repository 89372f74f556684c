#pragma once
// A secret kept in the data folder: made at random on first use, written
// with mode 0600 before any byte of it, read back on later starts so that
// what was signed with it stays valid. Never printed.
#include <QByteArray>
#include <QString>

namespace devserver {

class SecretFile {
public:
    // The secret in `path`, made now when the file does not exist; empty
    // with a reason when it cannot be read or written.
    static QByteArray loadOrCreate(const QString& path, QString* error);
};

} // namespace devserver

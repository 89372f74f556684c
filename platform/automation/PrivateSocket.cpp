/*
 * Opens a Unix-domain listening socket at a path with owner-only permissions. It refuses a
 * non-socket file or a live socket at the path, binds in a fresh mkdtemp folder beside the path,
 * narrows the file to 0600, listens, and renames the file into place, so the socket appears at the
 * path only once narrowed and listening. Peer credentials come from SO_PEERCRED. The inode of a
 * socket file lets its creator tell its own file from a later one.
 */
#include "platform/automation/PrivateSocket.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kBacklog = 16;

bool fillAddress(const QByteArray& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path of sizeof(sun_path) bytes or more is refused, which keeps room for the terminating
    // zero left by memset.
    if (path.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// True when something listens at the path.
bool isLive(const QByteArray& path)
{
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Connect succeeds only when something accepts; a stale socket file refuses.
    const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return live;
}

// The path is free for a new socket, or holds a stale one.
bool mayTake(const QByteArray& path, QString* error)
{
    struct stat info;
    // A failed lstat counts as a free path. lstat does not follow links, so a symbolic link is
    // refused as not a socket.
    if (::lstat(path.constData(), &info) != 0)
        return true;
    if (!S_ISSOCK(info.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a socket").arg(QFile::decodeName(path));
        return false;
    }
    if (isLive(path)) {
        *error = QStringLiteral("%1 is in use by another process").arg(QFile::decodeName(path));
        return false;
    }
    // A stale socket is replaced when the rename overwrites it.
    return true;
}

// Binds in a private folder beside the target, narrows the file to 0600
// and moves it into place.
int bindPrivately(const QByteArray& path, QString* error)
{
    // The folder sits in the target's own directory, so the rename stays on one filesystem.
    QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath()) + "/.automation-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        *error = QStringLiteral("cannot make a private folder beside %1: %2").arg(QFile::decodeName(path), systemError());
        return -1;
    }
    const QByteArray staging = folder + "/socket";
    sockaddr_un address;
    // The staging path is longer than the target, so it can fail here even when the target fitted.
    if (!fillAddress(staging, &address)) {
        *error = QStringLiteral("%1 is too long for a socket path").arg(QFile::decodeName(path));
        ::rmdir(folder.constData());
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The steps run as bind, chmod, listen, rename and stop at the first failure, whose errno goes
    // into the message.
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::chmod(staging.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, kBacklog) == 0
        && ::rename(staging.constData(), path.constData()) == 0;
    if (!ok) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(QFile::decodeName(path), systemError());
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ::unlink(staging.constData());
    }
    ::rmdir(folder.constData());
    return fd;
}

} // namespace

int PrivateSocket::listen(const QString& path, QString* error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address;
    if (!fillAddress(encoded, &address)) {
        *error = QStringLiteral("%1 is too long for a socket path (at most %2 bytes)")
                     .arg(path)
                     .arg(sizeof(address.sun_path) - 1);
        return -1;
    }
    if (!mayTake(encoded, error))
        return -1;
    return bindPrivately(encoded, error);
}

bool PrivateSocket::peerIsSameUser(int descriptor)
{
    ucred credentials;
    socklen_t length = sizeof(credentials);
    // A failed query counts as a different user.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

quint64 PrivateSocket::inode(const QString& path)
{
    struct stat info;
    // Gives 0 for a missing path or a non-socket file, which the server takes as "no inode of its
    // own".
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return 0;
    return quint64(info.st_ino);
}

} // namespace platform

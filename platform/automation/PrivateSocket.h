#pragma once
// The listening socket of the automation channel: a local (Unix) socket
// file of mode 0600 that never exists with wider rights (it is bound in a
// private folder, narrowed, then moved into place), and the check that a
// connecting peer runs as the same user.
#include <QString>

namespace platform {

class PrivateSocket {
public:
    // A listening socket descriptor at the path, or -1 with the reason in
    // `error`. A stale socket file at the path (nobody listening) is
    // replaced; a live one or any other file is left alone.
    static int listen(const QString& path, QString* error);
    // Whether the peer of a connected socket runs as this process's user.
    static bool peerIsSameUser(int descriptor);
    // The socket file's identity, to remove only the file this process
    // made.
    static quint64 inode(const QString& path);
};

} // namespace platform

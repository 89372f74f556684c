/*
 * Reads the --automation option, resolves the socket path inside the profile folder, opens a
 * private listening socket and hands it to a QLocalServer. Only once listening succeeds does it
 * start the toast and screen histories and install the platform hooks. Each pending connection
 * from the same user becomes a session parented to the server; any other connection is aborted. On
 * destruction the server closes and removes its socket file, but only while the file's inode still
 * matches the one it created.
 */
#include "platform/automation/AutomationServer.h"

#include "platform/automation/AutomationSession.h"
#include "platform/automation/PlatformHooks.h"
#include "platform/automation/PrivateSocket.h"
#include "platform/automation/ProfileFile.h"
#include "platform/automation/ScreenHistory.h"
#include "platform/automation/ToastHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kOption = "--automation";

// The path the arguments give, "" when they give none, null when the
// option has no value.
QString pathArgument(const QStringList& arguments, bool* asked)
{
    const QString option = QString::fromLatin1(kOption);
    QString path;
    *asked = false;
    // The last occurrence wins: "--automation a --automation=b" gives "b".
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option) {
            *asked = true;
            // The ++i consumes the value so it is not scanned as an option. A trailing
            // "--automation" gives a null string, which isEmpty() also treats as empty.
            path = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (arguments[i].startsWith(option + QLatin1Char('='))) {
            *asked = true;
            path = arguments[i].mid(option.size() + 1);
        }
    }
    return path;
}

} // namespace

bool AutomationServer::openFromArguments(const QStringList& arguments)
{
    bool asked = false;
    const QString path = pathArgument(arguments, &asked);
    if (!asked)
        return true;
    // Preset so that a missing or empty path reports this text.
    QString error = QStringLiteral("--automation needs a socket path inside the profile folder");
    // The application is the parent, so the server lives until the application goes.
    if (!path.isEmpty() && listen(path, &error, QCoreApplication::instance()))
        return true;
    std::fprintf(stderr, "bemolive: automation channel: %s\n", qPrintable(error));
    return false;
}

AutomationServer* AutomationServer::listen(const QString& path, QString* error, QObject* parent)
{
    const std::optional<QString> resolved = ProfileFile::resolve(path, error, QDir::currentPath());
    if (!resolved)
        return nullptr;
    const int descriptor = PrivateSocket::listen(*resolved, error);
    if (descriptor < 0)
        return nullptr;
    auto* server = new AutomationServer(*resolved, parent);
    // On failure the descriptor is closed here. The delete runs the destructor, which removes the
    // socket file just made, because its inode still matches.
    if (!server->m_server->listen(descriptor)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(*resolved, server->m_server->errorString());
        ::close(descriptor);
        delete server;
        return nullptr;
    }
    // These run only after listening succeeds, so nothing is registered while the channel is off.
    ToastHistory::start();
    ScreenHistory::install();
    PlatformHooks::install();
    return server;
}

AutomationServer::AutomationServer(const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_inode(PrivateSocket::inode(path))
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &AutomationServer::acceptConnections);
}

AutomationServer::~AutomationServer()
{
    m_server->close();
    // Only the file this server made: a later client may own the path now.
    if (m_inode && PrivateSocket::inode(m_path) == m_inode)
        QFile::remove(m_path);
}

void AutomationServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The peer's user ID is compared with this process's. A rejected socket is aborted and
        // deleted on a later loop turn.
        if (!PrivateSocket::peerIsSameUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The session reparents the socket to itself and is owned by the server.
        new AutomationSession(socket, this);
    }
}

} // namespace platform

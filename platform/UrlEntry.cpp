/*
 * Carries URLs into the application through one handler and keeps one client per profile with a
 * local socket. claim() first tries to connect to the profile's socket and hands its URL over; if
 * nobody answers, it clears the left-over path and listens. The listening side accepts same-user
 * peers only, reads one newline-ended line per connection, and either emits raiseRequested() for
 * an empty line or passes the text to openURL(), writing the handler's yes or no back.
 */
#include "platform/UrlEntry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kSocketName = "bemolive.sock";
// sun_path holds 108 bytes with its terminator; stay clear of it.
constexpr int kMaxSocketPathBytes = 100;

bool isFromSameUser(QLocalSocket* socket)
{
    // Asks the kernel for the peer's credentials through SO_PEERCRED; an unusable descriptor or a
    // failed query counts as another user.
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

void answer(QLocalSocket* socket, bool handled)
{
    socket->write(handled ? "1\n" : "0\n");
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace

UrlEntry& UrlEntry::shared()
{
    static UrlEntry* entry = new UrlEntry;
    return *entry;
}

void UrlEntry::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool UrlEntry::openURL(const QString& text)
{
    // The length check runs before parsing; StrictMode turns malformed text into an invalid URL,
    // which the QUrl overload then rejects.
    if (text.isEmpty() || text.size() > kMaxUrlBytes)
        return false;
    return openURL(QUrl(text, QUrl::StrictMode));
}

bool UrlEntry::openURL(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty() || url.toEncoded().size() > kMaxUrlBytes)
        return false;
    if (!m_handler)
        return false;
    // A copy: the handler may replace itself.
    const Handler handler = m_handler;
    return handler(url);
}

QString UrlEntry::socketPathForProfile(const QString& profileDirectory)
{
    const QString inProfile = QDir(profileDirectory).filePath(QString::fromLatin1(kSocketName));
    // Example: a profile whose socket path would encode to 120 bytes gets bemolive-<uid>-<16 hex
    // chars>.sock in the temporary folder. The hex comes from a SHA-256 of the profile's absolute
    // path, so each profile still gets its own socket.
    if (QFile::encodeName(inProfile).size() <= kMaxSocketPathBytes)
        return inProfile;
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(QDir(profileDirectory).absolutePath()),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("bemolive-%1-%2.sock").arg(getuid()).arg(QString::fromLatin1(digest)));
}

UrlEntry::Claim UrlEntry::claim(const QString& socketPath, const QString& url)
{
    QLocalSocket other;
    other.connectToServer(socketPath);
    if (other.waitForConnected(kHandOverTimeoutMs)) {
        other.write(url.left(kMaxUrlBytes).toUtf8() + '\n');
        other.flush();
        // The answer only says whether the URL was handled; either way the
        // running client has it.
        other.waitForReadyRead(kHandOverTimeoutMs);
        qInfo("another client runs on this profile; the request was handed to it");
        return Claim::HandedOver;
    }
    // Nobody answers: whatever is at the path was left by a client that
    // ended without cleaning up.
    QLocalServer::removeServer(socketPath);
    return listen(socketPath) ? Claim::Primary : Claim::Failed;
}

bool UrlEntry::listen(const QString& socketPath)
{
    close();
    auto* server = new QLocalServer(this);
    // UserAccessOption limits the socket file to the user; isFromSameUser() then checks each peer
    // again.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        qWarning("the URL entry cannot listen: %s", qPrintable(server->errorString()));
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &UrlEntry::onNewConnection);
    m_server = server;
    return true;
}

void UrlEntry::close()
{
    if (m_server) {
        m_server->close();
        delete m_server.data();
    }
}

void UrlEntry::onNewConnection()
{
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isFromSameUser(socket)) {
            qWarning("the URL entry refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that arrived before the readyRead connection was made raise no new signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void UrlEntry::onReadyRead(QLocalSocket* socket)
{
    // The "answered" property stops a second answer when more bytes arrive after the reply was
    // written.
    if (socket->property("answered").toBool())
        return;
    // Peeks without consuming, so a line split over several reads is searched again on the next
    // readyRead. More than kMaxUrlBytes bytes with no newline is answered "0" at once.
    const qsizetype newline = socket->peek(kMaxUrlBytes + 1).indexOf('\n');
    if (newline < 0) {
        if (socket->bytesAvailable() > kMaxUrlBytes) {
            socket->setProperty("answered", true);
            answer(socket, false);
        }
        return;
    }
    socket->setProperty("answered", true);
    const QByteArray line = socket->read(newline);
    // An empty line means the second start only wants the window, so the window is raised and the
    // request counts as handled.
    if (line.isEmpty()) {
        emit raiseRequested();
        answer(socket, true);
        return;
    }
    answer(socket, openURL(QString::fromUtf8(line)));
}

} // namespace platform

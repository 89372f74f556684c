// Where the automation channel may listen and who may talk to it.
#include "platform/Profile.h"
#include "platform/automation/AutomationServer.h"

#include "support/AutomationClient.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Resolves a bare name through Profile::filePath, so every path the tests expect to be accepted
// lies in the profile directory.
QString inProfile(const QString& name)
{
    return platform::Profile::filePath(name);
}

// lstat reports a symlink's own mode, not its target's; if the call fails, the value-initialised
// info yields 0, for which S_ISSOCK is false.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

// A socket file nobody listens at, as a client killed outright leaves.
void leaveStaleSocket(const QString& path)
{
    // Binding creates the socket file, and closing without listen or unlink leaves that file
    // behind with no listener; the zeroed address supplies the terminator after the copied bytes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

} // namespace

// The socket must be a socket file with mode 0600 (owner read and write only), must answer a
// client's "toasts" call, must refuse a second listener, and must disappear with its server.
TEST(AutomationServer, ListensOnAPrivateSocketInsideTheProfile)
{
    QString error;
    std::unique_ptr<platform::AutomationServer> server(
        platform::AutomationServer::listen(inProfile(QStringLiteral("private.sock")), &error));
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_TRUE(S_ISSOCK(modeOf(server->path())));
    EXPECT_EQ(modeOf(server->path()) & 0777, 0600);
    bltest::AutomationClient client;
    ASSERT_TRUE(client.connectTo(server->path()));
    EXPECT_TRUE(client.call(QStringLiteral("toasts")).value("ok").toBool());

    // Nobody else may take a live socket.
    EXPECT_FALSE(platform::AutomationServer::listen(server->path(), &error));
    EXPECT_TRUE(error.contains("in use")) << error.toStdString();

    // The path is copied first because server->path() cannot be asked once reset() has destroyed
    // the server.
    const QString path = server->path();
    server.reset();
    EXPECT_FALSE(QFile::exists(path)) << "the socket file goes with the server";
}

// Five ways to miss the profile: a foreign directory, a ".." climb, a symlink out of the profile,
// a parent directory that does not exist, and an existing directory instead of a file name.
TEST(AutomationServer, RefusesPathsOutsideTheProfile)
{
    QTemporaryDir elsewhere;
    QDir(platform::Profile::directory()).mkpath(QStringLiteral("inner"));
    QFile::link(elsewhere.path(), inProfile(QStringLiteral("linked")));
    const QStringList outside{elsewhere.filePath(QStringLiteral("a.sock")), inProfile(QStringLiteral("../a.sock")),
                              inProfile(QStringLiteral("linked/a.sock")), inProfile(QStringLiteral("missing/a.sock")),
                              inProfile(QStringLiteral("inner"))};
    for (const QString& path : outside) {
        QString error;
        EXPECT_FALSE(platform::AutomationServer::listen(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Following the "linked" symlink must not have left a socket in the foreign directory either.
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("a.sock"))));
}

TEST(AutomationServer, ReplacesAStaleSocketButNoOtherFile)
{
    const QString stale = inProfile(QStringLiteral("stale.sock"));
    leaveStaleSocket(stale);
    QString error;
    std::unique_ptr<platform::AutomationServer> server(platform::AutomationServer::listen(stale, &error));
    EXPECT_TRUE(server) << error.toStdString();

    const QString plain = inProfile(QStringLiteral("plain.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // A regular file is refused with "not a socket" and stays on disk.
    EXPECT_FALSE(platform::AutomationServer::listen(plain, &error));
    EXPECT_TRUE(error.contains("not a socket")) << error.toStdString();
    EXPECT_TRUE(QFile::exists(plain));
}

// openFromArguments succeeds when there is no --automation option; a bare flag and a path outside
// the profile both make it fail.
TEST(AutomationServer, TheOptionIsOffUnlessGiven)
{
    EXPECT_TRUE(platform::AutomationServer::openFromArguments({QStringLiteral("bemolive")}));
    EXPECT_FALSE(platform::AutomationServer::openFromArguments({QStringLiteral("bemolive"), QStringLiteral("--automation")}));
    EXPECT_FALSE(platform::AutomationServer::openFromArguments(
        {QStringLiteral("bemolive"), QStringLiteral("--automation=/tmp/not-in-profile.sock")}));
}

/*
 * Tests the process-wide UrlEntry: strings passed to openURL reach the handler only when they
 * parse as usable URLs, and a socket claimed for a profile takes one request line per connection
 * and answers "1" or "0". SetUp installs a handler that records every URL it is given and claims
 * only the host "claimed". TearDown closes the socket and clears the handler, so the shared object
 * starts bare for the next test. send() connects the way a second start would, writes its request
 * and returns the first answer line, or an empty array if the peer hangs up first.
 */
#include "platform/UrlEntry.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::UrlEntry;

namespace {

class UrlEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UrlEntry::shared().setHandler([this](const QUrl& url) {
            handled << url;
            // The handler's result becomes openURL's answer, as the claimed and other hosts below
            // show.
            return url.host() == QLatin1String("claimed");
        });
    }
    void TearDown() override
    {
        // Closing first frees the socket path before the handler goes away.
        UrlEntry::shared().close();
        UrlEntry::shared().setHandler({});
    }

    // Sends one request the way a second start does; the answer line.
    QByteArray send(const QString& socketPath, const QByteArray& request)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        socket.flush();
        // Waits up to 5 s for a whole line or for the peer to close, so a refused request still
        // returns.
        bltest::waitUntil([&] { return socket.canReadLine() || socket.state() == QLocalSocket::UnconnectedState; },
                          std::chrono::seconds(5));
        return socket.readLine();
    }

    QTemporaryDir profile;
    QList<QUrl> handled;
};

} // namespace

TEST_F(UrlEntryTest, JunkAnswersFalseWithoutReachingTheHandler)
{
    const QString huge = QStringLiteral("bemolive://x/") + QString(1024 * 1024, QLatin1Char('a'));
    // The empty string, text without a scheme, a URL without a scheme or host, and a 1 MiB URL are
    // all turned down before the handler runs.
    for (const QString& junk : {QString(), QStringLiteral("not a url"), QStringLiteral("://nohost"), huge})
        EXPECT_FALSE(UrlEntry::shared().openURL(junk)) << junk.left(40).toStdString();
    EXPECT_TRUE(handled.isEmpty());

    EXPECT_TRUE(UrlEntry::shared().openURL(QStringLiteral("bemolive://claimed/path?x=1")));
    EXPECT_FALSE(UrlEntry::shared().openURL(QStringLiteral("bemolive://other/")));
    // Both well-formed URLs reached the handler, even though only one was claimed.
    EXPECT_EQ(handled.size(), 2);
}

TEST_F(UrlEntryTest, TheFirstStartListensAndLaterStartsHandOverOneUrlEach)
{
    const QString path = UrlEntry::socketPathForProfile(profile.path());
    ASSERT_EQ(UrlEntry::shared().claim(path, QString()), UrlEntry::Claim::Primary);
    // The socket file must not be readable or writable by group or others.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    EXPECT_EQ(send(path, "bemolive://claimed/a\n"), "1\n");
    EXPECT_EQ(send(path, "bemolive://other/b\n"), "0\n");
    EXPECT_EQ(send(path, "junk junk\n"), "0\n");
    // One URL per connection, at most 64 KiB before its newline.
    EXPECT_EQ(send(path, QByteArray(UrlEntry::kMaxUrlBytes + 10, 'a')), "0\n");
    // Only the first line of a connection is taken, so handled holds a, b and c: the junk line and
    // the oversized request never reach the handler, and d is left unread.
    EXPECT_EQ(send(path, "bemolive://claimed/c\nbemolive://claimed/d\n"), "1\n");
    ASSERT_EQ(handled.size(), 3);
    EXPECT_EQ(handled.last(), QUrl(QStringLiteral("bemolive://claimed/c")));

    QSignalSpy raised(&UrlEntry::shared(), &UrlEntry::raiseRequested);
    // An empty line carries no URL; it emits raiseRequested and answers "1".
    EXPECT_EQ(send(path, "\n"), "1\n");
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(UrlEntryTest, AStaleSocketIsCleanedUpAtStart)
{
    const QString path = UrlEntry::socketPathForProfile(profile.path());
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // A leftover plain file at the socket path does not stop the claim.
    EXPECT_EQ(UrlEntry::shared().claim(path, QString()), UrlEntry::Claim::Primary);
    EXPECT_EQ(send(path, "bemolive://claimed/a\n"), "1\n");
}

TEST_F(UrlEntryTest, ALongProfilePathGetsAShortSocketPath)
{
    const QString deep = profile.path() + QLatin1Char('/') + QString(120, QLatin1Char('p'));
    const QString path = UrlEntry::socketPathForProfile(deep);
    // A deep profile path still gives a socket path short enough for a Unix socket address. The
    // path is the same each time for the same profile and differs for a different one.
    EXPECT_LE(QFile::encodeName(path).size(), 100);
    EXPECT_EQ(path, UrlEntry::socketPathForProfile(deep));
    EXPECT_NE(path, UrlEntry::socketPathForProfile(deep + QLatin1Char('2')));
}

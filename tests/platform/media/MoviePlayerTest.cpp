// The movie player over Qt Multimedia, playing a real AAC recording served
// on loopback into a PulseAudio null sink of the test's own, and failing
// cleanly on addresses it cannot play.
#include "platform/NotificationCenter.h"
#include "platform/media/FakeMoviePlayer.h"
#include "platform/media/QtMoviePlayer.h"

#include "support/LoopbackHttpServer.h"
#include "support/PulseServer.h"
#include "support/RangeReply.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::MoviePlayer;

namespace {

// gtest takes ownership of the environment and sets up the PulseAudio server before any test; the
// variable exists only so that registration runs during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new bltest::PulseServer);

// The tone's length in seconds; the played duration must be within 0.2s of it.
constexpr int kRecordingSeconds = 3;

// A few seconds of a tone as AAC in .m4a, made once per binary; empty
// without ffmpeg.
const QByteArray& recording()
{
    // Built once on the first call, as a function-local static; it is empty after any failure (no
    // ffmpeg, no temporary folder, a run over 30s or a nonzero exit, an unreadable file), and
    // SetUp turns that into a skip. The folder is removed when the lambda returns, after the file
    // has been read.
    static const QByteArray bytes = [] {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QTemporaryDir folder;
        if (ffmpeg.isEmpty() || !folder.isValid())
            return QByteArray();
        const QString output = folder.filePath(QStringLiteral("tone.m4a"));
        QProcess process;
        process.start(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=1000:duration=%1:sample_rate=48000").arg(kRecordingSeconds),
                               "-ac", "2", "-c:a", "aac", "-movflags", "+faststart", "-y", output});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QByteArray();
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// The good recording and the noise are served alike as audio/mp4, so the undecodable case differs
// only in its bytes.
bltest::CannedReply serveFile(const QByteArray& bytes, const bltest::RecordedRequest& request)
{
    return bltest::rangeReply(bytes, "audio/mp4", request);
}

// Every notification of one player, in order: "load 3", "state 1", "finish 0".
class Reports {
public:
    // Each observer is registered with the player as sender, so only that player's notifications
    // are recorded. The lambdas capture this, so a Reports object must not move while its tokens
    // are held.
    explicit Reports(MoviePlayer* player) : m_player(player)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        m_tokens.emplace_back(center.addObserver(
            QString::fromLatin1(MoviePlayer::kLoadStateDidChangeNotification),
            [this](const auto&) { m_lines.append(QStringLiteral("load %1").arg(m_player->loadState())); }, player));
        m_tokens.emplace_back(center.addObserver(
            QString::fromLatin1(MoviePlayer::kPlaybackStateDidChangeNotification),
            [this](const auto&) { m_lines.append(QStringLiteral("state %1").arg(m_player->playbackState())); }, player));
        m_tokens.emplace_back(center.addObserver(
            QString::fromLatin1(MoviePlayer::kPlaybackDidFinishNotification),
            [this](const platform::Notification& note) {
                // A missing reason reads as 0, as an invalid QVariant converts to zero, the same
                // as a normal end.
                const int reason = note.userInfo.value(QString::fromLatin1(MoviePlayer::kFinishReasonUserInfoKey)).toInt();
                m_lines.append(QStringLiteral("finish %1").arg(reason));
            },
            player));
    }

    const QStringList& lines() const { return m_lines; }
    int indexOf(const QString& line, int from = 0) const { return int(m_lines.indexOf(line, from)); }
    bool has(const QString& line) const { return m_lines.contains(line); }
    // Finds the first load line with bit 2 set: "load 3" matches since 3 & 2 is 2, "load 1" does
    // not; mid(5) skips "load ".
    int firstPlaythrough() const
    {
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].startsWith(QLatin1String("load ")) && (m_lines[i].mid(5).toInt() & 2))
                return i;
        return -1;
    }

private:
    MoviePlayer* m_player;
    QStringList m_lines;
    std::vector<platform::ObserverToken> m_tokens;
};

class MoviePlayerOnNullSink : public ::testing::Test {
protected:
    // Skips rather than fails when pulseaudio or ffmpeg is missing; the handler serves the cached
    // recording to every request.
    void SetUp() override
    {
        if (!bltest::PulseServer::available())
            GTEST_SKIP() << "pulseaudio is not installed";
        if (recording().isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        server.setHandler([](const bltest::RecordedRequest& request) { return serveFile(recording(), request); });
    }

    QUrl address() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/tone.m4a").arg(server.port())); }

    bltest::LoopbackHttpServer server;
};

TEST_F(MoviePlayerOnNullSink, PlaysByItselfThroughToTheEndInTheOrderOfItsCodes)
{
    platform::QtMoviePlayer player(address());
    Reports reports(&player);
    player.setShouldAutoplay(true);
    player.prepareToPlay();
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.has(QStringLiteral("finish 0")); }, std::chrono::seconds(20)))
        << reports.lines().join(QLatin1Char(',')).toStdString();

    const int playthrough = reports.firstPlaythrough();
    const int playing = reports.indexOf(QStringLiteral("state 1"));
    const int ended = reports.indexOf(QStringLiteral("finish 0"));
    ASSERT_GE(playthrough, 0);
    // Expected order: the load state that can play through, then playing (1), then the normal
    // finish (0); an error finish (1) must never come.
    EXPECT_LT(playthrough, playing) << "it can play through before it plays";
    EXPECT_LT(playing, ended);
    EXPECT_FALSE(reports.has(QStringLiteral("finish 1")));
    EXPECT_NEAR(player.duration(), kRecordingSeconds, 0.2);
}

TEST_F(MoviePlayerOnNullSink, ASeekIsReportedAsSeekingForwardOrBackwardThenPlayingAgain)
{
    platform::QtMoviePlayer player(address());
    Reports reports(&player);
    player.setShouldAutoplay(true);
    player.prepareToPlay();
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.has(QStringLiteral("state 1")); }, std::chrono::seconds(20)));

    // Seeking from the start to 2.0 is reported as seeking forward (4) at once; forward marks the
    // log length before waiting, so the first line after it must be "state 4".
    player.setCurrentPlaybackTime(2.0);
    EXPECT_EQ(player.playbackState(), MoviePlayer::PlaybackStateSeekingForward);
    const int forward = int(reports.lines().size());
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.indexOf(QStringLiteral("state 1"), forward) >= 0; }));
    EXPECT_EQ(reports.indexOf(QStringLiteral("state 4"), forward), forward);
    EXPECT_GE(player.currentPlaybackTime(), 1.9);

    // Seeking back to 0.5 must be reported first as seeking backward (5), then as playing again.
    player.setCurrentPlaybackTime(0.5);
    const int backward = int(reports.lines().size());
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.indexOf(QStringLiteral("state 1"), backward) >= 0; }));
    EXPECT_EQ(reports.indexOf(QStringLiteral("state 5"), backward), backward);
    EXPECT_LT(player.currentPlaybackTime(), 1.5);

    player.pause();
    ASSERT_TRUE(bltest::waitUntil([&] { return player.playbackState() == MoviePlayer::PlaybackStatePaused; }));
    EXPECT_FALSE(reports.has(QStringLiteral("finish 1")));
}

TEST_F(MoviePlayerOnNullSink, ASeekBackNearTheEndPlaysOnToTheEnd)
{
    platform::QtMoviePlayer player(address());
    Reports reports(&player);
    player.setShouldAutoplay(true);
    player.prepareToPlay();
    // Waits until play is within 0.6s of the end, past 2.4s, before seeking back to 1.0.
    ASSERT_TRUE(bltest::waitUntil([&] { return player.currentPlaybackTime() > kRecordingSeconds - 0.6; },
                                  std::chrono::seconds(20)))
        << reports.lines().join(QLatin1Char(',')).toStdString();
    // Under load the backend's audio sink can stop taking samples after
    // such a seek while the player still says it plays; the player must
    // notice and go on by itself.
    player.setCurrentPlaybackTime(1.0);
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.has(QStringLiteral("finish 0")); }, std::chrono::seconds(15)))
        << "stuck at " << player.currentPlaybackTime() << ": " << reports.lines().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(reports.has(QStringLiteral("finish 1")));
}

struct FailureCase {
    const char* name;
    // Sets the server up; the address to play.
    std::function<QUrl(bltest::LoopbackHttpServer&)> address;
};

// Takes the null-sink fixture, so its skips apply to these cases too.
class MoviePlayerFailure : public MoviePlayerOnNullSink, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MoviePlayerFailure, EndsWithTheErrorReasonOnceAndNeverPlays)
{
    // The case's function may change the fixture's server handler before it gives the address.
    platform::QtMoviePlayer player(GetParam().address(server));
    Reports reports(&player);
    player.setShouldAutoplay(true);
    player.prepareToPlay();
    ASSERT_TRUE(bltest::waitUntil([&] { return reports.has(QStringLiteral("finish 1")); }, std::chrono::seconds(20)))
        << reports.lines().join(QLatin1Char(',')).toStdString();
    bltest::processEvents();
    // After the events have been turned there is still exactly one error finish, and no playing
    // state was ever reported.
    EXPECT_EQ(reports.lines().count(QStringLiteral("finish 1")), 1);
    EXPECT_FALSE(reports.has(QStringLiteral("state 1")));
    player.play(); // a failed player stays failed and quiet
    bltest::processEvents();
    EXPECT_EQ(reports.lines().count(QStringLiteral("finish 1")), 1);
}

// Binds port 0 to take a free port; the probe is destroyed on return, which closes it, so nothing
// listens there for the player.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again once the probe goes
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, MoviePlayerFailure,
    ::testing::Values(
        FailureCase{"Unreachable",
                    [](bltest::LoopbackHttpServer&) {
                        return QUrl(QStringLiteral("http://127.0.0.1:%1/tone.m4a").arg(closedPort()));
                    }},
        FailureCase{"NotFound",
                    [](bltest::LoopbackHttpServer& s) {
                        s.setHandler([](const bltest::RecordedRequest&) {
                            bltest::CannedReply reply;
                            reply.status = 404;
                            reply.reason = "Not Found";
                            return reply;
                        });
                        return QUrl(QStringLiteral("http://127.0.0.1:%1/none.m4a").arg(s.port()));
                    }},
        FailureCase{"Undecodable",
                    [](bltest::LoopbackHttpServer& s) {
                        s.setHandler([](const bltest::RecordedRequest& request) {
                            // 64 KiB of one repeated byte served as audio/mp4.
                            return serveFile(QByteArray(64 * 1024, 'x'), request);
                        });
                        return QUrl(QStringLiteral("http://127.0.0.1:%1/noise.m4a").arg(s.port()));
                    }},
        FailureCase{"NotHttp", [](bltest::LoopbackHttpServer&) { return QUrl(QStringLiteral("file:///etc/passwd")); }},
        FailureCase{"Rtmp",
                    [](bltest::LoopbackHttpServer&) { return QUrl(QStringLiteral("rtmp://127.0.0.1:1935/live/1")); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(FakeMoviePlayer, TheOwnersCallsAreCountedAndReportedAtTheNextTurn)
{
    platform::FakeMoviePlayer::Recorder made;
    // From here MoviePlayer::make builds fakes through the recorder, and made.last() is the one
    // just made.
    MoviePlayer::setMaker(made.maker());
    std::unique_ptr<MoviePlayer> player = MoviePlayer::make(QUrl(QStringLiteral("http://127.0.0.1/a.m4a")));
    ASSERT_EQ(made.last(), player.get());
    Reports reports(player.get());
    player->play();
    // play is reported only at the next turn of the loop, not inside the call.
    EXPECT_TRUE(reports.lines().isEmpty());
    bltest::processEvents();
    EXPECT_EQ(reports.lines(), QStringList{QStringLiteral("state 1")});
    // A finish reported on the fake reaches the observers at once, with UserExited read back as
    // reason 2.
    made.last()->reportFinish(MoviePlayer::FinishReasonUserExited);
    EXPECT_EQ(reports.lines().last(), QStringLiteral("finish 2"));
    player.reset();
    // Destroying the player clears the recorder's last pointer.
    EXPECT_EQ(made.last(), nullptr);
}

} // namespace

// The stand-in service with --record-dir: nginx's record-done notices become
// the ended lives' recordings, joined in the order they came; every notice
// that names something else is refused and changes nothing.
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include "support/AudioProbe.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

constexpr const char* kHostMobile = "13800000001";
// The demo data's running live of that host.
constexpr qint64 kLiveRoom = 1;

bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

// An AAC tone in FLV, as nginx records a relay.
bool writeFlv(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                  QStringLiteral("sine=frequency=1000:duration=%1:sample_rate=48000").arg(seconds), "-ac", "2", "-c:a",
                  "aac", "-f", "flv", "-y", path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

class RecordingNotices : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s = new Shared;
        QDir().mkpath(s->records.filePath(QStringLiteral("rec")));
        s->recordDir = QDir(s->records.filePath(QStringLiteral("rec"))).canonicalPath();
        QStringList arguments = DevServerProcess::defaultArguments();
        arguments << QStringLiteral("--record-dir") << s->recordDir;
        s->started = s->server.start(arguments);
        if (s->started) {
            s->api = std::make_unique<ApiClient>(s->server.baseUrl());
            const Answer login = s->api->login(QString::fromLatin1(kHostMobile), DevServerProcess::kSmsCode);
            s->host = login.header("x-auth-token");
            s->hostUid = login.object().value("id").toInteger();
        }
    }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s->started) << s->server.standardError().toStdString(); }

    static Answer notice(const QString& path, const QString& name)
    {
        return s->api->post(QStringLiteral("/rtmp/record_done"),
                            {{"call", "record_done"}, {"app", "live"}, {"name", name}, {"path", path}});
    }
    static QString videoUrl(qint64 roomId)
    {
        return s->api->get("/room/queryById", {{"roomId", QString::number(roomId)}}, s->host)
            .object()
            .value("videoUrl")
            .toString();
    }
    // A new live of the host, on air.
    static qint64 newLive()
    {
        const Answer created = s->api->post("/room/create",
                                            {{"uid", QString::number(s->hostUid)}, {"title", "回放测试"},
                                             {"introduce", "简介"}, {"price", "0"}, {"liveStartTime", "-1"}},
                                            s->host);
        const qint64 roomId = created.object().value("roomId").toInteger();
        s->api->post("/room/start", {{"roomId", QString::number(roomId)}}, s->host);
        return roomId;
    }
    static void end(qint64 roomId) { s->api->post("/room/end", {{"roomId", QString::number(roomId)}}, s->host); }

    struct Shared {
        QTemporaryDir records;
        QTemporaryDir outside;
        QString recordDir;
        DevServerProcess server;
        std::unique_ptr<ApiClient> api;
        QByteArray host;
        qint64 hostUid = 0;
        bool started = false;
    };
    static inline Shared* s = nullptr;
};

TEST_F(RecordingNotices, AnEndedLiveGetsItsRecordingsJoinedInNoticeOrderAsAac)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const qint64 roomId = newLive();
    const QString first = s->recordDir + QStringLiteral("/%1-1.flv").arg(roomId);
    const QString second = s->recordDir + QStringLiteral("/%1-2.flv").arg(roomId);
    ASSERT_TRUE(writeFlv(first, 2));
    ASSERT_TRUE(writeFlv(second, 3));
    end(roomId);
    EXPECT_EQ(videoUrl(roomId), QString()) << "no recording before a notice";

    EXPECT_EQ(notice(first, QString::number(roomId)).http, 200);
    EXPECT_EQ(notice(second, QString::number(roomId)).http, 200);
    // The first remux may land before the second notice's: wait for both.
    bltest::AudioProbe seen;
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            const QString url = videoUrl(roomId);
            if (url.isEmpty())
                return false;
            seen = bltest::probeAudio(s->api->get(QUrl(url).path()).raw);
            return seen.duration > 4;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(seen.codec, "aac");
    EXPECT_EQ(seen.sampleRate, 48000);
    EXPECT_EQ(seen.channels, 2);
    EXPECT_NEAR(seen.duration, 5.0, 0.3);
}

TEST_F(RecordingNotices, NoticesThatNameAnythingElseAreRefusedAndChangeNothing)
{
    const QString outsideFlv = s->outside.filePath(QStringLiteral("other.flv"));
    QFile(outsideFlv).open(QIODevice::WriteOnly);
    const QString inside = s->recordDir + QStringLiteral("/inside.flv");
    QFile(inside).open(QIODevice::WriteOnly);
    QFile(s->recordDir + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    QDir(s->recordDir).mkpath(QStringLiteral("folder.flv"));
    QFile::link(outsideFlv, s->recordDir + QStringLiteral("/link.flv"));
    const QString room = QString::number(kLiveRoom);

    struct Case {
        const char* what;
        QString path;
        QString name;
    };
    const Case cases[] = {
        {"a file outside the folder", outsideFlv, room},
        {"a way out through ..", s->recordDir + QStringLiteral("/../other.flv"), room},
        {"a link inside that leads outside", s->recordDir + QStringLiteral("/link.flv"), room},
        {"a folder", s->recordDir + QStringLiteral("/folder.flv"), room},
        {"not an .flv file", s->recordDir + QStringLiteral("/notes.txt"), room},
        {"a missing file", s->recordDir + QStringLiteral("/missing.flv"), room},
        {"a relative path", QStringLiteral("inside.flv"), room},
        {"no path", QString(), room},
        {"a name that is no number", inside, QStringLiteral("live1")},
        {"a name with more after the number", inside, QStringLiteral("1;2")},
        {"a negative name", inside, QStringLiteral("-1")},
        {"a room that does not exist", inside, QStringLiteral("999999")},
        {"no name", inside, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(notice(c.path, c.name).http, 400);
    }
    EXPECT_EQ(s->api->get("/rtmp/record_done").http, 400) << "only a POST is a notice";
    EXPECT_TRUE(s->server.standardError().contains("record-done notice refused"));
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(videoUrl(kLiveRoom), QString()) << "a live room shows no recording";
}

TEST(RecordingNoticesOff, WithoutARecordFolderThereIsNoNoticePath)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start());
    ApiClient api(server.baseUrl());
    const Answer answer = api.post(QStringLiteral("/rtmp/record_done"), {{"name", "1"}, {"path", "/tmp/x.flv"}});
    EXPECT_EQ(answer.http, 404);
}

} // namespace

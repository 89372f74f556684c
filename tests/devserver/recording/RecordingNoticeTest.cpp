// The stand-in service with --record-dir: nginx's record-done notices become
// the ended lives' recordings, joined in the order they came, a few remuxes
// at a time; every notice that names something else, or comes without the
// RTMP key, is refused and changes nothing, and no body ends the service. A
// publish needs the room's stream key, which the host's push address carries.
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
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

using namespace devservertest;

namespace {

// The demo data's host, signed in with the dev server's fixed SMS code.
constexpr const char* kHostMobile = "13800000001";
// The demo data's running live of that host.
constexpr qint64 kLiveRoom = 1;

// Only the tests that remux real audio need both tools; the others run without them.
bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

// An AAC tone in FLV, as nginx records a relay.
bool writeFlv(const QString& path, int seconds)
{
    // A 1000 Hz tone at 48 kHz, stereo, AAC in FLV, overwriting path (-y); -nostdin keeps ffmpeg
    // from reading the test's standard input.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                  QStringLiteral("sine=frequency=1000:duration=%1:sample_rate=48000").arg(seconds), "-ac", "2", "-c:a",
                  "aac", "-f", "flv", "-y", path});
    // False when ffmpeg runs over 30 s or exits non-zero.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

// The environment of a server whose ffmpeg is a shell script of our own,
// written to tools/ffmpeg.
QProcessEnvironment withFakeFfmpeg(const QTemporaryDir& tools, const QString& script)
{
    // If the file cannot be opened no script is written, yet the environment is still returned
    // with tools first on PATH.
    QFile fake(tools.filePath(QStringLiteral("ffmpeg")));
    if (fake.open(QIODevice::WriteOnly)) {
        fake.write(script.toUtf8());
        fake.close();
        // Owner-only read, write and execute, enough for the server to run it as ffmpeg.
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // tools goes first on PATH, so a lookup of ffmpeg finds the script before any installed one.
    environment.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}

class RecordingNotices : public ::testing::Test {
protected:
    // One server for the whole suite, started once with --record-dir; the tests share it, so rooms
    // one test creates stay for the others.
    static void SetUpTestSuite()
    {
        s = new Shared;
        QDir().mkpath(s->records.filePath(QStringLiteral("rec")));
        // rec must exist before canonicalPath, which is empty for a missing path; the resolved
        // path, free of symbolic links, is both what the server gets and what every test builds
        // its file paths from.
        s->recordDir = QDir(s->records.filePath(QStringLiteral("rec"))).canonicalPath();
        QStringList arguments = DevServerProcess::defaultArguments();
        arguments << QStringLiteral("--record-dir") << s->recordDir;
        s->started = s->server.start(arguments);
        if (s->started) {
            s->api = std::make_unique<ApiClient>(s->server.baseUrl());
            // The host's token comes from the x-auth-token header and its uid from the body;
            // newLive and the room queries use both.
            const Answer login = s->api->login(QString::fromLatin1(kHostMobile), DevServerProcess::kSmsCode);
            s->host = login.header("x-auth-token");
            s->hostUid = login.object().value("id").toInteger();
        }
    }
    static void TearDownTestSuite()
    {
        // Destroying Shared takes the server, the client and both temporary folders with it.
        delete s;
        s = nullptr;
    }
    // A failed start fails each test with the server's standard error, before any use of the null
    // api.
    void SetUp() override { ASSERT_TRUE(s->started) << s->server.standardError().toStdString(); }

    // The RTMP endpoints take the shared secret as the key query item; by default it is the right
    // one.
    static QString withKey(const char* path, const QString& key = QString::fromLatin1(DevServerProcess::kRtmpSecret))
    {
        return QString::fromLatin1(path) + QStringLiteral("?key=") + key;
    }
    // A record_done notice as nginx posts it, always with the right RTMP key: path is the recorded
    // file, name the stream.
    static Answer notice(const QString& path, const QString& name)
    {
        return s->api->post(withKey("/rtmp/record_done"),
                            {{"call", "record_done"}, {"app", "live"}, {"name", name}, {"path", path}});
    }
    // As nginx asks: its own fields, then the publish's arguments.
    static Answer publish(const QString& name, const QByteArray& arguments, const QString& key = QString::fromLatin1(DevServerProcess::kRtmpSecret))
    {
        // nginx's own fields first, the name percent-encoded, and the publish's arguments after
        // type, so a name or key in the arguments becomes a second field of that name (the 400
        // cases below).
        const QByteArray body = "app=live&flashver=FMLE%2F3.0&swfurl=&tcurl=rtmp%3A%2F%2F127.0.0.1%2Flive&pageurl=&addr=127.0.0.1"
                                "&clientid=7&call=publish&name="
            + QUrl::toPercentEncoding(name) + "&type=live" + (arguments.isEmpty() ? QByteArray() : "&" + arguments);
        return s->api->send("POST", withKey("/rtmp/publish", key), body, "application/x-www-form-urlencoded");
    }
    // The stream key in the room's push address, as its host sees it.
    static QByteArray streamKey(qint64 roomId)
    {
        const QString pushFlow = s->api->get("/room/queryById", {{"roomId", QString::number(roomId)}}, s->host)
                                     .object()
                                     .value("pushFlow")
                                     .toString();
        // The key query item of pushFlow, empty when the address has none.
        return QUrlQuery(QUrl(pushFlow)).queryItemValue(QStringLiteral("key")).toLatin1();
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
        // A free live, price 0, with liveStartTime -1; started right after, so it is on air when
        // returned.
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
    // One pointer for the suite, set in SetUpTestSuite and cleared in TearDownTestSuite.
    static inline Shared* s = nullptr;
};

TEST_F(RecordingNotices, AnEndedLiveGetsItsRecordingsJoinedInNoticeOrderAsAac)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const qint64 roomId = newLive();
    // Recordings are named roomId-suffix.flv directly in the record folder, the pattern the
    // refused notices below break.
    const QString first = s->recordDir + QStringLiteral("/%1-1.flv").arg(roomId);
    const QString second = s->recordDir + QStringLiteral("/%1-2.flv").arg(roomId);
    ASSERT_TRUE(writeFlv(first, 2));
    ASSERT_TRUE(writeFlv(second, 3));
    // The live ends before any notice, so the remuxes have an ended live to attach to.
    end(roomId);
    EXPECT_EQ(videoUrl(roomId), QString()) << "no recording before a notice";

    // Both answered 200 before a remux finishes; their order fixes the order of the join.
    EXPECT_EQ(notice(first, QString::number(roomId)).http, 200);
    EXPECT_EQ(notice(second, QString::number(roomId)).http, 200);
    // The first remux may land before the second notice's: wait for both.
    bltest::AudioProbe seen;
    ASSERT_TRUE(bltest::waitUntil(
        [&] {
            const QString url = videoUrl(roomId);
            if (url.isEmpty())
                return false;
            // Only the path is taken, fetched through the API client's own base URL.
            seen = bltest::probeAudio(s->api->get(QUrl(url).path()).raw);
            // A single file gives at most 3 s, so over 4 s means both are in the join.
            return seen.duration > 4;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(seen.codec, "aac");
    EXPECT_EQ(seen.sampleRate, 48000);
    EXPECT_EQ(seen.channels, 2);
    // 2 s plus 3 s, in notice order.
    EXPECT_NEAR(seen.duration, 5.0, 0.3);
}

TEST_F(RecordingNotices, NoticesThatNameAnythingElseAreRefusedAndChangeNothing)
{
    // A file outside the record folder, named as a recording of room 1 would be.
    const QString outsideFlv = s->outside.filePath(QStringLiteral("1-1.flv"));
    QFile(outsideFlv).open(QIODevice::WriteOnly);
    // Files of the live room's own stream, and of another room's.
    const QString inside = s->recordDir + QStringLiteral("/1-5.flv");
    QFile(inside).open(QIODevice::WriteOnly);
    const QString otherRooms = s->recordDir + QStringLiteral("/3-5.flv");
    QFile(otherRooms).open(QIODevice::WriteOnly);
    // Each name breaks the roomId-number.flv pattern in another way: no number, no dash part, a
    // non-numeric part, a different room 11, a leading zero.
    for (const char* name : {"notes.txt", "1.flv", "1-x.flv", "11-5.flv", "01-5.flv"})
        QFile(s->recordDir + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    QDir(s->recordDir).mkpath(QStringLiteral("folder-1.flv"));
    QDir(s->recordDir).mkpath(QStringLiteral("sub"));
    QFile(s->recordDir + QStringLiteral("/sub/1-6.flv")).open(QIODevice::WriteOnly);
    // Links inside the folder, one pointing outside and one to another room's file, each named as
    // room 1's recording.
    QFile::link(outsideFlv, s->recordDir + QStringLiteral("/1-7.flv"));
    QFile::link(otherRooms, s->recordDir + QStringLiteral("/1-8.flv"));
    const QString room = QString::number(kLiveRoom);

    struct Case {
        const char* what;
        QString path;
        QString name;
    };
    const Case cases[] = {
        {"a file outside the folder", outsideFlv, room},
        {"a way out through ..", s->recordDir + QStringLiteral("/../1-1.flv"), room},
        {"a link inside that leads outside", s->recordDir + QStringLiteral("/1-7.flv"), room},
        {"a folder", s->recordDir + QStringLiteral("/folder-1.flv"), room},
        {"not an .flv file", s->recordDir + QStringLiteral("/notes.txt"), room},
        {"a missing file", s->recordDir + QStringLiteral("/1-9.flv"), room},
        {"a relative path", QStringLiteral("1-5.flv"), room},
        {"no path", QString(), room},
        {"another room's recording", otherRooms, room},
        {"a link to another room's recording", s->recordDir + QStringLiteral("/1-8.flv"), room},
        {"a file without the time", s->recordDir + QStringLiteral("/1.flv"), room},
        {"a file with another time", s->recordDir + QStringLiteral("/1-x.flv"), room},
        {"a room whose id starts alike", s->recordDir + QStringLiteral("/11-5.flv"), room},
        {"a room id with a leading zero", s->recordDir + QStringLiteral("/01-5.flv"), room},
        {"a file in a sub-folder", s->recordDir + QStringLiteral("/sub/1-6.flv"), room},
        {"a name that is no number", inside, QStringLiteral("live1")},
        {"a name with more after the number", inside, QStringLiteral("1;2")},
        {"a negative name", inside, QStringLiteral("-1")},
        {"a room that does not exist", inside, QStringLiteral("999999")},
        {"no name", inside, QString()},
    };
    // Every case must be refused with 400; SCOPED_TRACE names the failing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(notice(c.path, c.name).http, 400);
    }
    EXPECT_EQ(s->api->get(withKey("/rtmp/record_done")).http, 400) << "only a POST is a notice";
    // A refusal is logged on the server's standard error.
    EXPECT_TRUE(s->server.standardError().contains("record-done notice refused"));
    // A 300 ms pause, since the condition never holds, giving any remux a notice started time to
    // set a videoUrl.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // kLiveRoom is still on air, so nothing may set its recording.
    EXPECT_EQ(videoUrl(kLiveRoom), QString()) << "a live room shows no recording";
}

TEST_F(RecordingNotices, RequestsWithoutTheRtmpKeyAreRefused)
{
    const QString inside = s->recordDir + QStringLiteral("/1-10.flv");
    QFile(inside).open(QIODevice::WriteOnly);
    const Fields fields{{"call", "record_done"}, {"name", QString::number(kLiveRoom)}, {"path", inside}};
    const QString right = QString::fromLatin1(DevServerProcess::kRtmpSecret);
    // Five ways the key is wrong: absent, empty, its last character changed, one character added,
    // and given twice.
    for (const QString& path : {QStringLiteral("/rtmp/record_done"), withKey("/rtmp/record_done", QString()),
                                withKey("/rtmp/record_done", right.left(right.size() - 1) + QLatin1Char('x')),
                                withKey("/rtmp/record_done", right + QLatin1Char('x')),
                                withKey("/rtmp/record_done", right) + QStringLiteral("&key=") + right}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(s->api->post(path, fields).http, 403);
    }
    // The right stream key does not help a publish without the RTMP key.
    EXPECT_EQ(publish(QString::number(kLiveRoom), "key=" + streamKey(kLiveRoom), QString()).http, 403);
    // A body lacking name and path still gets 403 when the key is missing.
    EXPECT_EQ(s->api->post("/rtmp/record_done", {{"call", "record_done"}}).http, 403);
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(videoUrl(kLiveRoom), QString());
}

TEST_F(RecordingNotices, APublishNeedsItsRoomsStreamKey)
{
    const QByteArray key = streamKey(kLiveRoom);
    // 32 bytes, and different for each room.
    ASSERT_EQ(key.size(), 32) << "the host's push address carries the room's stream key";
    const QByteArray otherKey = streamKey(newLive());
    ASSERT_EQ(otherKey.size(), 32);
    ASSERT_NE(key, otherKey);

    const QString room = QString::number(kLiveRoom);
    // The room's own key: the publish is allowed.
    EXPECT_EQ(publish(room, "key=" + key).http, 200);
    struct Case {
        const char* what;
        QString name;
        QByteArray arguments;
        int status;
    };
    // Wrong keys and names are refused with 403; a second name or key among the arguments makes
    // the form itself invalid, 400.
    const Case refused[] = {
        {"no key", room, {}, 403},
        {"an empty key", room, "key=", 403},
        {"another room's key", room, "key=" + otherKey, 403},
        {"the key cut short", room, "key=" + key.left(31), 403},
        {"a room that does not exist", QStringLiteral("999999"), "key=" + key, 403},
        {"a name that is no room id", QStringLiteral("live"), "key=" + key, 403},
        {"a second name among the arguments", QStringLiteral("2"), "key=" + key + "&name=1", 400},
        {"a second key among the arguments", room, "key=" + otherKey + "&key=" + key, 400},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(publish(c.name, c.arguments).http, c.status);
    }
}

TEST_F(RecordingNotices, BodiesThatAreNoFormAreRefusedAndTheServiceLivesOn)
{
    // As nginx escapes a stream name with the byte 0xFF, and worse.
    QByteArray tooManyFields = "name=1";
    for (int i = 0; i < 64; ++i)
        tooManyFields += "&f" + QByteArray::number(i) + "=x";
    // Invalid escapes (%2, %, %zz), bytes that are not UTF-8 (%FF, a lone %C3), an empty field
    // name, too many fields and a repeated name, each refused with 400 on both paths.
    const QByteArray bodies[] = {
        "call=record_done&name=%FF&path=%2Ftmp%2Fx.flv",
        "name=1&path=%2",
        "name=1&path=%",
        "name=%zz&path=x",
        "name=%C3&path=x",
        "=1&path=x",
        tooManyFields,
        "name=1&name=2&path=x",
    };
    for (const char* path : {"/rtmp/record_done", "/rtmp/publish"}) {
        for (const QByteArray& body : bodies) {
            SCOPED_TRACE(std::string(path) + " " + body.left(40).toStdString());
            EXPECT_EQ(s->api->send("POST", withKey(path), body, "application/x-www-form-urlencoded").http, 400);
        }
    }
    // After all these bodies the service still answers a normal query.
    EXPECT_EQ(s->api->get("/room/queryById", {{"roomId", "1"}}, s->host).code, 200) << "the service still answers";
}

TEST(RecordingRemuxes, RunAFewAtATimeWhateverTheNotices)
{
    // An ffmpeg of our own that notes how many remuxes run beside it.
    QTemporaryDir tools;
    const QString counts = tools.filePath(QStringLiteral("counts"));
    // Calls without "concat" in their arguments fail at once. A concat call makes its own
    // run.<pid> folder, appends how many run folders exist (itself included) to counts, sleeps 0.3
    // s, removes its folder and fails, so each line of counts is how many remuxes ran together.
    const QProcessEnvironment environment = withFakeFfmpeg(tools, QStringLiteral("#!/bin/sh\n"
                                                                                 "case \"$*\" in *concat*) ;; *) exit 1 ;; esac\n"
                                                                                 "mkdir \"%1/run.$$\"\n"
                                                                                 "ls -d \"%1\"/run.* | wc -l >>\"%1/counts\"\n"
                                                                                 "sleep 0.3\n"
                                                                                 "rmdir \"%1/run.$$\"\n"
                                                                                 "exit 1\n")
                                                                      .arg(tools.path()));

    QTemporaryDir records;
    DevServerProcess server;
    server.setEnvironment(environment);
    ASSERT_TRUE(server.start(DevServerProcess::defaultArguments() << QStringLiteral("--record-dir") << records.path()));
    ApiClient api(server.baseUrl());
    // Every room of the demo data, twice.
    constexpr int kRooms = 10;
    for (int round = 0; round < 2; ++round) {
        for (int room = 1; room <= kRooms; ++room) {
            // 10 rooms in 2 rounds, 20 notices, each naming an empty file.
            const QString path = records.filePath(QStringLiteral("%1-%2.flv").arg(room).arg(round));
            QFile(path).open(QIODevice::WriteOnly);
            // No "call" field: name, path and the key suffice for a 200.
            const Answer answer = api.post(QStringLiteral("/rtmp/record_done?key=") + DevServerProcess::kRtmpSecret,
                                           {{"name", QString::number(room)}, {"path", path}});
            ASSERT_EQ(answer.http, 200) << room;
        }
    }
    const auto runs = [&] {
        QFile file(counts);
        // Each run writes one line ending in a newline, so split gives one empty tail element,
        // hence the -1.
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n').size() - 1 : 0;
    };
    // Each room at least once; a notice that came while its room's remux ran
    // runs it once more.
    ASSERT_TRUE(bltest::waitUntil([&] { return runs() >= kRooms; }, std::chrono::seconds(60)));
    // 800 ms for runs still under way to write their counts.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(800));
    QFile file(counts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int most = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            most = std::max(most, line.trimmed().toInt());
    }
    // most is the largest count any run saw beside it.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2) << "at most two ffmpeg at once";
}

namespace {

// Whether a process runs (a zombie does not).
bool isRunning(qint64 pid)
{
    // /proc files tell no size: read them as a stream.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A missing /proc entry, for a process that is gone and reaped, reads as not running.
    if (!std::getline(stat, line))
        return false;
    // The name in parentheses may hold spaces or ')', so the state is found after the last ')': in
    // "1234 (sh) S ..." it is 'S', two characters on.
    const std::size_t afterName = line.rfind(')');
    return afterName != std::string::npos && afterName + 2 < line.size() && line[afterName + 2] != 'Z';
}

} // namespace

// Notices are answered before their remux: a service stopped during one,
// cleanly or killed, leaves no ffmpeg behind and remuxes those rooms again
// at its next start on the same data folder, so every live keeps its
// replay.
TEST(RecordingRemuxes, AStopDuringARemuxIsResumedAtTheNextStartAndLeavesNoChild)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString realFfmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    enum class Stop { Clean, Killed };
    // The whole scenario once per way of stopping, each with its own tools, records and server.
    for (const Stop stop : {Stop::Clean, Stop::Killed}) {
        SCOPED_TRACE(stop == Stop::Clean ? "SIGTERM" : "SIGKILL");
        // An ffmpeg that notes its pid and, while the file "hold" is
        // there, stays in its remux as a long one would.
        QTemporaryDir tools;
        const QString hold = tools.filePath(QStringLiteral("hold"));
        QDir().mkpath(tools.filePath(QStringLiteral("pids")));
        // Calls without "concat" run the real ffmpeg. A concat call leaves a file named by its pid
        // in pids and, while hold exists, becomes sleep 60; exec keeps that pid, so the file names
        // the process to check.
        const QProcessEnvironment environment =
            withFakeFfmpeg(tools, QStringLiteral("#!/bin/sh\n"
                                                 "case \"$*\" in *concat*) ;; *) exec '%1' \"$@\" ;; esac\n"
                                                 ": >\"%2/pids/$$\"\n"
                                                 "[ -e \"%2/hold\" ] && exec sleep 60\n"
                                                 "exec '%1' \"$@\"\n")
                                      .arg(realFfmpeg, tools.path()));
        // hold exists before the server starts, so every concat remux stalls.
        QFile(hold).open(QIODevice::WriteOnly);
        const auto remuxers = [&] {
            QList<qint64> pids;
            for (const QString& name : QDir(tools.filePath(QStringLiteral("pids"))).entryList(QDir::Files))
                pids.append(name.toLongLong());
            return pids;
        };

        QTemporaryDir records;
        DevServerProcess server;
        server.setEnvironment(environment);
        ASSERT_TRUE(server.start(DevServerProcess::defaultArguments() << QStringLiteral("--record-dir")
                                                                      << records.path()));
        ApiClient api(server.baseUrl());
        const Answer login = api.login(QString::fromLatin1(kHostMobile), DevServerProcess::kSmsCode);
        const QByteArray host = login.header("x-auth-token");
        // Three lives, each with a one-second recording, ended and noticed in turn.
        constexpr int kLives = 3;
        QList<qint64> rooms;
        for (int i = 0; i < kLives; ++i) {
            const qint64 roomId = api.post("/room/create",
                                           {{"uid", QString::number(login.object().value("id").toInteger())},
                                            {"title", "回放"}, {"introduce", "简介"}, {"price", "0"},
                                            {"liveStartTime", "-1"}},
                                           host)
                                      .object()
                                      .value("roomId")
                                      .toInteger();
            ASSERT_EQ(api.post("/room/start", {{"roomId", QString::number(roomId)}}, host).code, 200);
            const QString flv = records.filePath(QStringLiteral("%1-1.flv").arg(roomId));
            ASSERT_TRUE(writeFlv(flv, 1));
            ASSERT_EQ(api.post("/room/end", {{"roomId", QString::number(roomId)}}, host).code, 200);
            ASSERT_EQ(api.post(QStringLiteral("/rtmp/record_done?key=") + DevServerProcess::kRtmpSecret,
                               {{"name", QString::number(roomId)}, {"path", flv}})
                          .http,
                      200);
            rooms.append(roomId);
        }
        // Exactly two stalled remuxes: at most two run at once, so the third waits.
        ASSERT_TRUE(bltest::waitUntil([&] { return remuxers().size() == 2; })) << "two remuxes under way";

        if (stop == Stop::Clean)
            EXPECT_EQ(server.stop(), 0);
        else
            ::kill(pid_t(server.pid()), SIGKILL);
        const bool childrenEnded = bltest::waitUntil([&] {
            // Every recorded pid must be gone or a zombie after the stop.
            return std::none_of(remuxers().cbegin(), remuxers().cend(), isRunning);
        });
        EXPECT_TRUE(childrenEnded) << "no ffmpeg outlives the service";
        // Only pids this test's script wrote are killed.
        for (const qint64 pid : remuxers()) { // what this test started, should any be left
            if (isRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }

        // Without hold the remuxes after the restart run the real ffmpeg.
        QFile::remove(hold);
        // The same record folder and data, so the unfinished remuxes run again at start.
        ASSERT_TRUE(server.restart()) << server.standardError().toStdString();
        for (const qint64 roomId : rooms) {
            EXPECT_TRUE(bltest::waitUntil(
                [&] {
                    return !api.get("/room/queryById", {{"roomId", QString::number(roomId)}}, host)
                                .object()
                                .value("videoUrl")
                                .toString()
                                .isEmpty();
                },
                std::chrono::seconds(60)))
                << "room " << roomId << " has its replay";
        }
        // A clean stop after all three replays exist.
        EXPECT_EQ(server.stop(), 0);
    }
}

TEST(RecordingNoticesOff, WithoutARecordFolderThereIsNoNoticePath)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start());
    ApiClient api(server.baseUrl());
    // No key is sent; without --record-dir the path does not exist, so the answer is 404, not 403.
    const Answer answer = api.post(QStringLiteral("/rtmp/record_done"), {{"name", "1"}, {"path", "/tmp/x.flv"}});
    EXPECT_EQ(answer.http, 404);
}

} // namespace

// The data folder under faults: a damaged database is refused and left as it
// is; a first start stopped or killed while it prepares the database leaves
// no half-made one behind.
#include "devserver/PictureEndpoints.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "devserver/support/RawLink.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace devservertest;

namespace {

QString databaseOf(const QString& folder)
{
    return folder + "/devserver.sqlite";
}

// SHA-256 of the file's bytes, or an empty array if the file cannot be opened.
QByteArray digestOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Opens the database read-only, so counting cannot change the file. table may carry a WHERE
// clause, as in rooms WHERE hidden = 0. Returns -1 if opening or querying fails, so a missing
// table never equals a real count.
qint64 rowCount(const QString& folder, const QString& table)
{
    qint64 count = -1;
    {
        // The inner block ends every use of the connection before removeDatabase, which needs no
        // live handle.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "data-folder-test");
        db.setDatabaseName(databaseOf(folder));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QSqlQuery query(db);
        if (db.open() && query.exec("SELECT COUNT(*) FROM " + table) && query.next())
            count = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("data-folder-test");
    return count;
}

// Starts the program on the folder without waiting for it to listen.
void launch(QProcess& process, const QString& folder)
{
    // Port 0 lets the system choose a free port.
    process.start(QStringLiteral(DEVSERVER_PATH),
                  QStringList{"--listen", "127.0.0.1:0", "--data", folder} + DevServerProcess::defaultArguments());
    ASSERT_TRUE(process.waitForStarted());
    // The database file appears once the program has its stop signals in hand.
    ASSERT_TRUE(bltest::waitUntil([&] { return QFile::exists(databaseOf(folder)); }));
}

// What a demo seed puts in: eight users and ten rooms.
void expectWholeDemoData(const QString& folder)
{
    // A clean start and stop on the folder must leave exactly the seed's 8 users and 10 rooms,
    // whatever state an earlier start left behind.
    DevServerProcess server;
    ASSERT_TRUE(server.start(DevServerProcess::defaultArguments(), folder)) << server.standardError().toStdString();
    ASSERT_EQ(server.stop(), 0);
    EXPECT_EQ(rowCount(folder, "users"), 8);
    EXPECT_EQ(rowCount(folder, "rooms"), 10);
}

// Overwrite length bytes starting at offset; what is only a label for the case.
struct Damage {
    const char* what;
    qint64 offset;
    qint64 length;
};

class DamagedDatabase : public ::testing::TestWithParam<Damage> {};

} // namespace

TEST_P(DamagedDatabase, IsRefusedInOneLineAndNeverWritten)
{
    QTemporaryDir folder;
    {
        // A first run creates a whole database to be damaged.
        DevServerProcess first;
        ASSERT_TRUE(first.start(DevServerProcess::defaultArguments(), folder.path()));
        ASSERT_EQ(first.stop(), 0);
    }
    QFile file(databaseOf(folder.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The damaged range must lie inside the file.
    ASSERT_GT(file.size(), GetParam().offset + GetParam().length);
    file.seek(GetParam().offset);
    // A fixed filler byte replaces the range. The digest taken next is what the file must still
    // hold after the refused start.
    file.write(QByteArray(GetParam().length, '\x5a'));
    file.close();
    const QByteArray damaged = digestOf(file.fileName());

    QProcess process;
    // Started directly rather than through DevServerProcess, so the test can wait for the exit and
    // read both output streams.
    process.start(QStringLiteral(DEVSERVER_PATH),
                  QStringList{"--listen", "127.0.0.1:0", "--data", folder.path()} + DevServerProcess::defaultArguments());
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A refusal is a normal exit with code 1 and never a listening line. The error must be a
    // single line naming the file.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(process.readAllStandardOutput().contains("listening"));
    const QByteArray error = process.readAllStandardError().trimmed();
    EXPECT_TRUE(error.contains(file.fileName().toUtf8() + " is damaged")) << error.toStdString();
    EXPECT_FALSE(error.contains('\n')) << error.toStdString();
    EXPECT_EQ(digestOf(file.fileName()), damaged) << "the damaged file is left as it was";
}

// The name callback maps offset 0 to Header and every other case to Pages.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedDatabase,
                         ::testing::Values(Damage{"pages 2 and 3", 4096, 8192}, Damage{"the header", 0, 100}),
                         [](const auto& info) { return std::string(info.param.offset == 0 ? "Header" : "Pages"); });

TEST(DataFolder, AStopWhileTheFirstStartSeedsExitsCleanlyAndTheNextStartSeeds)
{
    QTemporaryDir folder;
    QProcess process;
    launch(process, folder.path());
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    expectWholeDemoData(folder.path());
}

TEST(DataFolder, AFirstStartKilledAtAnyMomentLeavesNoHalfSeededDatabase)
{
    // The kill comes 0, 50 or 200 ms after the file appears. Whichever stage it lands in, the next
    // start must leave the whole seed.
    for (const int delayMs : {0, 50, 200}) {
        SCOPED_TRACE(delayMs);
        QTemporaryDir folder;
        QProcess process;
        launch(process, folder.path());
        QThread::msleep(delayMs);
        process.kill();
        process.waitForFinished();
        expectWholeDemoData(folder.path());
    }
}

// Its files and secrets remain, its database does not: not a new service.
TEST(DataFolder, AServedFolderWhoseDatabaseIsGoneOrEmptyIsRefusedInOneLine)
{
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "gone" : "empty");
        QTemporaryDir folder;
        {
            DevServerProcess first;
            ASSERT_TRUE(first.start(DevServerProcess::defaultArguments(), folder.path()));
            ASSERT_EQ(first.stop(), 0);
        }
        const QString database = databaseOf(folder.path());
        // The WAL and shared-memory files are removed first, so only the main file being gone or
        // zero bytes decides the answer.
        QFile::remove(database + "-wal");
        QFile::remove(database + "-shm");
        if (gone) {
            ASSERT_TRUE(QFile::remove(database));
        } else {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }

        DevServerProcess second;
        // start fails and stop returns 1. The one-line error names the file as missing or empty
        // and says it is not served, and no file is made in its place.
        EXPECT_FALSE(second.start(DevServerProcess::defaultArguments(), folder.path()));
        EXPECT_EQ(second.stop(), 1);
        const QByteArray error = second.standardError().trimmed();
        EXPECT_TRUE(error.contains(database.toUtf8() + (gone ? " is missing" : " is empty"))) << error.toStdString();
        EXPECT_TRUE(error.contains("not serving it")) << error.toStdString();
        EXPECT_FALSE(error.contains('\n')) << error.toStdString();
        EXPECT_EQ(QFile::exists(database), !gone) << "nothing is made in its place";
    }
}

// A folder of an older schema (each made from the current one by undoing
// what came after it): upgraded in place, its data kept.
struct OlderSchema {
    // The user_version written after the undo statements have run, in order.
    int version;
    QStringList undo;
};

class DataFolderOfAnOlderSchema : public ::testing::TestWithParam<OlderSchema> {};

TEST_P(DataFolderOfAnOlderSchema, IsUpgradedAndKeepsItsData)
{
    QTemporaryDir folder;
    {
        DevServerProcess first;
        ASSERT_TRUE(first.start(DevServerProcess::defaultArguments(), folder.path()));
        ASSERT_EQ(first.stop(), 0);
    }
    // Runs the statements in order on its own connection. Once one fails, done stays false and &&
    // skips the rest.
    const auto run = [&](const QStringList& statements) {
        bool done = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "data-folder-upgrade");
            db.setDatabaseName(databaseOf(folder.path()));
            done = db.open();
            QSqlQuery query(db);
            for (const QString& statement : statements)
                done = done && query.exec(statement);
        }
        QSqlDatabase::removeDatabase("data-folder-upgrade");
        return done;
    };
    // The version is written last, so the file claims the older schema only after that schema has
    // been restored.
    ASSERT_TRUE(run(GetParam().undo + QStringList{QStringLiteral("PRAGMA user_version=%1").arg(GetParam().version)}));

    DevServerProcess second;
    ASSERT_TRUE(second.start(DevServerProcess::defaultArguments(), folder.path())) << second.standardError().toStdString();
    ASSERT_EQ(second.stop(), 0);
    EXPECT_EQ(rowCount(folder.path(), "users"), 8);
    // The upgrade must add cover_pending as 0, leave every room visible, and leave trade_no NULL
    // on every order.
    EXPECT_EQ(rowCount(folder.path(), "rooms WHERE cover_pending = 0"), rowCount(folder.path(), "rooms"));
    EXPECT_EQ(rowCount(folder.path(), "rooms WHERE hidden = 0"), rowCount(folder.path(), "rooms"))
        << "no room is withdrawn";
    EXPECT_EQ(rowCount(folder.path(), "orders WHERE trade_no IS NULL"), rowCount(folder.path(), "orders"));
}

const QStringList kUndoCoverPending{"ALTER TABLE rooms DROP COLUMN cover_pending"};
// The index goes before the column, because SQLite will not drop a column that an index uses.
const QStringList kUndoTradeNumbers{"DROP INDEX orders_by_trade", "ALTER TABLE orders DROP COLUMN trade_no"};

// Version 3 lacks only cover_pending; version 2 also lacks trade_no and its index.
INSTANTIATE_TEST_SUITE_P(Versions, DataFolderOfAnOlderSchema,
                         ::testing::Values(OlderSchema{3, kUndoCoverPending},
                                           OlderSchema{2, kUndoCoverPending + kUndoTradeNumbers}),
                         [](const ::testing::TestParamInfo<OlderSchema>& info) {
                             return "Version" + std::to_string(info.param.version);
                         });

// A room created with a cover is answered once the cover is decoded. A
// service killed before leaves the host unanswered, and its client creates
// the room again: the room is withdrawn at the next start, so that the new
// one is the only one, unless somebody paid for it meanwhile. The host's
// board pictures go first, so that the covers wait for their decodes.
TEST(DataFolder, ARoomWhoseCoverWasDecodingWhenTheServiceWasKilledIsWithdrawnAtTheNextStart)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start());
    ApiClient api(server.baseUrl());
    const Answer login = api.login(QStringLiteral("13800000001"), DevServerProcess::kSmsCode);
    const QByteArray host = login.header("x-auth-token");
    const QByteArray listener = api.login(QStringLiteral("13800000005"), DevServerProcess::kSmsCode).header("x-auth-token");
    const QString uid = QString::number(login.object().value("id").toInteger());
    const auto roomFields = [&](const QString& title) {
        return Fields{{"uid", uid},
                      {"title", title},
                      {"introduce", "i"},
                      {"price", "1"},
                      {"liveStartTime", QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)}};
    };
    const QString boardRoom =
        QString::number(api.post("/room/create", roomFields("board"), host).object().value("roomId").toInteger());
    // One link: the service reads its requests in their order.
    const FilePart slow{"picFiles", "slow.jpg", "image/jpeg", slowJpeg()};
    // Holds as many slow pictures as fit within one upload's pixel limit. Two such uploads are
    // written ahead of the two creates on one raw link, so the covers' decodes wait behind them.
    const QList<FilePart> board(devserver::PictureEndpoints::kMaxPixelsPerUpload / (kSlowJpegSide * kSlowJpegSide), slow);
    const QList<FilePart> cover{{"backPic", "cover.png", "image/png", pngBytes(64, 3)}};
    QByteArray requests;
    for (int i = 0; i < 2; ++i)
        requests += apiRequest("/room/uploadBackgroundPics", host, {{"roomId", boardRoom}}, board);
    requests += apiRequest("/room/create", host, roomFields("unanswered"), cover);
    requests += apiRequest("/room/create", host, roomFields("paid for"), cover);
    RawLink link(server.baseUrl());
    link.send(requests);
    // Returns the roomId of the host's listed room with that title, or 0 when there is none, so
    // the result also serves as a yes or no.
    const auto listed = [&](const QString& title) -> qint64 {
        for (const QJsonValue& live : api.get("/room/liveList", {{"uid", uid}}, host).list("data")) {
            if (live.toObject().value("title").toString() == title)
                return live.toObject().value("roomId").toInteger();
        }
        return 0;
    };
    // Both rooms must be listed while their covers are still waiting to decode.
    ASSERT_TRUE(bltest::waitUntil([&] { return listed("unanswered") && listed("paid for"); }));
    // The listener orders the paid-for room, and /dev/order/paid marks that order paid before the
    // kill.
    const Answer order = api.post("/order/create",
                                  {{"orderType", "3"}, {"roomId", QString::number(listed("paid for"))}, {"payChannel", "2"}},
                                  listener);
    const Answer paid =
        api.post("/dev/order/paid", {{"orderId", QString::number(order.object().value("orderId").toInteger())}});
    ASSERT_EQ(paid.code, 200) << order.raw.toStdString() << paid.raw.toStdString();
    ::kill(pid_t(server.pid()), SIGKILL);
    EXPECT_TRUE(link.waitClosed(10000));
    ASSERT_FALSE(link.received().contains("创建成功")) << "the host was never answered";

    // At restart only the room whose host was never answered and that nobody paid for is
    // withdrawn, and no room is left with cover_pending = 1.
    ASSERT_TRUE(server.restart()) << server.standardError().toStdString();
    EXPECT_FALSE(listed("unanswered")) << "the room its host never heard of is withdrawn";
    EXPECT_TRUE(listed("paid for")) << "a room paid for stays";
    EXPECT_TRUE(listed("board")) << "a room created without a cover stays";
    EXPECT_EQ(rowCount(server.dataDir(), "rooms WHERE cover_pending = 1"), 0);
    EXPECT_EQ(server.stop(), 0);
}

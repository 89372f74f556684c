/*
 * Keeps one service process per test binary behind a file-level pointer. get() makes and starts it
 * on first call. A gtest global environment's TearDown calls shutdown(), which drops the
 * ApiClient, stops the process and deletes the object. start() also collects the demo owner's
 * unused invite codes, which makeHost() spends and refills. The other helpers sign users in with
 * the fixed SMS code and fresh mobile numbers, create, start and pay for rooms through the API and
 * the /dev control routes, and read counts straight from the service's data folder and SQLite
 * file.
 */
#include "devserver/support/SharedServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDateTime>
#include <gtest/gtest.h>

namespace devservertest {

namespace {

// Null until get() runs; shutdown() sets it back to null, so a later get() would start a new
// service.
SharedServer* g_server = nullptr;

// Stops the server inside RUN_ALL_TESTS, while the application still exists.
class StopAtEnd : public ::testing::Environment {
public:
    void TearDown() override { SharedServer::shutdown(); }
};

// The variable exists only so the registration runs during static initialisation; gtest owns the
// environment it is given.
[[maybe_unused]] ::testing::Environment* const g_stopAtEnd = ::testing::AddGlobalTestEnvironment(new StopAtEnd);

} // namespace

// Example: pid 12345 gives 12345 % 1000 = 345, so numbers start at 13900000000 + 34500000 =
// 13934500000 and count up by one from there.
SharedServer::SharedServer()
{
    // Distinct numbers per run, so a reused data folder never clashes.
    m_nextMobile = 13900000000LL + (QCoreApplication::applicationPid() % 1000) * 100000;
}

SharedServer& SharedServer::get()
{
    if (!g_server) {
        g_server = new SharedServer;
        // A failed start still leaves the object in place and returns it, so tests go on and fail
        // on their own calls.
        if (!g_server->start())
            ADD_FAILURE() << "the stand-in service did not start: " << g_server->m_process.standardError().toStdString();
    }
    return *g_server;
}

void SharedServer::shutdown()
{
    if (!g_server)
        return;
    g_server->m_api.reset();
    g_server->m_process.stop();
    delete g_server;
    g_server = nullptr;
}

bool SharedServer::start()
{
    const bool started = m_process.start();
    // The client is made even when the start fails, pointed at an address nobody answers, so api()
    // never dereferences null.
    m_api = std::make_unique<ApiClient>(started ? m_process.baseUrl() : QUrl("http://127.0.0.1:1"));
    if (!started)
        return false;
    const Session owner = demoUser(0);
    // Only codes whose inviteUid is 0 are kept, that is codes no user has taken yet.
    for (const QJsonValue& code : m_api->post("/user/queryInviteCodes", {}, owner.token).list("data")) {
        if (code.toObject().value("inviteUid").toInteger() == 0)
            m_inviteCodes.append(code.toObject().value("inviteCode").toString());
    }
    return true;
}

QString SharedServer::nextMobile()
{
    return QString::number(m_nextMobile++);
}

Session SharedServer::signIn(const QString& mobile)
{
    Session session;
    // signUp() relies on a login with a number never seen before to create the user.
    const Answer login = m_api->login(mobile, kSmsCode);
    EXPECT_EQ(login.code, 200) << login.raw.toStdString();
    // The token comes from the answer's x-auth-token header and is what every later post of this
    // session sends.
    session.token = login.header("x-auth-token");
    session.user = login.object();
    session.uid = session.user.value("id").toInteger();
    return session;
}

Session SharedServer::signUp(const QString& nickname)
{
    Session session = signIn(nextMobile());
    const Answer named = m_api->post("/user/setUserInfo", {{"nickname", nickname}}, session.token);
    EXPECT_EQ(named.code, 200) << named.raw.toStdString();
    // The user object is replaced by the setUserInfo answer, so it carries the nickname; uid stays
    // as the login gave it.
    session.user = named.object();
    return session;
}

Session SharedServer::demoUser(int index)
{
    // Index 0 is 13800000001 and index 7 is 13800000008, below the range nextMobile() hands out.
    return signIn(QString::number(13800000001LL + index));
}

Session SharedServer::makeHost()
{
    Session session = signUp(QStringLiteral("新播主"));
    // A code may have been used by a test meanwhile; the next one serves.
    while (!m_inviteCodes.isEmpty()) {
        // takeFirst removes the code whether or not it is accepted, so a rejected code is gone for
        // good.
        const Answer checked = m_api->post("/user/checkInviteCode", {{"inviteCode", m_inviteCodes.takeFirst()}}, session.token);
        if (checked.code != 200)
            continue;
        session.user = checked.object();
        // The new host's own codes refill the pool, unfiltered, so later makeHost() calls have
        // codes to spend.
        for (const QJsonValue& code : m_api->post("/user/queryInviteCodes", {}, session.token).list("data"))
            m_inviteCodes.append(code.toObject().value("inviteCode").toString());
        return session;
    }
    // With the pool empty, the session is returned as an ordinary user.
    ADD_FAILURE() << "no invite code left";
    return session;
}

QJsonObject SharedServer::createRoom(const Session& host, const Fields& extra)
{
    Fields fields{{"uid", QString::number(host.uid)},
                  {"title", QStringLiteral("测试直播")},
                  {"introduce", QStringLiteral("测试简介")},
                  {"price", QStringLiteral("0.000000")},
                  {"liveStartTime", QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)}};
    // Only keys already among the five defaults are replaced; any other key in extra is ignored.
    for (const auto& [key, value] : extra) {
        for (auto& field : fields) {
            if (field.first == key)
                field.second = value;
        }
    }
    const Answer created = m_api->post("/room/create", fields, host.token);
    EXPECT_EQ(created.code, 200) << created.raw.toStdString();
    return created.object();
}

void SharedServer::setRoomState(qint64 roomId, int state)
{
    // The /dev route is posted without a token.
    const Answer set = m_api->post("/dev/room/state", {{"roomId", QString::number(roomId)}, {"status", QString::number(state)}});
    EXPECT_EQ(set.code, 200) << set.raw.toStdString();
}

QJsonObject SharedServer::liveRoom(const Session& host)
{
    // The answer returned is the start answer, not the create answer.
    const qint64 roomId = createRoom(host).value("roomId").toInteger();
    const Answer started = m_api->post("/room/start", {{"roomId", QString::number(roomId)}}, host.token);
    EXPECT_EQ(started.code, 200) << started.raw.toStdString();
    return started.object();
}

void SharedServer::payForRoom(const Session& user, qint64 roomId)
{
    const Answer order = m_api->post("/order/create", {{"orderType", "3"}, {"roomId", QString::number(roomId)}, {"payChannel", "2"}},
                                     user.token);
    // ASSERT in a void function returns from this helper on failure, so the payment step is
    // skipped.
    ASSERT_EQ(order.code, 200) << order.raw.toStdString();
    const Answer paid = m_api->post("/dev/order/paid", {{"orderId", QString::number(order.object().value("orderId").toInteger())}});
    ASSERT_EQ(paid.code, 200) << paid.raw.toStdString();
}

int SharedServer::storedFileCount() const
{
    // Counts only regular files directly inside files/, not subfolders.
    return int(QDir(m_process.dataDir() + "/files").entryList(QDir::Files).size());
}

qint64 SharedServer::databaseInteger(const QString& sql, const QVariantList& binds) const
{
    // Stays -1 when the database cannot be opened, the query fails or it yields no row.
    qint64 value = -1;
    {
        // The inner block ends db before removeDatabase, because Qt requires no QSqlDatabase
        // handle to the connection to be alive at removal.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "devserver-test-reader");
        db.setDatabaseName(m_process.dataDir() + "/devserver.sqlite");
        // Read-only, with a 5 s busy timeout, so the read waits while the service is writing
        // instead of failing at once.
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& bind : binds)
                query.addBindValue(bind);
            if (query.exec() && query.next())
                value = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase("devserver-test-reader");
    return value;
}

} // namespace devservertest

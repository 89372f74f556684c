// Fifty clients sending a hundred mixed requests each, all at once: no write
// is lost and the database stays sound.
#include "devserver/StoreReceipt.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace devservertest;
using devserver::StoreReceipt;

namespace {

// 50 clients times 100 requests gives 5000 requests in flight, and every one of them must be
// counted in finished.
constexpr int kClients = 50;
constexpr int kRequestsEach = 100;
constexpr qint64 kStartGold = 1100; // one "980金币" package with its bonus

// One client's identity with its own network manager. introductions records every introduction
// sent, because the replies may finish in any order and any one of those values may end up stored.
struct Client {
    qint64 uid = 0;
    QByteArray token;
    std::unique_ptr<QNetworkAccessManager> manager;
    QStringList introductions;
};

// Serialises the fields as a form-encoded Latin-1 string, used as the POST body or as the GET
// query.
QByteArray form(const Fields& fields)
{
    QUrlQuery query;
    for (const auto& [key, value] : fields)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

// Builds a base64 store receipt holding one transaction of the given product, made with
// DevServerProcess::kStoreSecret. The same transaction name always yields a receipt for the same
// purchase.
QString receipt(const QString& transaction, const char* product)
{
    const StoreReceipt store(devservertest::DevServerProcess::kStoreSecret);
    return QString::fromLatin1(store.makeFile({{transaction, QString::fromLatin1(product), 0}}).toBase64());
}

} // namespace

TEST(Concurrency, FiftyClientsAtOnceLoseNoWrite)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start());
    ApiClient api(server.baseUrl());
    // signIn ignores the answer to the code request; only the login answer, which carries the
    // token and uid, is returned.
    auto signIn = [&](const QString& mobile) {
        api.post("/user/sendValidateCode", {{"mobile", mobile}});
        return api.post("/user/cellPhoneLogin", {{"mobile", mobile}, {"code", "1234"}});
    };
    const Answer hostLogin = signIn("13800000001");
    const QByteArray hostToken = hostLogin.header("x-auth-token");
    const qint64 host = hostLogin.object().value("id").toInteger();
    // The host's diamonds and followers are read before the load, so the later checks count only
    // what the load adds.
    const qint64 hostDiamonds = api.get("/account/balance", {}, hostToken).object().value("diamond").toInteger();
    const qint64 hostFans = hostLogin.object().value("statisticInfo").toObject().value("followerNumber").toInteger();
    const Answer created = api.post("/room/create", {{"uid", QString::number(host)}, {"title", "load"}, {"introduce", "load"},
                                                     {"price", "0"}, {"liveStartTime", "-1"}}, hostToken);
    const qint64 room = created.object().value("roomId").toInteger();
    ASSERT_EQ(api.post("/room/start", {{"roomId", QString::number(room)}}, hostToken).code, 200);

    std::vector<Client> clients(kClients);
    for (int c = 0; c < kClients; ++c) {
        const Answer login = signIn(QString::number(13700000000LL + c));
        ASSERT_EQ(login.code, 200);
        clients[c].uid = login.object().value("id").toInteger();
        clients[c].token = login.header("x-auth-token");
        clients[c].manager = std::make_unique<QNetworkAccessManager>();
        // Each client buys package 103 once with a start-c transaction. The final orders count
        // leaves these out by matching only load-%.
        const Answer charged = api.post("/order/create", {{"orderType", "1"}, {"goodsId", "103"}, {"payChannel", "3"},
                                                          {"receipt", receipt(QStringLiteral("start-%1").arg(c), "103")}},
                                        clients[c].token);
        ASSERT_EQ(charged.object().value("golds").toInteger(), kStartGold);
        // Likes are taken from the listeners in the room.
        ASSERT_EQ(api.post("/room/countwatcher", {{"roomId", QString::number(room)}}, clients[c].token).code, 200);
    }

    int finished = 0;
    int failures = 0;
    qint64 maxLikes = 0;
    QString firstFailure;
    // All 5000 requests are queued before any reply is handled. The finished handlers run only
    // when events are processed during the wait below, so none of the counters change inside this
    // loop.
    for (int c = 0; c < kClients; ++c) {
        Client& client = clients[c];
        for (int i = 0; i < kRequestsEach; ++i) {
            const QString roomId = QString::number(room);
            // i / 10 makes cases 5 and 6 of the same ten share one transaction: i = 35 and 36 both
            // give load-c-3. Each purchase therefore arrives twice and must be charged once.
            const QString transaction = QStringLiteral("load-%1-%2").arg(c).arg(i / 10);
            QString path;
            Fields fields;
            bool get = false;
            // Every block of ten requests holds one of each kind, so each client sends ten of
            // each. The purchase is the exception: ten purchases, each sent twice.
            switch (i % 10) {
            case 0: path = "/order/create";
                fields = {{"orderType", "2"}, {"goodsId", "1"}, {"roomId", roomId}, {"receiveId", QString::number(host)}};
                break;
            case 1: path = "/userrelation/follow";
                fields = {{"fromUid", QString::number(client.uid)}, {"toUid", QString::number(host)}};
                break;
            case 2: {
                // Likes are unique per client and request. The largest is 49 * 1000 + 92 = 49092,
                // and the room must end with that value, so a smaller count arriving later must
                // not lower it.
                const qint64 likes = c * 1000 + i;
                maxLikes = qMax(maxLikes, likes);
                path = "/room/countlikes";
                fields = {{"roomId", roomId}, {"likes", QString::number(likes)}};
                break;
            }
            case 3: path = "/room/homeTimeline"; get = true;
                fields = {{"uid", QString::number(client.uid)}, {"pageNo", "1"}, {"pageSize", "20"}};
                break;
            case 4: path = "/room/queryById"; get = true; fields = {{"roomId", roomId}}; break;
            case 5: // a purchase, sent twice
            case 6: path = "/order/create";
                fields = {{"orderType", "1"}, {"goodsId", "101"}, {"payChannel", "3"}, {"receipt", receipt(transaction, "101")}};
                break;
            case 7: path = "/room/countwatcher"; fields = {{"roomId", roomId}}; break;
            case 8: path = "/account/balance"; get = true; break;
            default:
                path = "/user/setUserInfo";
                client.introductions.append(QStringLiteral("第%1次").arg(i));
                fields = {{"introduction", client.introductions.last()}};
                break;
            }
            QUrl url = api.url(path);
            if (get)
                url.setQuery(QString::fromLatin1(form(fields)));
            QNetworkRequest request(url);
            request.setRawHeader("x-auth-token", client.token);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply* reply = get ? client.manager->get(request) : client.manager->post(request, form(fields));
            // The handler captures the counters by reference; they stay in scope because the test
            // waits below until every reply has arrived. Only the first failure's path and
            // envelope are kept for the message.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, path] {
                const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
                if (envelope.value("h").toObject().value("code").toInt() != 200) {
                    if (failures++ == 0)
                        firstFailure = path + ": " + QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
                }
                ++finished;
                reply->deleteLater();
            });
        }
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return finished == kClients * kRequestsEach; }, std::chrono::seconds(90)))
        << finished << " of " << kClients * kRequestsEach << " answered";
    EXPECT_EQ(failures, 0) << firstFailure.toStdString();

    // Each client makes ten gifts and ten charged purchases. At 60 gold a purchase and 1 a gift,
    // each client ends at 1100 + 600 - 10 = 1690, and the host gains 50 * 10 = 500 diamonds.
    const qint64 gifts = kRequestsEach / 10;
    const qint64 charges = kRequestsEach / 10;
    for (const Client& client : clients) {
        const QJsonObject balance = api.get("/account/balance", {}, client.token).object();
        EXPECT_EQ(balance.value("gold").toInteger(), kStartGold + charges * 60 - gifts * 1) << "client " << client.uid;
        const QString introduction = api.post("/user/queryUserInfo", {{"uid", QString::number(client.uid)}}, client.token)
                                         .object().value("introduction").toString();
        // One client's profile updates race each other, so only membership among the sent
        // introductions is checked.
        EXPECT_TRUE(client.introductions.contains(introduction));
    }
    EXPECT_EQ(api.get("/account/balance", {}, hostToken).object().value("diamond").toInteger(), hostDiamonds + kClients * gifts);
    const QJsonObject finalRoom = api.get("/room/queryById", {{"roomId", QString::number(room)}}, hostToken).object();
    EXPECT_EQ(finalRoom.value("diamonds").toInteger(), kClients * gifts);
    EXPECT_EQ(finalRoom.value("likeCount").toInteger(), maxLikes);
    // Each client joined the room and followed the host many times, yet watchers and followers
    // must each grow by exactly 50.
    EXPECT_EQ(finalRoom.value("watchNumber").toInteger(), kClients);
    EXPECT_EQ(api.post("/user/queryUserInfo", {{"uid", QString::number(host)}}, hostToken)
                  .object().value("statisticInfo").toObject().value("followerNumber").toInteger(),
              hostFans + kClients);

    // The database is read only after the server stops. integrity_check must say ok, and load
    // orders must number 50 * 10 = 500, one per transaction despite the duplicates.
    ASSERT_EQ(server.stop(), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "load-check");
        db.setDatabaseName(server.dataDir() + "/devserver.sqlite");
        ASSERT_TRUE(db.open());
        QSqlQuery check(db);
        ASSERT_TRUE(check.exec("PRAGMA integrity_check") && check.next());
        EXPECT_EQ(check.value(0).toString(), "ok");
        QSqlQuery orders(db);
        ASSERT_TRUE(orders.exec("SELECT COUNT(*) FROM orders WHERE transaction_id LIKE 'load-%'") && orders.next());
        EXPECT_EQ(orders.value(0).toLongLong(), kClients * charges);
    }
    // removeDatabase comes after the inner block, so no handle to the connection is still alive.
    QSqlDatabase::removeDatabase("load-check");
}

// Measures gift orders ("/order/create", orderType 2) of the stand-in
// service over loopback: orders per second and latency percentiles, from
// one keep-alive connection per listener, each with one order in flight,
// then checks that the gold and diamond sums are exact.
//
//   gift_order_bench [--requests N] [--clients C]
//
// It starts its own server (demo data) on an ephemeral loopback port, gives
// each listener gold through a signed store receipt, and stops exactly
// that process at the end.
#include "bench/devserver/KeepAliveConnection.h"
#include "bench/support/Figures.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using devservertest::ApiClient;
using devservertest::Answer;

// goldBefore is read after the gold purchase, so what the run spends is this value minus the
// balance afterwards.
struct Client {
    QByteArray token;
    qint64 goldBefore = 0;
};

// Each call makes `transactions` entries with fresh UUIDs. The compact JSON is base64url-encoded
// without padding, followed by '.' and the hex HMAC-SHA256 of that text under `secret`. The whole
// string is then base64-encoded again in the standard alphabet.
QString signedReceipt(const QByteArray& secret, const QString& productId, int transactions)
{
    QJsonArray list;
    for (int i = 0; i < transactions; ++i)
        list.append(QJsonObject{{"transactionId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                {"productId", productId},
                                {"purchaseDateMs", qint64(1700000000000)}});
    const QByteArray body = QJsonDocument(QJsonObject{{"transactions", list}})
                                .toJson(QJsonDocument::Compact)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray file = body + '.' + QMessageAuthenticationCode::hash(body, secret, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(file.toBase64());
}

// Reads one integer field of the balance answer; a missing or non-integer field reads as 0.
qint64 balance(ApiClient& api, const QByteArray& token, const char* key)
{
    return api.get("/account/balance", {}, token).object().value(key).toInteger();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int requests = blbench::intOption(args, "--requests", 20000);
    const int clientCount = blbench::intOption(args, "--clients", 50);

    devservertest::DevServerProcess server;
    if (!server.start(devservertest::DevServerProcess::defaultArguments())) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    ApiClient api(server.baseUrl());
    const Answer viewer = api.login("13800000005", "1234");
    // A page of size 1 yields the first room of the viewer's feed; its room and host ids are the
    // target of every gift.
    const QJsonObject feedEntry = api.get("/room/homeTimeline",
                                          {{"uid", QString::number(viewer.object().value("id").toInteger())},
                                           {"pageNo", "1"}, {"pageSize", "1"}},
                                          viewer.header("x-auth-token"))
                                      .object().value("data").toArray().first().toObject();
    const qint64 roomId = feedEntry.value("roomResq").toObject().value("roomId").toInteger();
    const qint64 hostId = feedEntry.value("userResp").toObject().value("id").toInteger();
    // The first goods of typeId 1 is the gift sent, and the last goods of typeId 2 is the gold
    // package bought.
    const QJsonObject gift = api.get("/goods/list", {{"typeId", "1"}}).list("list").first().toObject();
    const QJsonObject gold = api.get("/goods/list", {{"typeId", "2"}}).list("list").last().toObject();
    const qint64 price = gift.value("price").toInteger();
    // Gold per package includes the bonus: golds plus addGolds.
    const qint64 perPackage = gold.value("golds").toInteger() + gold.value("addGolds").toInteger();
    // Ceiling division gives the even share per listener: 20000 requests over 50 clients gives
    // 400.
    const int perClient = (requests + clientCount - 1) / clientCount;
    // Enough packages to pay for that share, capped at 1000, with the divisor kept at least 1. For
    // example, 400 orders at price 10 need 4000 gold; with 600 gold a package, (4000 + 599) / 600
    // = 7 packages, worth 4200.
    const int packages = int(std::min<qint64>(1000, (perClient * price + perPackage - 1) / std::max<qint64>(1, perPackage)));

    std::vector<Client> clients;
    for (int c = 0; c < clientCount; ++c) {
        // The server's dev limits are reset before each listener's login and purchase.
        api.post("/dev/limits/reset");
        // The phone number is padded to four digits: listener 7 becomes 13900000007.
        const Answer login = api.login(QStringLiteral("1390000%1").arg(c, 4, 10, QLatin1Char('0')), "1234");
        Client client{login.header("x-auth-token")};
        // orderType 1 with payChannel 3 buys the gold through the signed receipt, one transaction
        // per package.
        const Answer charged = api.post("/order/create",
                                        {{"orderType", "1"}, {"goodsId", QString::number(gold.value("id").toInteger())},
                                         {"payChannel", "3"},
                                         {"receipt", signedReceipt(devservertest::DevServerProcess::kStoreSecret,
                                                                   QString::number(gold.value("id").toInteger()), packages)}},
                                        client.token);
        // Stops preparing if the login gave no token or the purchase did not answer payStatus 0; a
        // missing payStatus reads as -2, so it also fails.
        if (client.token.isEmpty() || charged.object().value("payStatus").toInt(-2) != 0) {
            std::fprintf(stderr, "could not prepare listener %d: %s\n", c, charged.raw.constData());
            return 1;
        }
        client.goldBefore = balance(api, client.token, "gold");
        clients.push_back(client);
    }
    // Read with the first listener's token before any gift is sent, to serve as the baseline for
    // the diamond check.
    const qint64 roomDiamondsBefore = api.get("/room/queryById", {{"roomId", QString::number(roomId)}}, clients[0].token)
                                          .object().value("diamonds").toInteger();

    // The same form body is used by every listener; only the token header differs between their
    // requests.
    const QByteArray form = "orderType=2&goodsId=" + QByteArray::number(gift.value("id").toInteger()) + "&roomId="
        + QByteArray::number(roomId) + "&receiveId=" + QByteArray::number(hostId);
    int issued = 0;
    int answered = 0;
    std::vector<qint64> latencies;
    latencies.reserve(size_t(requests));
    QElapsedTimer clock;
    clock.start();
    // Shared by all connections, so faster connections take more of the `requests` orders.
    auto take = [&] { return issued < requests ? (++issued, true) : false; };
    // There is no warmup: every complete HTTP answer is timed and counted, whatever its status.
    auto done = [&](qint64 nanoseconds) {
        latencies.push_back(nanoseconds);
        if (++answered == requests)
            app.quit();
    };
    std::vector<std::unique_ptr<blbench::KeepAliveConnection>> connections;
    for (const Client& client : clients) {
        // Content-Length comes from the form's size, which KeepAliveConnection also relies on to
        // find where each answer ends.
        const QByteArray request = "POST /api/v2/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\nx-auth-token: " + client.token
            + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size())
            + "\r\n\r\n" + form;
        connections.push_back(std::make_unique<blbench::KeepAliveConnection>(request, quint16(server.baseUrl().port()),
                                                                             take, done, nullptr));
    }
    // Caps the run at five minutes, as in the timeline bench.
    QTimer::singleShot(300000, &app, &QCoreApplication::quit);
    app.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    connections.clear();

    qint64 spent = 0;
    // Sums each listener's drop in gold since its purchase.
    for (const Client& client : clients)
        spent += client.goldBefore - balance(api, client.token, "gold");
    const qint64 roomDiamonds = api.get("/room/queryById", {{"roomId", QString::number(roomId)}}, clients[0].token)
                                    .object().value("diamonds").toInteger();
    // One price per answered order: 20000 answers at price 10 expect 200000 gold spent and 200000
    // diamonds gained.
    const qint64 expected = qint64(latencies.size()) * price;

    std::sort(latencies.begin(), latencies.end());
    std::printf("gift orders, %d clients, %zu orders in %.2f s\n", clientCount, latencies.size(), seconds);
    std::printf("  %.0f orders/s, latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", double(latencies.size()) / seconds,
                double(blbench::percentile(latencies, 50)) / 1e6, double(blbench::percentile(latencies, 99)) / 1e6,
                double(blbench::percentile(latencies, 100)) / 1e6);
    std::printf("  gold spent %lld, room diamonds gained %lld, expected %lld: %s\n", (long long)spent,
                (long long)(roomDiamonds - roomDiamondsBefore), (long long)expected,
                spent == expected && roomDiamonds - roomDiamondsBefore == expected ? "exact" : "WRONG");
    server.stop();
    // Exits 0 only when both the gold spent and the room's diamond gain equal the expected sum.
    return spent == expected && roomDiamonds - roomDiamondsBefore == expected ? 0 : 1;
}

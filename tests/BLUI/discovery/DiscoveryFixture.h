#pragma once
// What the discovery tests share: a loopback server that answers each API
// path with a reply the test sets (an empty page until then), records of
// rooms and hosts in the service's JSON form, the toasts on screen, and
// the router's table replaced by one that records what a screen opens.
#include "BLUI/Discovery/BLDiscoveryRoutes.h"

#include "support/LoopbackHttpServer.h"
#include "support/ScreenHarness.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace discoverytest {

// A room and its host as the feeds list them.
struct Card {
    qint64 roomId = 1;
    qint64 state = 4;
    QString title = QStringLiteral("夜听");
    double price = 0;
    QString backPic = QStringLiteral("");
    qint64 online = 0;
    qint64 watched = 0;
    qint64 bought = 0;
    qint64 startMs = 0;
    qint64 hostId = 7;
    QString hostName = QStringLiteral("晚风");
    QString avatar = QStringLiteral("");

    QJsonObject room() const;
    QJsonObject user() const;
    // {"userResp": ..., "roomResq": ..., "paid": false}
    QJsonObject record() const;
};

// {"data": [...]} as an envelope body.
QByteArray pageBody(const QJsonArray& records);
QJsonArray cards(int count, qint64 firstRoomId = 1);

// What a screen asked the router for.
struct Jump {
    QString kind;
    qint64 id = 0;
    bool force = false;
    bool hasClose = false;
    BLDiscoveryRoutes::CloseBlock close;
    BLDiscoveryRoutes::FailureBlock failure;
};

class DiscoveryTest : public ::testing::Test {
protected:
    using Handler = std::function<bltest::CannedReply(const bltest::RecordedRequest&)>;

    DiscoveryTest();
    ~DiscoveryTest() override;

    // The reply of every request whose path ends with the suffix
    // ("/room/homeTimeline"); later calls replace it.
    void answer(const QString& pathSuffix, Handler handler);
    void answer(const QString& pathSuffix, const bltest::CannedReply& reply);
    int requestCount(const QString& pathSuffix) const;
    QList<bltest::RecordedRequest> requestsTo(const QString& pathSuffix) const;
    // Waits until that many requests to the path arrived and lets the
    // answers be taken.
    bool waitForRequests(const QString& pathSuffix, int count, bltest::ScreenHarness& harness);
    static QStringList toasts(bltest::ScreenHarness& harness);
    static QString field(const bltest::RecordedRequest& request, const QString& name);

    bltest::LoopbackHttpServer server;
    QHash<QString, Handler> routes;
    QList<Jump> jumps;
    // Requests the server holds without an answer.
    int hung = 0;
};

// Removes Documents/discovery/discovery, or writes it.
void removeFeedCache();
void writeFeedCache(const QByteArray& bytes);
void writeFeedCache(const QJsonArray& records);

} // namespace discoverytest

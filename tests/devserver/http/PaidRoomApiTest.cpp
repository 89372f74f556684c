// Priced lives: only the host and those who paid hear them, enter them, and
// see the recording and playback records of one that ended.
#include "devserver/support/SharedServer.h"

#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// The demo data's priced live that ended, with a recording and three records.
constexpr qint64 kPricedEndedRoom = 10;
// The demo data's user number of the host of kPricedEndedRoom.
constexpr int kPricedRoomHost = 1;

// The room as the viewer's token sees it; the paid and videoUrl fields depend on who asks.
QJsonObject room(const Session& viewer, qint64 roomId)
{
    return api().get("/room/queryById", {{"roomId", text(roomId)}}, viewer.token).object();
}

Answer records(const Session& viewer, qint64 roomId)
{
    // One page of up to 60 records from cursor 0, enough to hold all three of the demo room.
    return api().get("/message/readMsg", {{"roomId", text(roomId)}, {"bizType", "1"}, {"pageSize", "60"}, {"cursor", "0"}},
                     viewer.token);
}

} // namespace

TEST(PaidRooms, ARecordingAndItsRecordsGoOnlyToTheHostAndPayers)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.demoUser(kPricedRoomHost);
    const Session stranger = server.signUp();
    const Session payer = server.signUp();
    server.payForRoom(payer, kPricedEndedRoom);
    // The host's view supplies the recording URL that every allowed viewer must also see.
    const QString recording = room(host, kPricedEndedRoom).value("videoUrl").toString();

    // session refers to the locals above, which outlive the loop.
    struct Viewer {
        const char* who;
        const Session& session;
        bool allowed;
    };
    for (const Viewer& viewer : {Viewer{"host", host, true}, Viewer{"payer", payer, true}, Viewer{"stranger", stranger, false}}) {
        SCOPED_TRACE(viewer.who);
        const QJsonObject seen = room(viewer.session, kPricedEndedRoom);
        // paid is true only for the payer; the host is allowed in without having paid.
        EXPECT_EQ(seen.value("paid").toBool(), viewer.session.uid == payer.uid);
        EXPECT_EQ(seen.value("videoUrl").toString(), viewer.allowed ? recording : QString());
        const Answer read = records(viewer.session, kPricedEndedRoom);
        if (viewer.allowed) {
            EXPECT_EQ(read.code, 200);
            EXPECT_EQ(read.list("data").size(), 3);
        } else {
            EXPECT_EQ(read.code, 403);
            EXPECT_EQ(read.msg, QString::fromUtf8("请先购买该直播"));
            EXPECT_TRUE(read.body.isNull());
        }
    }
}

TEST(PaidRooms, AnUnpaidOrderOpensNothing)
{
    SharedServer& server = SharedServer::get();
    const Session buyer = server.signUp();
    // An order is created but no payment is ever noticed for it.
    const Answer order = api().post("/order/create", {{"orderType", "3"}, {"roomId", text(kPricedEndedRoom)}, {"payChannel", "2"}},
                                    buyer.token);
    ASSERT_EQ(order.code, 200);
    EXPECT_FALSE(room(buyer, kPricedEndedRoom).value("paid").toBool());
    EXPECT_EQ(records(buyer, kPricedEndedRoom).code, 403);
    // Marking an order id that does not exist as paid answers 404.
    EXPECT_EQ(api().post("/dev/order/paid", {{"orderId", "99999999"}}).code, 404);
}

TEST(PaidRooms, OnlyPayersAreCountedIntoAPricedLive)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    // A price with extra zero decimals still names whole cents and is accepted.
    const qint64 roomId = server.createRoom(host, {{"price", "6.000000"}}).value("roomId").toInteger();
    ASSERT_EQ(api().post("/room/start", {{"roomId", text(roomId)}}, host.token).code, 200);
    const Session stranger = server.signUp();
    const Session payer = server.signUp();
    server.payForRoom(payer, roomId);

    const Answer refused = api().post("/room/countwatcher", {{"roomId", text(roomId)}}, stranger.token);
    EXPECT_EQ(refused.code, 403);
    EXPECT_EQ(refused.msg, QString::fromUtf8("请先购买该直播"));
    // Counting the payer makes them the room's first watcher.
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, payer.token).object().value("watchNumber").toInteger(), 1);
    // The host is counted in without paying.
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, host.token).code, 200);
}

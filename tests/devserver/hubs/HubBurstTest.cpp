// A member that floods its room cuts nobody else off: the hub takes a
// bounded number of its frames per turn, answers its requests past the
// link's budget (here: their bytes) with 4029, and judges the other
// members' links on what their sockets would not take, not on what one
// turn queued for them.
#include "HubClient.h"

#include "devserver/HubLink.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace devservertest;

namespace {

constexpr int kTooManyRequests = hubprotocol::code::kTooManyRequests;

// A link signed in to the IM hub as a new user, in the group.
struct RoomMember {
    Session session;
    HubClient link{"/ws/im"};

    explicit RoomMember(const Session& user) : session(user) { EXPECT_EQ(link.login(session), 0); }
};

QString sendFrame(const QString& groupId, qint64 id, const QByteArray& data)
{
    const QJsonObject element{{"type", "custom"}, {"data", QString::fromLatin1(data.toBase64())}};
    const QJsonObject request{{"id", id}, {"op", "send"}, {"groupId", groupId}, {"elements", QJsonArray{element}}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(HubBursts, TwoMembersFloodingARoomCutNobodyOffAndArePacedByTheirBudget)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const QString groupId = QString::number(server.createRoom(host).value("roomId").toInteger());
    std::vector<std::unique_ptr<RoomMember>> members;
    members.push_back(std::make_unique<RoomMember>(host));
    ASSERT_EQ(members[0]->link.code("createGroup", {{"groupId", groupId}, {"groupType", "AVChatRoom"}, {"groupName", groupId}}), 0);
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_unique<RoomMember>(server.signUp()));
        ASSERT_EQ(members.back()->link.code("joinGroup", {{"groupId", groupId}}), 0);
    }
    RoomMember& listener = *members[1];
    RoomMember* flooders[] = {members[3].get(), members[4].get()};

    // Each flooder writes 400 messages of 8 KB at once, together 6.4 MB
    // that every other member is to receive, while everybody reads as fast
    // as it can.
    constexpr int kBurst = 400;
    const QByteArray data(8 * 1024, 'x');
    const qint64 requestBytes = sendFrame(groupId, 1000, data).toUtf8().size();
    for (int i = 0; i < kBurst; ++i) {
        for (RoomMember* flooder : flooders)
            flooder->link.sendText(sendFrame(groupId, 1000 + i, data));
    }
    int accepted[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
        int refused = 0;
        for (int i = 0; i < kBurst; ++i) {
            const QJsonObject reply = flooders[f]->link.nextReply();
            ASSERT_EQ(reply.value("id").toInt(), 1000 + i) << "every request is answered, in order";
            const int code = reply.value("code").toInt(-1);
            ASSERT_TRUE(code == 0 || code == kTooManyRequests) << code;
            (code == 0 ? accepted[f] : refused) += 1;
        }
        EXPECT_GE(accepted[f], devserver::HubLink::kTextBurstBytes / requestBytes) << "a burst within the budget is taken whole";
        EXPECT_GT(refused, 0) << "the rest waits for the budget";
    }

    // Everybody stays and hears every accepted message of the others: the
    // host, the quiet listeners and each flooder the other's.
    const auto heard = [&](RoomMember& member, int expected) {
        return bltest::waitUntil([&] { return member.link.eventsNamed("message").size() >= expected || member.link.isClosed(); },
                                 std::chrono::seconds(20));
    };
    for (int m = 0; m < int(members.size()); ++m) {
        RoomMember& member = *members[m];
        const int expected = m == 3 ? accepted[1] : m == 4 ? accepted[0] : accepted[0] + accepted[1];
        heard(member, expected);
        EXPECT_FALSE(member.link.isClosed()) << "member " << m << " was cut off";
        EXPECT_EQ(member.link.eventsNamed("message").size(), expected) << "member " << m;
    }

    // A moment later the flooders' budget has room again.
    EXPECT_TRUE(bltest::waitUntil([&] { return flooders[0]->link.code("ping") == 0; }));
    EXPECT_EQ(listener.link.code("ping"), 0);
}

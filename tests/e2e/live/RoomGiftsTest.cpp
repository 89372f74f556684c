// Gifts between two real clients and a bmpeer listener: a listener with
// exactly enough gold sends one gift, every member sees it in its strip,
// its diamond count and its list, the service debits and credits it once;
// a second gift without the gold asks to charge and orders nothing; gift
// messages with a bad price or content change no count.
#include "TwoClientRoom.h"

#include "support/TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace e2etest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kCoffee = "咖啡";
constexpr qint64 kCoffeePrice = 10;
// The coffee is the third gift on sale: the third place of the top row,
// which the grid fills column by column.
constexpr int kCoffeeSlot = 4;

class RoomGiftsTest : public TwoClientRoomTest {
protected:
    // A third member of the room, a headless listener that prints what it
    // receives.
    std::unique_ptr<PeerProcess> peer()
    {
        auto peer = world().launch(QStringLiteral("bmpeer"),
                                   world().peerArguments(QStringLiteral("listen"), room->roomId(),
                                                         RoomWorld::listenerMobile(6)));
        if (peer && !peer->waitForKind(QStringLiteral("chat-entered"), 20s)) {
            ADD_FAILURE() << "bmpeer never got into the chat group\n" << peer->transcript();
            return nullptr;
        }
        return peer;
    }
    QJsonObject answerAs(const QString& mobile, const QString& path, const devservertest::Fields& query = {})
    {
        const auto login = world().api().login(mobile, QString::fromLatin1(RoomWorld::kSmsCode));
        return world().api().get(path, query, login.header("x-auth-token")).object();
    }
    qint64 roomDiamonds()
    {
        return answerAs(RoomWorld::listenerMobile(7), QStringLiteral("/room/queryById"),
                        {{"roomId", QString::number(room->roomId())}})
            .value(QStringLiteral("diamonds"))
            .toInteger();
    }
    QString diamondLabel(ClientProcess& client) { return TwoClientRoom::text(client, QStringLiteral("diamondCountLabel")); }
    void openGiftPanel()
    {
        room->listener.call(QStringLiteral("tap"), {{"name", "pictureOrGiftButton"}});
        ASSERT_TRUE(room->listener.waitFor({{"text", QJsonObject{{"name", "purchaseButton"}, {"contains", "金币"}}}}))
            << room->transcripts();
        ASSERT_TRUE(room->listener.waitFor({{"rows", QJsonObject{{"name", "collectionView"}, {"atLeast", 8}}}}))
            << room->transcripts();
    }
    void sendCoffee()
    {
        room->listener.call(QStringLiteral("tapRow"), {{"name", "collectionView"}, {"row", kCoffeeSlot}});
        room->listener.call(QStringLiteral("tap"), {{"name", "sendButton"}});
    }
};

TEST_F(RoomGiftsTest, AGiftReachesEveryMemberAndTheServiceOnce)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    auto third = peer();
    ASSERT_TRUE(third);
    ASSERT_EQ(world().api().post(QStringLiteral("/dev/user/gold"),
                                 {{"uid", room->listenerAccount().uid}, {"gold", QString::number(kCoffeePrice)}}).code,
              200);
    const qint64 diamondsBefore = roomDiamonds();
    const QString hostDiamonds = diamondLabel(room->host);

    openGiftPanel();
    EXPECT_EQ(TwoClientRoom::text(room->listener, QStringLiteral("purchaseButton")), QStringLiteral("充值：10金币"));
    sendCoffee();
    const QJsonObject row{{"text", QJsonObject{{"name", "contentLabel"}, {"equals", "送了一个咖啡"}}}};
    EXPECT_TRUE(room->listener.waitFor(row)) << room->transcripts();
    EXPECT_TRUE(room->host.waitFor(row)) << room->transcripts();
    const QString raised = QString::number(hostDiamonds.toLongLong() + kCoffeePrice);
    for (ClientProcess* client : {&room->host, &room->listener}) {
        EXPECT_TRUE(client->waitFor({{"text", QJsonObject{{"name", "diamondCountLabel"}, {"equals", raised}}}}))
            << room->transcripts();
        // The list shows new lines on the room's next state tick.
        const QString line = room->listenerAccount().nickname + QStringLiteral("：我送了播主一个咖啡");
        EXPECT_TRUE(bltest::waitUntil([&] { return TwoClientRoom::lines(*client).contains(line); }, 15s))
            << TwoClientRoom::lines(*client).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(room->listener.waitFor({{"text", QJsonObject{{"name", "purchaseButton"}, {"equals", "充值：0金币"}}}}))
        << room->transcripts();
    const auto announced = third->waitFor([](const QJsonObject& line) {
        const QJsonObject message = line.value(QStringLiteral("message")).toObject();
        return line.value(QStringLiteral("kind")).toString() == QStringLiteral("message")
               && message.value(QStringLiteral("t")).toString() == QStringLiteral("220");
    });
    ASSERT_TRUE(announced) << third->transcript();
    const QJsonObject content = announced->value(QStringLiteral("message")).toObject().value(QStringLiteral("c")).toObject();
    EXPECT_EQ(content.value(QStringLiteral("name")).toString(), QString::fromUtf8(kCoffee));
    EXPECT_EQ(content.value(QStringLiteral("price")).toInteger(), kCoffeePrice);
    EXPECT_TRUE(content.value(QStringLiteral("pic")).toString().contains(QStringLiteral("/files/")));
    EXPECT_EQ(roomDiamonds(), diamondsBefore + kCoffeePrice);

    // No gold left: the alert, the charge page, and no order. A fault armed
    // for the next order shows whether one came: it is still there for
    // the test's own order afterwards.
    ASSERT_EQ(world().api().post(QStringLiteral("/dev/fault"),
                                 {{"path", "/order/create"}, {"code", "599"}, {"msg", "probe"}}).code,
              200);
    sendCoffee();
    ASSERT_TRUE(room->listener.waitFor({{"alert", true}})) << room->transcripts();
    const QJsonObject alert = room->listener.call(QStringLiteral("alert"));
    EXPECT_EQ(alert.value(QStringLiteral("title")).toString(), QStringLiteral("余额不足"));
    room->listener.call(QStringLiteral("alertTap"), {{"button", 1}});
    EXPECT_TRUE(room->listener.waitFor({{"top", "BLChargeViewController"}})) << room->transcripts();
    EXPECT_EQ(roomDiamonds(), diamondsBefore + kCoffeePrice);
    const auto login = world().api().login(room->listenerAccount().mobile, QString::fromLatin1(RoomWorld::kSmsCode));
    const QByteArray token = login.header("x-auth-token");
    const auto probe = world().api().post(QStringLiteral("/order/create"),
                                          {{"orderType", "2"}, {"goodsId", "3"},
                                           {"roomId", QString::number(room->roomId())},
                                           {"receiveId", room->hostAccount().uid}},
                                          token);
    EXPECT_EQ(probe.code, 599) << "an order reached the service after the alert";
    EXPECT_EQ(world().api().get(QStringLiteral("/account/balance"), {}, token).object().value("gold").toInteger(), 0);
}

TEST_F(RoomGiftsTest, AGiftMessageWithoutAGiftOrderReachesNobody)
{
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    auto third = peer();
    ASSERT_TRUE(third);
    const QString hostDiamonds = diamondLabel(room->host);
    const QString listenerDiamonds = diamondLabel(room->listener);
    // A member who ordered nothing announces gifts of any price and content.
    third->command(QStringLiteral(R"(message 220 {"name": "火箭", "pic": "", "price": 9223372036854775807})"));
    third->command(QStringLiteral("message 220 \"一朵花\""));
    third->command(QStringLiteral(R"(message 220 {"name": "负数", "pic": "", "price": -5})"));
    third->command(QStringLiteral("message 200 \"送完了\""));
    // The comment sent after them is listed: the gifts would be by then.
    for (ClientProcess* client : {&room->host, &room->listener})
        EXPECT_TRUE(bltest::waitUntil(
            [&] { return TwoClientRoom::lines(*client).join(QString()).contains(QStringLiteral("送完了")); }, 15s))
            << room->transcripts();
    EXPECT_EQ(diamondLabel(room->host), hostDiamonds);
    EXPECT_EQ(diamondLabel(room->listener), listenerDiamonds);
    for (ClientProcess* client : {&room->host, &room->listener}) {
        const QString lines = TwoClientRoom::lines(*client).join(QLatin1Char('\n'));
        for (const char* gift : {"火箭", "一朵花", "负数", "我送了播主一个"})
            EXPECT_FALSE(lines.contains(QString::fromUtf8(gift))) << gift << "\n" << lines.toStdString();
    }
}

} // namespace

// Room chat groups on the IM hub: who creates them, membership, counts and
// lists, and messages stamped with their authenticated sender.
#include "HubClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

QString groupOf(const QJsonObject& room)
{
    // A room's group id is its numeric "roomId" in decimal: roomId 100001 gives "100001".
    return QString::number(room.value("roomId").toInteger());
}

QJsonObject customElement(const QByteArray& data)
{
    // Custom element data travels as base64 text.
    return {{"type", "custom"}, {"data", QString::fromLatin1(data.toBase64())}};
}

QJsonObject sendArgs(const QString& groupId, const QByteArray& data)
{
    return {{"groupId", groupId}, {"elements", QJsonArray{customElement(data)}}};
}

QByteArray dataOf(const QJsonObject& message)
{
    // Inverse of customElement for the first element of a message: its base64 "data" decoded back
    // to bytes.
    return QByteArray::fromBase64(message.value("elements").toArray().first().toObject().value("data").toString().toLatin1());
}

// A host signed in to the IM hub with a chat group for a new room of its own.
struct HostedGroup {
    // Members are initialized in declaration order, so host exists before its room is created, and
    // room before groupId is read from it; reordering these fields would read an empty room.
    Session host = SharedServer::get().makeHost();
    QJsonObject room = SharedServer::get().createRoom(host);
    QString groupId = groupOf(room);
    // The link opens during member initialization, before the constructor body signs it in.
    HubClient link{"/ws/im"};

    HostedGroup()
    {
        // EXPECT rather than ASSERT, since a constructor cannot return out of the test; a failure
        // is recorded and the test continues.
        EXPECT_EQ(link.login(host), 0);
        EXPECT_EQ(link.code("createGroup", {{"groupId", groupId}, {"groupType", "AVChatRoom"}, {"groupName", groupId}}), 0);
    }
};

// A new user signed in to the IM hub.
struct Member {
    Session session;
    // Declared after session, so the user record exists before the link opens.
    HubClient link{"/ws/im"};

    explicit Member(const QString& nickname = QStringLiteral("听众"))
        : session(SharedServer::get().signUp(nickname))
    {
        EXPECT_EQ(link.login(session), 0);
    }
    // The hub's answer code for joining, 0 on success.
    int join(const QString& groupId) { return link.code("joinGroup", {{"groupId", groupId}}); }
};

int create(HubClient& link, const QString& groupId, const QString& type = "AVChatRoom")
{
    // The same createGroup request HostedGroup sends, with the group type open to change.
    return link.code("createGroup", {{"groupId", groupId}, {"groupType", type}, {"groupName", groupId}});
}

} // namespace

TEST(ImGroups, OnlyTheHostOfTheBackendRoomCreatesItsGroup)
{
    HostedGroup hosted;
    const Session otherHost = SharedServer::get().makeHost();
    // A second host with a room of its own and its own signed-in link.
    const QString othersRoom = groupOf(SharedServer::get().createRoom(otherHost));
    HubClient other("/ws/im");
    ASSERT_EQ(other.login(otherHost), 0);

    struct Case {
        const char* name;
        HubClient* link;
        QString groupId;
        QString type;
        int code;
    };
    // 10025 is creating one's own existing group again; 10021 is a group the caller does not host;
    // 10015 is an id with no room behind it, numeric or not; 10004 is a wrong group type, even
    // from othersRoom's own host, or an empty id.
    const Case cases[] = {
        {"the host again", &hosted.link, hosted.groupId, "AVChatRoom", 10025},
        {"another user, existing group", &other, hosted.groupId, "AVChatRoom", 10021},
        {"the host, another's room", &hosted.link, othersRoom, "AVChatRoom", 10021},
        {"no such room", &hosted.link, "999999999", "AVChatRoom", 10015},
        {"not a room id", &hosted.link, "abc", "AVChatRoom", 10015},
        {"another group type", &other, othersRoom, "Public", 10004},
        {"empty id", &hosted.link, "", "AVChatRoom", 10004},
    };
    for (const Case& c : cases)
        EXPECT_EQ(create(*c.link, c.groupId, c.type), c.code) << c.name;
}

TEST(ImGroups, JoinAndQuitAnswerTheirCodesAndTellTheMembers)
{
    HostedGroup hosted;
    Member listener(QStringLiteral("小明"));
    // Before joining: an unknown group is 10010, and quitting a group one is not in is 10007.
    EXPECT_EQ(listener.join("123456789"), 10010);
    EXPECT_EQ(listener.link.code("quitGroup", {{"groupId", hosted.groupId}}), 10007);

    ASSERT_EQ(listener.join(hosted.groupId), 0);
    // The host hears the join as tip 1, listing the listener's uid with its nickname as the
    // nameCard.
    const QJsonObject joined = hosted.link.waitEvent("memberUpdate");
    EXPECT_EQ(joined.value("tip").toInt(), 1);
    EXPECT_EQ(joined.value("groupId").toString(), hosted.groupId);
    const QJsonObject member = joined.value("members").toArray().first().toObject();
    EXPECT_EQ(member.value("member").toString(), QString::number(listener.session.uid));
    EXPECT_EQ(member.value("nameCard").toString(), QStringLiteral("小明"));

    // Joining again is no change: no second tip reaches the host.
    EXPECT_EQ(listener.join(hosted.groupId), 0);
    // The ping's reply serves as a barrier: any event caused by the second join would be in by
    // then, so an empty list means none came.
    ASSERT_EQ(hosted.link.code("ping"), 0);
    EXPECT_TRUE(hosted.link.eventsNamed("memberUpdate").isEmpty());

    ASSERT_EQ(listener.link.code("quitGroup", {{"groupId", hosted.groupId}}), 0);
    // Quitting sends tip 2; quitting again is 10007 once more.
    EXPECT_EQ(hosted.link.waitEvent("memberUpdate").value("tip").toInt(), 2);
    EXPECT_EQ(listener.link.code("quitGroup", {{"groupId", hosted.groupId}}), 10007);
}

TEST(ImGroups, OnlyTheOwnerDismissesAndTheMembersHearIt)
{
    HostedGroup hosted;
    Member listener;
    ASSERT_EQ(listener.join(hosted.groupId), 0);
    // A member who does not own the group cannot dismiss it: 10007.
    EXPECT_EQ(listener.link.code("deleteGroup", {{"groupId", hosted.groupId}}), 10007);

    ASSERT_EQ(hosted.link.code("deleteGroup", {{"groupId", hosted.groupId}}), 0);
    // Members hear the dismissal as a "system" message whose groupSystem element has kind 5 and
    // names the group.
    const QJsonObject notice = listener.link.waitEvent("message");
    EXPECT_EQ(notice.value("conversation").toString(), "system");
    const QJsonObject element = notice.value("elements").toArray().first().toObject();
    EXPECT_EQ(element.value("type").toString(), "groupSystem");
    EXPECT_EQ(element.value("kind").toInt(), 5);
    EXPECT_EQ(element.value("groupId").toString(), hosted.groupId);

    // The dismissed group is gone: joining and deleting again both answer 10010.
    EXPECT_EQ(listener.join(hosted.groupId), 10010);
    EXPECT_EQ(hosted.link.code("deleteGroup", {{"groupId", hosted.groupId}}), 10010);
}

TEST(ImGroups, OutliveARestartOfTheServiceWithoutMembersButADismissedGroupStaysGone)
{
    QString kept;
    QString dismissed;
    Session host;
    {
        // Both links close at the end of this scope, so the service restarts with no members in
        // either group.
        HostedGroup hosted;
        HostedGroup gone;
        ASSERT_EQ(gone.link.code("deleteGroup", {{"groupId", gone.groupId}}), 0);
        kept = hosted.groupId;
        dismissed = gone.groupId;
        host = hosted.host;
    }
    // On failure, prints the service's standard error to show why the restart did not come up.
    ASSERT_TRUE(SharedServer::get().process().restart()) << SharedServer::get().process().standardError().toStdString();

    Member member;
    EXPECT_EQ(member.join(kept), 0) << "the group is still there";
    EXPECT_EQ(member.join(dismissed), 10010);
    HubClient link("/ws/im");
    ASSERT_EQ(link.login(host), 0);
    // The host still owns the kept group after the restart, so creating it again is 10025.
    EXPECT_EQ(create(link, kept), 10025) << "and still the host's";
    const QJsonObject members = link.call("groupMembers", {{"groupId", kept}, {"nextSeq", 0}});
    EXPECT_EQ(members.value("members").toArray().size(), 2) << "the member and the host who came back";
}

TEST(ImGroups, CountsAndListsTheMembersInJoinOrder)
{
    HostedGroup hosted;
    Member first(QStringLiteral("甲"));
    Member second(QStringLiteral("乙"));
    ASSERT_EQ(first.join(hosted.groupId), 0);
    ASSERT_EQ(second.join(hosted.groupId), 0);

    // The unknown id 424242 is left out of "groups" rather than failing the request; memberNum 3
    // counts the host and both members.
    const QJsonObject info = second.link.call("groupInfo", {{"groupIds", QJsonArray{hosted.groupId, "424242"}}});
    ASSERT_EQ(info.value("groups").toArray().size(), 1);
    EXPECT_EQ(info.value("groups").toArray().first().toObject().value("memberNum").toInt(), 3);

    const QJsonObject list = first.link.call("groupMembers", {{"groupId", hosted.groupId}, {"nextSeq", 0}});
    ASSERT_EQ(list.value("code").toInt(), 0);
    const QJsonArray members = list.value("members").toArray();
    // The host comes first, then the members in join order.
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0].toObject().value("member").toString(), QString::number(hosted.host.uid));
    EXPECT_EQ(members[1].toObject().value("nameCard").toString(), QStringLiteral("甲"));
    EXPECT_EQ(members[2].toObject().value("nameCard").toString(), QStringLiteral("乙"));
    EXPECT_GT(members[2].toObject().value("joinTime").toInteger(), 0);
    // All three members fit in one page, so "nextSeq" comes back 0.
    EXPECT_EQ(list.value("nextSeq").toInteger(), 0);
}

TEST(ImGroups, AMemberWhoseLinkDropsLeavesTheGroup)
{
    HostedGroup hosted;
    {
        // Leaving this scope destroys the Member, which aborts its link without quitting the
        // group.
        Member listener;
        ASSERT_EQ(listener.join(hosted.groupId), 0);
        ASSERT_EQ(hosted.link.waitEvent("memberUpdate").value("tip").toInt(), 1);
    }
    EXPECT_EQ(hosted.link.waitEvent("memberUpdate").value("tip").toInt(), 2);
    const QJsonObject info = hosted.link.call("groupInfo", {{"groupIds", QJsonArray{hosted.groupId}}});
    // Only the host is left, so memberNum is 1.
    EXPECT_EQ(info.value("groups").toArray().first().toObject().value("memberNum").toInt(), 1);
}

TEST(ImGroups, AnAccountSignedInElsewhereKeepsItsGroups)
{
    HostedGroup hosted;
    Member listener;
    ASSERT_EQ(listener.join(hosted.groupId), 0);
    HubClient elsewhere("/ws/im");
    ASSERT_EQ(elsewhere.login(listener.session), 0);
    // The old link is closed with 4001, yet the new link receives the group's messages without
    // joining, so the membership follows the account.
    ASSERT_EQ(listener.link.waitClosed(), 4001);

    ASSERT_EQ(hosted.link.code("send", sendArgs(hosted.groupId, "still here?")), 0);
    EXPECT_EQ(dataOf(elsewhere.waitEvent("message")), "still here?");
}

TEST(ImMessages, AreStampedWithTheAuthenticatedSender)
{
    HostedGroup hosted;
    Member listener;
    ASSERT_EQ(listener.join(hosted.groupId), 0);

    // The payload's "u" and the "sender" and "from" fields all try to pass the message off as
    // something other than the listener's.
    QJsonObject forged = sendArgs(hosted.groupId, R"({"t":"200","u":"1","c":"hi"})");
    forged.insert("sender", QString::number(hosted.host.uid));
    forged.insert("from", QString::number(hosted.host.uid));
    const QJsonObject sent = listener.link.call("send", forged);
    ASSERT_EQ(sent.value("code").toInt(), 0);
    // The reply names the authenticated sender and gives the message a "msgId".
    EXPECT_EQ(sent.value("sender").toString(), QString::number(listener.session.uid));
    EXPECT_FALSE(sent.value("msgId").toString().isEmpty());

    const QJsonObject received = hosted.link.waitEvent("message");
    EXPECT_EQ(received.value("sender").toString(), QString::number(listener.session.uid));
    EXPECT_EQ(received.value("conversation").toString(), "group");
    EXPECT_EQ(received.value("groupId").toString(), hosted.groupId);
    // Receivers see the same "msgId" that the sender's reply carried.
    EXPECT_EQ(received.value("msgId").toString(), sent.value("msgId").toString());
    const QJsonObject message = QJsonDocument::fromJson(dataOf(received)).object();
    EXPECT_EQ(message.value("t").toString(), "200");
    EXPECT_EQ(message.value("u").toString(), "1") << "the receivers drop a message whose \"u\" is not its sender";
    EXPECT_EQ(message.value("c").toString(), "hi");
    // The sender does not hear its own message back from the hub.
    ASSERT_EQ(listener.link.code("ping"), 0);
    EXPECT_TRUE(listener.link.eventsNamed("message").isEmpty());
}

TEST(ImMessages, ArriveInTheOrderTheyWereSentAtFullSpeed)
{
    HostedGroup hosted;
    Member listener;
    ASSERT_EQ(listener.join(hosted.groupId), 0);
    constexpr int kCount = 100;
    // Raw frames sent without waiting, so all 100 requests are in flight at once; ids from 1000 on
    // stay clear of call's ids, and their replies pile up unread.
    for (int i = 0; i < kCount; ++i) {
        QJsonObject args = sendArgs(hosted.groupId, QByteArray::number(i));
        args.insert("id", 1000 + i);
        args.insert("op", "send");
        hosted.link.sendText(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    }
    for (int i = 0; i < kCount; ++i) {
        // waitEvent takes the earliest matching event, so the i-th message must carry the number
        // i.
        const QJsonObject received = listener.link.waitEvent("message");
        ASSERT_EQ(dataOf(received), QByteArray::number(i));
    }
}

TEST(ImMessages, AreCappedInSizeAndShape)
{
    HostedGroup hosted;
    // The limit is on decoded bytes: 8192 and 8193 bytes both give base64 text of 10924
    // characters, yet only the longer one is refused with 80002.
    EXPECT_EQ(hosted.link.code("send", sendArgs(hosted.groupId, QByteArray(8 * 1024, 'x'))), 0);
    EXPECT_EQ(hosted.link.code("send", sendArgs(hosted.groupId, QByteArray(8 * 1024 + 1, 'x'))), 80002);
    struct Case {
        const char* name;
        QJsonValue elements;
    };
    // Every shape here is refused with 10004.
    const Case cases[] = {
        {"no elements", QJsonArray()},
        {"not a list", QJsonValue("text")},
        {"unknown kind", QJsonArray{QJsonObject{{"type", "image"}, {"data", ""}}}},
        {"data not base64", QJsonArray{QJsonObject{{"type", "custom"}, {"data", "@@@"}}}},
        {"data a number", QJsonArray{QJsonObject{{"type", "custom"}, {"data", 5}}}},
        {"text a list", QJsonArray{QJsonObject{{"type", "text"}, {"text", QJsonArray()}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosted.link.code("send", {{"groupId", hosted.groupId}, {"elements", c.elements}}), 10004) << c.name;
}

TEST(ImMessages, OnlyMembersSendIntoAGroup)
{
    HostedGroup hosted;
    Member outsider;
    // A non-member is refused with 10007, an unknown group with 10010, and the member list with
    // 10007 as well.
    EXPECT_EQ(outsider.link.code("send", sendArgs(hosted.groupId, "hello")), 10007);
    EXPECT_EQ(outsider.link.code("send", sendArgs("777777777", "hello")), 10010);
    EXPECT_EQ(outsider.link.code("groupMembers", {{"groupId", hosted.groupId}}), 10007);
}

namespace {

// What the members receive of one room message the sender sends.
QJsonObject relayed(Member& from, HubClient& to, const QString& groupId, const QJsonObject& message)
{
    // The message object travels as the custom element's data.
    const QJsonObject sent = from.link.call("send", sendArgs(groupId, QJsonDocument(message).toJson()));
    EXPECT_EQ(sent.value("code").toInt(), 0);
    // Returns the next "message" event on the receiving link, decoded back from JSON.
    return QJsonDocument::fromJson(dataOf(to.waitEvent("message"))).object();
}

QJsonObject giftMessage(const Session& sender, const QJsonObject& content)
{
    // "t" is "220" as a string, and "c" carries whatever content the sender claims.
    return {{"t", "220"}, {"u", QString::number(sender.uid)}, {"n", "x"}, {"a", ""}, {"c", content}};
}

int placeGift(const Session& buyer, qint64 goodsId, const QJsonObject& room)
{
    // Returns the HTTP status; the receiver of the gift is the room's "uid".
    return api().post("/order/create", {{"orderType", "2"}, {"goodsId", text(goodsId)}, {"roomId", text(room.value("roomId").toInteger())},
                                        {"receiveId", text(room.value("uid").toInteger())}}, buyer.token).code;
}

} // namespace

TEST(ImMessages, CarryTheSendersOwnNameAndAvatarWhateverTheySay)
{
    HostedGroup hosted;
    Member listener(QStringLiteral("小红"));
    ASSERT_EQ(listener.join(hosted.groupId), 0);
    // The listener claims the host's nickname and an avatar address of its own choosing.
    const QJsonObject forged{{"t", "200"}, {"u", QString::number(listener.session.uid)},
                             {"n", hosted.host.user.value("nickname").toString()},
                             {"a", "http://127.0.0.1:1/files/host.png"}, {"c", "我是播主"}};
    const QJsonObject comment = relayed(listener, hosted.link, hosted.groupId, forged);
    // The hub replaces "n" and "a" with the listener's own profile, while "u" and "c" pass through
    // as sent.
    EXPECT_EQ(comment.value("n").toString(), QStringLiteral("小红"));
    EXPECT_EQ(comment.value("a").toString(), "") << "the listener has no avatar";
    EXPECT_EQ(comment.value("u").toString(), QString::number(listener.session.uid));
    EXPECT_EQ(comment.value("c").toString(), QStringLiteral("我是播主"));

    // Without a name at all, and with "t" as a number, it is the same.
    const QJsonObject bare = relayed(listener, hosted.link, hosted.groupId, {{"t", 210}, {"u", QString::number(listener.session.uid)}});
    EXPECT_EQ(bare.value("n").toString(), QStringLiteral("小红"));
    // "a" is still filled in, even though the listener has no avatar.
    EXPECT_TRUE(bare.contains("a"));

    // A new name and avatar show from the next message on.
    const Answer updated = api().upload("/user/setUserInfo", {{"nickname", QStringLiteral("小蓝")}},
                                        {{"multipartFile", "head.png", "image/png", pngBytes(16, 5)}}, listener.session.token);
    ASSERT_EQ(updated.code, 200);
    const QJsonObject renamed = relayed(listener, hosted.link, hosted.groupId, forged);
    EXPECT_EQ(renamed.value("n").toString(), QStringLiteral("小蓝"));
    EXPECT_EQ(renamed.value("a").toString(), updated.object().value("headPortraitUrl").toString());
}

TEST(ImMessages, AGiftGoesOutOnlyForTheSendersGiftOrderInThatRoom)
{
    SharedServer& server = SharedServer::get();
    HostedGroup hosted;
    const QJsonObject otherRoom = server.createRoom(hosted.host);
    Member listener;
    ASSERT_EQ(listener.join(hosted.groupId), 0);
    // Credits the listener with gold so the gift orders below can be placed.
    ASSERT_EQ(api().post("/dev/user/gold", {{"uid", text(listener.session.uid)}, {"gold", "100"}}).code, 200);
    const QJsonObject forgedContent{{"name", "火箭"}, {"pic", "http://127.0.0.1:1/x.png"}, {"price", 9223372036854775807LL}};

    // No order: refused, and nobody hears of it.
    const auto trySend = [&] { return listener.link.code("send", sendArgs(hosted.groupId, QJsonDocument(giftMessage(listener.session, forgedContent)).toJson())); };
    // Without any order, the gift message is refused with 10007.
    EXPECT_EQ(trySend(), 10007);
    // An order in another room opens no gift in this one.
    ASSERT_EQ(placeGift(listener.session, 3, otherRoom), 200);
    // An order placed in the other room still leaves this room's gift refused.
    EXPECT_EQ(trySend(), 10007);

    ASSERT_EQ(placeGift(listener.session, 3, hosted.room), 200);
    const QJsonObject gift = relayed(listener, hosted.link, hosted.groupId, giftMessage(listener.session, forgedContent));
    QJsonObject goods;
    // Looks up goods 3 in the list for typeId 1, to know the content the hub should write.
    for (const QJsonValue& listed : api().get("/goods/list", {{"typeId", "1"}}).list("list")) {
        if (listed.toObject().value("id").toInteger() == 3)
            goods = listed.toObject();
    }
    ASSERT_FALSE(goods.isEmpty());
    // The hub replaces the gift's name, picture and price with those of the goods that were
    // ordered, so the forged int64-max price never reaches the host.
    const QJsonObject content = gift.value("c").toObject();
    EXPECT_EQ(content.value("name").toString(), goods.value("name").toString()) << "the gift the order bought";
    EXPECT_EQ(content.value("pic").toString(), goods.value("pic").toString());
    EXPECT_EQ(content.value("price").toInteger(), goods.value("price").toInteger());
    // One order, one gift message.
    EXPECT_EQ(trySend(), 10007);
    ASSERT_EQ(listener.link.code("ping"), 0);
    // The ping serves as a barrier; no refused gift reached the host.
    EXPECT_TRUE(hosted.link.eventsNamed("message").isEmpty());

    // Two orders, then two gifts, whatever "t" looks like.
    ASSERT_EQ(placeGift(listener.session, 3, hosted.room), 200);
    ASSERT_EQ(placeGift(listener.session, 3, hosted.room), 200);
    // Two orders allow two gifts, whether "t" is the number 220 or the padded string " 0220 ".
    for (const QJsonValue& type : {QJsonValue(220), QJsonValue(" 0220 ")}) {
        QJsonObject message = giftMessage(listener.session, forgedContent);
        message.insert("t", type);
        EXPECT_EQ(relayed(listener, hosted.link, hosted.groupId, message).value("c").toObject().value("price").toInteger(),
                  goods.value("price").toInteger());
    }
    // Both orders are used up, so the next send is refused again.
    EXPECT_EQ(trySend(), 10007);
}

/*
 * Drives BMIMManagerImp over FakeIMClient instances that share one FakeIMService, so several
 * signed-in peers can create, join and leave the same group. Client operations finish on the
 * fake's side; run() and waitIdle() wait for them before results are read. Incoming messages enter
 * through the fake client, are converted to BMIMMessage and reach delegates that record whether
 * each call came on the main thread. The tests cover the stored login settings, rooms, exits,
 * member queries, message conversion, batch order and the weakly held delegate set.
 */
#include "realtime/BMIMManagerImp.h"

#include "platform/Dispatch.h"
#include "sdk/im/FakeIMClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace sdk::im;

namespace {

// Fixed settings that the login test expects to see passed on, the app id also as decimal text.
constexpr int kAppId = 1400012345;
const QString kAccountType = QStringLiteral("3162");

struct RecordingDelegate : BMIMManagerDelegate {
    QList<QList<BMIMMessage>> batches;
    int forceOfflineCount = 0;
    int tokenExpiredCount = 0;
    // Stays true only while every callback so far has come on the main thread; one call from
    // elsewhere clears it for good.
    bool allOnMain = true;
    // Optional hook run after each recorded batch, used to change the delegate set from inside a
    // delivery.
    std::function<void()> onReceive;

    void receivedMessage(const QList<BMIMMessage>& messages) override
    {
        allOnMain = allOnMain && platform::dispatch::isMainThread();
        batches.append(messages);
        if (onReceive)
            onReceive();
    }
    void forceOffline() override
    {
        allOnMain = allOnMain && platform::dispatch::isMainThread();
        ++forceOfflineCount;
    }
    void tokenExpired() override
    {
        allOnMain = allOnMain && platform::dispatch::isMainThread();
        ++tokenExpiredCount;
    }
};

// A signed-in manager over its own fake client.
struct Peer {
    // Declared before manager, because members are built in declaration order and manager is
    // constructed from client.
    std::shared_ptr<FakeIMClient> client;
    BMIMManagerImp manager;
    // Owned here because the manager keeps delegates only weakly, as DelegatesAreHeldWeakly shows.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    Peer(const std::shared_ptr<FakeIMService>& service, const QString& uid)
        : client(std::make_shared<FakeIMClient>(service)), manager(client)
    {
        manager.addDelegate(delegate);
        manager.initIm(kAppId, kAccountType);
        // Login must answer 0. The signature is "sig-" plus the uid, so peer "2002" signs in with
        // "sig-2002".
        EXPECT_EQ(run([&](auto cb) { manager.login(uid, QStringLiteral("sig-") + uid, cb); }), 0);
    }

    // Starts one asynchronous operation and returns its code, or -1 if the callback never ran. The
    // result is atomic because the callback may run off the test thread; waitIdle() makes the read
    // come after it.
    int run(const std::function<void(std::function<void(int)>)>& op)
    {
        std::atomic<int> result{-1};
        op([&result](int code) { result = code; });
        client->waitIdle();
        return result;
    }
};

// A group message with a fixed id, sender "77" and timestamp, so the conversion test can check
// each copied field.
Message groupMessage(const QString& group, QList<Element> elements)
{
    Message message;
    message.msgId = QStringLiteral("m1");
    message.sender = QStringLiteral("77");
    message.timestamp = QDateTime::fromSecsSinceEpoch(1700000000);
    message.conversationType = ConversationType::Group;
    message.receiver = group;
    message.elements = std::move(elements);
    return message;
}

// A system message with no sender or group; only its elements decide what it converts to.
Message systemMessage(QList<Element> elements)
{
    Message message;
    message.conversationType = ConversationType::System;
    message.elements = std::move(elements);
    return message;
}

class BMIMManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeIMService> service = std::make_shared<FakeIMService>();
    // Every test starts with host "1001" already signed in. Further peers join through the same
    // service.
    Peer host{service, QStringLiteral("1001")};

    // The batches delivered for one incoming list of messages.
    QList<BMIMMessage> deliver(Peer& peer, const QList<Message>& messages)
    {
        // Waits for the batch count to grow, not for content, so an empty incoming list still
        // yields its own empty batch.
        const auto before = peer.delegate->batches.size();
        peer.client->deliverIncoming(messages);
        EXPECT_TRUE(bltest::waitUntil([&] { return peer.delegate->batches.size() > before; }));
        return peer.delegate->batches.last();
    }
};

} // namespace

TEST_F(BMIMManagerTest, LoginHandsTheStoredApplicationSettingsToTheClient)
{
    // The app id reaches the client twice: as a number and as its decimal text appidAt3rd. The
    // client is also expected at log level 0.
    const LoginParam param = host.client->lastLoginParam();
    EXPECT_EQ(param.identifier, "1001");
    EXPECT_EQ(param.userSig, "sig-1001");
    EXPECT_EQ(param.accountType, kAccountType);
    EXPECT_EQ(param.appidAt3rd, "1400012345");
    EXPECT_EQ(param.sdkAppId, kAppId);
    EXPECT_EQ(host.client->lastSdkAppId(), kAppId);
    EXPECT_EQ(host.client->logLevel(), 0);
}

TEST_F(BMIMManagerTest, LoginFailureReportsTheServiceCodeUnchanged)
{
    host.client->failNext(FakeIMClient::Op::Login, 70001);
    // The service's failure code 70001 comes back as it is, with no mapping.
    EXPECT_EQ(host.run([&](auto cb) { host.manager.login("1001", "old", cb); }), 70001);
}

TEST_F(BMIMManagerTest, LogoutForgetsTheSessionBeforeTheServiceAnswers)
{
    // A room is created first so that groupId has a value to clear.
    host.run([&](auto cb) { host.manager.createRoom("555", cb); });
    int code = -1;
    // The callback is not awaited. The session fields must already be empty when logout returns,
    // before the fake service answers.
    host.manager.logout([&](int c) { code = c; });
    EXPECT_TRUE(host.manager.uid().isEmpty());
    EXPECT_TRUE(host.manager.accountType().isEmpty());
    EXPECT_EQ(host.manager.appID(), 0);
    EXPECT_TRUE(host.manager.groupId().isEmpty());
    host.client->waitIdle();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host.client->getLoginUser().isEmpty());
}

TEST_F(BMIMManagerTest, HostCreatesAnAVChatRoomAndCanSendIntoIt)
{
    EXPECT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    EXPECT_TRUE(host.manager.isHost());
    EXPECT_EQ(host.manager.groupId(), "555");
    EXPECT_EQ(service->groupType("555"), "AVChatRoom");
    EXPECT_TRUE(host.manager.hasChatRoomConversation());
}

TEST_F(BMIMManagerTest, HostWhoseGroupExistsGetsTheCodeAndStillReachesListeners)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    Peer listener(service, "2002");
    ASSERT_EQ(listener.run([&](auto cb) { listener.manager.enterRoom("555", cb); }), 0);

    // Creating a group the host already owns answers kGroupIdUsedBySelf. Yet the group is still
    // usable, as the listener receiving the next send shows.
    EXPECT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), code::kGroupIdUsedBySelf);
    host.manager.sendCumtomMessage(R"({"t":"200"})");
    ASSERT_TRUE(bltest::waitUntil([&] { return !listener.delegate->batches.isEmpty(); }));
    const BMIMMessage received = listener.delegate->batches.last().value(0);
    EXPECT_EQ(received.type, BMIMMessage::Custom);
    EXPECT_EQ(received.customData, R"({"t":"200"})");
    EXPECT_EQ(received.from, "1001");
    // On the receiving side isOwner is false; only the sender's own echo sets it.
    EXPECT_FALSE(received.isOwner);
}

TEST_F(BMIMManagerTest, SentMessageEchoesToTheSendersOwnDelegates)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    host.manager.sendCumtomMessage("{}");
    ASSERT_TRUE(bltest::waitUntil([&] { return !host.delegate->batches.isEmpty(); }));
    ASSERT_EQ(host.delegate->batches.last().size(), 1);
    EXPECT_TRUE(host.delegate->batches.last()[0].isOwner);
    EXPECT_EQ(host.delegate->batches.last()[0].type, BMIMMessage::Custom);

    // A failed send and an empty text both produce no echo, so the batch count stays at one.
    host.client->failNext(FakeIMClient::Op::Send, 10017);
    host.manager.sendCumtomMessage("{}");
    host.manager.sendMessage(QString());
    host.client->waitIdle();
    // Runs queued main-thread work so that any late delivery would be counted.
    bltest::processEvents();
    EXPECT_EQ(host.delegate->batches.size(), 1);
}

TEST_F(BMIMManagerTest, FailedJoinLeavesTheConversationAsItWas)
{
    // A group the service does not know answers kGroupNotFound, and neither the host role nor the
    // conversation is set.
    EXPECT_EQ(host.run([&](auto cb) { host.manager.enterRoom("404", cb); }), code::kGroupNotFound);
    EXPECT_FALSE(host.manager.isHost());
    EXPECT_FALSE(host.manager.hasChatRoomConversation());
}

TEST_F(BMIMManagerTest, ExitStopsSendingButKeepsTheGroupForTheMemberCount)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    Peer listener(service, "2002");
    ASSERT_EQ(listener.run([&](auto cb) { listener.manager.enterRoom("555", cb); }), 0);

    listener.manager.exitRoom();
    listener.client->waitIdle();
    // The listener is off the service's member list but keeps its groupId. Sends are dropped, yet
    // the member count below still queries group 555.
    EXPECT_EQ(service->groupMembers("555"), QList<QString>{"1001"});
    EXPECT_FALSE(listener.manager.hasChatRoomConversation());
    EXPECT_EQ(listener.manager.groupId(), "555");

    const auto sendsBefore = listener.client->sentGroupIds().size();
    listener.manager.sendCumtomMessage("{}");
    EXPECT_EQ(listener.client->sentGroupIds().size(), sendsBefore);
    // A null callback is accepted, and the group-info query is still issued.
    listener.manager.groupOnlineNumber(nullptr);
    listener.client->waitIdle();
    EXPECT_EQ(listener.client->groupInfoQueries().last(), QList<QString>{"555"});

    host.manager.exitRoom();
    host.client->waitIdle();
    // The host's exit, unlike the listener's, removes the group from the service.
    EXPECT_FALSE(service->groupExists("555"));
}

TEST_F(BMIMManagerTest, MemberCountReportsZeroOnFailure)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    std::atomic<int> count{-1};
    host.manager.groupOnlineNumber([&](int n) { count = n; });
    host.client->waitIdle();
    // Only the host is a member, so the count is 1. A failed group-info query reports 0, not an
    // error.
    EXPECT_EQ(count, 1);
    host.client->failNext(FakeIMClient::Op::GroupInfo, 10010);
    host.manager.groupOnlineNumber([&](int n) { count = n; });
    host.client->waitIdle();
    EXPECT_EQ(count, 0);
}

TEST_F(BMIMManagerTest, MemberListIsAskedOnlyWithACurrentGroup)
{
    std::atomic<int> calls{0};
    // With no current group, neither callback runs and no member query reaches the client.
    host.manager.getGroupMembers(0, [&](quint64, const QList<MemberInfo>&) { ++calls; },
                                 [&](int, const QString&) { ++calls; });
    host.client->waitIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(host.client->groupOfLastMembersQuery().isEmpty());

    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    QList<MemberInfo> members;
    host.manager.getGroupMembers(7, [&](quint64, const QList<MemberInfo>& m) { members = m; ++calls; }, nullptr);
    host.client->waitIdle();
    EXPECT_EQ(calls, 1);
    // The caller's sequence number 7 is passed through to the client's query unchanged.
    EXPECT_EQ(host.client->lastMembersQuerySeq(), 7u);
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].member, "1001");
}

TEST_F(BMIMManagerTest, IncomingMessagesAreConvertedByConversationAndElement)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    const Element text = Element::makeText("hello");
    const Element custom = Element::makeCustom(R"({"t":"210"})");
    const Element picture = Element::makeOfKind(Element::Kind::Image);

    // types and tips hold one entry for each converted message, in order. Empty lists mean an
    // empty batch was delivered for that message.
    struct Case {
        const char* name;
        Message message;
        QList<qint32> types;
        QList<qint32> tips;
    };
    Message oneToOne = groupMessage("1001", {text});
    oneToOne.conversationType = ConversationType::C2C;
    // Per these rows, text maps to type 1, custom data to 2 and every system element to 3;
    // pictures are dropped. Messages of another group or of a one-to-one chat give nothing. For
    // group 555, dismissal and revocation give tip 2 and creation gives tip 1. Other kinds, or the
    // same event for another group, give tip 0.
    const std::vector<Case> cases = {
        {"text and picture of the current group", groupMessage("555", {text, picture}), {1}, {0}},
        {"custom data", groupMessage("555", {custom}), {2}, {0}},
        {"another group", groupMessage("556", {text, custom}), {}, {}},
        {"one-to-one", oneToOne, {}, {}},
        {"dismissed", systemMessage({Element::makeGroupSystem(groupsystem::kGroupDismissed, "555")}), {3}, {2}},
        {"revoked", systemMessage({Element::makeGroupSystem(groupsystem::kGroupRevoked, "555")}), {3}, {2}},
        {"created", systemMessage({Element::makeGroupSystem(groupsystem::kGroupCreated, "555")}), {3}, {1}},
        {"other kind", systemMessage({Element::makeGroupSystem(9, "555")}), {3}, {0}},
        {"dismissed elsewhere", systemMessage({Element::makeGroupSystem(groupsystem::kGroupDismissed, "556")}), {3}, {0}},
        {"not a group event", systemMessage({text, text}), {3, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        const QList<BMIMMessage> batch = deliver(host, {c.message});
        QList<qint32> types, tips;
        for (const BMIMMessage& m : batch) {
            types.append(m.type);
            tips.append(m.tips);
        }
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_EQ(tips, c.tips) << c.name;
    }

    const QList<BMIMMessage> batch = deliver(host, {groupMessage("555", {text, custom})});
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0].text, "hello");
    EXPECT_EQ(batch[0].msgId, "m1");
    EXPECT_EQ(batch[0].from, "77");
    EXPECT_EQ(batch[0].timestamp, QDateTime::fromSecsSinceEpoch(1700000000));
    // The group id in receiver is not copied into to, which stays null.
    EXPECT_TRUE(batch[0].to.isNull());
    EXPECT_EQ(batch[0].status, 0);
    EXPECT_EQ(batch[1].customData, R"({"t":"210"})");
    EXPECT_TRUE(host.delegate->allOnMain);
}

TEST_F(BMIMManagerTest, BatchesArriveInOrderOnTheMainThreadEvenWhenEmpty)
{
    ASSERT_EQ(host.run([&](auto cb) { host.manager.createRoom("555", cb); }), 0);
    constexpr int kBatches = 30;
    for (int i = 0; i < kBatches; ++i) {
        Message message = groupMessage("555", {Element::makeText(QString::number(i))});
        // Every third delivery is an empty list, which must still arrive as an empty batch in its
        // own place.
        host.client->deliverIncoming(i % 3 == 0 ? QList<Message>{} : QList<Message>{message});
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return host.delegate->batches.size() == kBatches; }));
    for (int i = 0; i < kBatches; ++i) {
        if (i % 3 == 0)
            EXPECT_TRUE(host.delegate->batches[i].isEmpty());
        else
            EXPECT_EQ(host.delegate->batches[i].value(0).text, QString::number(i));
    }
    EXPECT_TRUE(host.delegate->allOnMain);
    EXPECT_EQ(host.manager.queue().label(), QStringLiteral("BMIMManagerQueue"));
}

TEST_F(BMIMManagerTest, DelegateMayChangeTheSetFromInsideItsCall)
{
    auto added = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    host.manager.addDelegate(second);
    // Changes made during a delivery take effect from the next delivery. The first batch reaches
    // second but not added; the removed delegate then gets no second batch.
    host.delegate->onReceive = [&] {
        host.manager.removeDelegate(host.delegate.get());
        host.manager.addDelegate(added);
    };
    deliver(host, {});
    EXPECT_EQ(second->batches.size(), 1);
    EXPECT_TRUE(added->batches.isEmpty());

    host.client->deliverIncoming({});
    ASSERT_TRUE(bltest::waitUntil([&] { return added->batches.size() == 1; }));
    EXPECT_EQ(host.delegate->batches.size(), 1);
    EXPECT_EQ(second->batches.size(), 2);
}

TEST_F(BMIMManagerTest, DelegatesAreHeldWeakly)
{
    auto transient = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> watch = transient;
    host.manager.addDelegate(transient);
    // The only strong reference is dropped, so the manager's entry has expired before delivery and
    // must be skipped.
    transient.reset();
    EXPECT_TRUE(watch.expired());
    deliver(host, {});
    EXPECT_EQ(host.delegate->batches.size(), 1);
}

TEST_F(BMIMManagerTest, AccountEventsReachEveryDelegateOnTheMainThread)
{
    auto other = std::make_shared<RecordingDelegate>();
    host.manager.addDelegate(other);
    // Both account events must reach each delegate exactly once, on the main thread.
    host.client->simulateUserSigExpired();
    host.client->simulateForceOffline();
    ASSERT_TRUE(bltest::waitUntil([&] { return other->forceOfflineCount == 1; }));
    EXPECT_EQ(host.delegate->tokenExpiredCount, 1);
    EXPECT_EQ(other->tokenExpiredCount, 1);
    EXPECT_EQ(host.delegate->forceOfflineCount, 1);
    EXPECT_TRUE(host.delegate->allOnMain && other->allOnMain);
}

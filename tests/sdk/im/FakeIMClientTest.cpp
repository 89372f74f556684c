/*
 * Unit tests for FakeIMClient, where two clients share one FakeIMService, so what one client signs
 * in, creates or sends is seen by the other. Before each test the fixture registers one recorder
 * per client, then logs the host in as "1" and the listener as "2". The helper call turns each
 * asynchronous operation into a plain return value by waiting for the client's queue to drain. The
 * tests then check what reaches the other client's listeners, and on which queue.
 */
#include "sdk/im/FakeIMClient.h"

#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace sdk::im;

namespace {

// Message batches are appended under a lock, along with the serial-queue label of the thread that
// delivered them. The counters are read only after waitIdle.
struct IMRecorder : MessageListener, UserStatusListener, GroupMemberListener {
    std::mutex mutex;
    QList<Message> messages;
    QList<int> tips;
    int offline = 0;
    int expired = 0;
    QString thread;
    void onNewMessage(const QList<Message>& batch) override
    {
        std::lock_guard lock(mutex);
        messages.append(batch);
        thread = platform::SerialQueue::currentLabel();
    }
    void onForceOffline() override { ++offline; }
    void onUserSigExpired() override { ++expired; }
    void onMemberUpdate(const QString&, int tipType, const QList<MemberInfo>&) override { tips.append(tipType); }
};

// result starts at -1, so a completion that never ran shows as -1 rather than a success code. The
// completion writes through a reference and must run before waitIdle returns.
int call(FakeIMClient& client, const std::function<void(Completion)>& op)
{
    int result = -1;
    op([&result](int code) { result = code; });
    client.waitIdle();
    return result;
}

LoginParam loginAs(const QString& uid)
{
    LoginParam param;
    param.identifier = uid;
    param.userSig = QStringLiteral("sig-") + uid;
    return param;
}

class FakeIMClientTest : public ::testing::Test {
protected:
    // The service is declared first because host and listener are built from it, and members
    // initialise in declaration order.
    std::shared_ptr<FakeIMService> service = std::make_shared<FakeIMService>();
    FakeIMClient host{service};
    FakeIMClient listener{service};
    IMRecorder hostEvents;
    IMRecorder listenerEvents;

    void SetUp() override
    {
        host.setMessageListener(&hostEvents);
        host.setUserStatusListener(&hostEvents);
        host.setGroupMemberListener(&hostEvents);
        listener.setMessageListener(&listenerEvents);
        listener.setUserStatusListener(&listenerEvents);
        listener.setGroupMemberListener(&listenerEvents);
        ASSERT_EQ(call(host, [&](Completion c) { host.login(loginAs("1"), c); }), 0);
        ASSERT_EQ(call(listener, [&](Completion c) { listener.login(loginAs("2"), c); }), 0);
    }
};

} // namespace

TEST_F(FakeIMClientTest, GroupMessagesReachOtherMembersStampedWithTheSender)
{
    CreateGroupParam create{QString::fromLatin1(kGroupTypeAVChatRoom), {}, "g", "g"};
    ASSERT_EQ(call(host, [&](Completion c) { host.createGroup(create, c); }), 0);
    ASSERT_EQ(call(listener, [&](Completion c) { listener.joinGroup("g", {}, c); }), 0);
    // The join tip is delivered on the host's own queue, so the host is drained too before its
    // tips are read.
    host.waitIdle();
    EXPECT_EQ(hostEvents.tips, QList<int>{membertip::kJoin});

    Message message;
    // This forged sender does not survive: the echo and the delivered copy both carry the
    // logged-in id "1".
    message.sender = "forged";
    message.elements.append(Element::makeCustom("{}"));
    Message echoed;
    host.getConversation(ConversationType::Group, "g")->sendMessage(
        message, [&](const Message& sent) { echoed = sent; }, nullptr);
    host.waitIdle();
    listener.waitIdle();

    EXPECT_TRUE(echoed.isSelf);
    EXPECT_EQ(echoed.sender, "1");
    ASSERT_EQ(listenerEvents.messages.size(), 1);
    EXPECT_EQ(listenerEvents.messages[0].sender, "1");
    EXPECT_FALSE(listenerEvents.messages[0].isSelf);
    EXPECT_EQ(listenerEvents.messages[0].receiver, "g");
    // Delivery happens on the queue labelled FakeIMClient, not on the test's thread.
    EXPECT_EQ(listenerEvents.thread, "FakeIMClient");
    // The sender's own listener gets nothing; only the send callback sees the message, with isSelf
    // set.
    EXPECT_TRUE(hostEvents.messages.isEmpty());
}

TEST_F(FakeIMClientTest, CreatingAnExistingGroupTellsWhoseItIs)
{
    CreateGroupParam create{QString::fromLatin1(kGroupTypeAVChatRoom), {}, "g", "g"};
    ASSERT_EQ(call(host, [&](Completion c) { host.createGroup(create, c); }), 0);
    EXPECT_EQ(service->groupType("g"), "AVChatRoom");
    // The same create gives a different code depending on who asks: the owner gets
    // kGroupIdUsedBySelf, any other client kGroupIdUsedByOther.
    EXPECT_EQ(call(host, [&](Completion c) { host.createGroup(create, c); }), sdk::im::code::kGroupIdUsedBySelf);
    EXPECT_EQ(call(listener, [&](Completion c) { listener.createGroup(create, c); }), sdk::im::code::kGroupIdUsedByOther);
}

TEST_F(FakeIMClientTest, DismissTellsMembersWithAGroupSystemMessage)
{
    CreateGroupParam create{QString::fromLatin1(kGroupTypeAVChatRoom), {}, "g", "g"};
    ASSERT_EQ(call(host, [&](Completion c) { host.createGroup(create, c); }), 0);
    ASSERT_EQ(call(listener, [&](Completion c) { listener.joinGroup("g", {}, c); }), 0);
    // A plain member may not dismiss the group. The owner's dismissal then reaches the listener as
    // one System message naming the group.
    EXPECT_EQ(call(listener, [&](Completion c) { listener.deleteGroup("g", c); }), sdk::im::code::kNotAllowed);
    EXPECT_EQ(call(host, [&](Completion c) { host.deleteGroup("g", c); }), 0);
    listener.waitIdle();
    EXPECT_FALSE(service->groupExists("g"));
    ASSERT_EQ(listenerEvents.messages.size(), 1);
    EXPECT_EQ(listenerEvents.messages[0].conversationType, ConversationType::System);
    EXPECT_EQ(listenerEvents.messages[0].elements[0].groupSystemType, groupsystem::kGroupDismissed);
    EXPECT_EQ(listenerEvents.messages[0].elements[0].group, "g");
}

TEST_F(FakeIMClientTest, SameAccountSignedInElsewhereIsForcedOffline)
{
    FakeIMClient other(service);
    // A third client signing in as "1" takes the account from host: host is told once and its
    // login user is cleared.
    ASSERT_EQ(call(other, [&](Completion c) { other.login(loginAs("1"), c); }), 0);
    host.waitIdle();
    EXPECT_EQ(hostEvents.offline, 1);
    EXPECT_TRUE(host.getLoginUser().isEmpty());
    EXPECT_EQ(other.getLoginUser(), "1");
}

TEST_F(FakeIMClientTest, ScriptedAnswersReplaceTheServiceOnce)
{
    // The scripted code replaces only the next logout, which leaves the user signed in. The
    // following logout goes to the service and succeeds.
    host.failNext(FakeIMClient::Op::Logout, 6208);
    EXPECT_EQ(call(host, [&](Completion c) { host.logout(c); }), 6208);
    EXPECT_EQ(host.getLoginUser(), "1");
    EXPECT_EQ(call(host, [&](Completion c) { host.logout(c); }), 0);
    EXPECT_TRUE(host.getLoginUser().isEmpty());
}

TEST_F(FakeIMClientTest, UnregisteredListenerHearsNothing)
{
    // Clearing host's status listener silences only host; the other client keeps its own listener
    // and still hears the expiry.
    host.setUserStatusListener(nullptr);
    host.simulateUserSigExpired();
    host.waitIdle();
    EXPECT_EQ(hostEvents.expired, 0);
    listener.simulateUserSigExpired();
    listener.waitIdle();
    EXPECT_EQ(listenerEvents.expired, 1);
}

/*
 * Tests BMMultiLiveManagerImp, which enters an audio room through an AV context and then the
 * room's chat group through BMIMManagerImp, reporting each outcome to live delegates. Fakes stand
 * in for the audio context, messaging client and push relay. ManualTime makes delayed work such as
 * the exit delay and microphone retries run only when a test advances time. settle() drains every
 * queue so answers in flight arrive before checks. The cases cover roles, entry and exit ordering,
 * retries, endpoint events, relay control and detaching the context.
 */
#include "LiveManagerFakes.h"

#include "realtime/BMIMManagerImp.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "realtime/BMRealtimeCodes.h"
#include "realtime/relay/RelayFakes.h"

#include "platform/ManualTime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace livetest;
using namespace std::chrono_literals;
namespace audio = sdk::audio;
namespace im = sdk::im;

namespace {

constexpr int kLiveAppId = 1400000001;
const QString kLiveAccountType = QStringLiteral("1001");
const QString kHostUid = QStringLiteral("501");
const QString kListenerUid = QStringLiteral("502");
const QString kGroup = QStringLiteral("9001");
constexpr quint32 kAudioRoom = 77001;

class BMMultiLiveManagerTest : public ::testing::Test {
protected:
    // Manual clock: the 100 ms exit delay and the one-second mic retries happen only through
    // time.advance().
    platform::ManualTime time;
    std::shared_ptr<im::FakeIMService> service = std::make_shared<im::FakeIMService>();
    // Clients of other users, held until the fixture ends.
    std::vector<std::shared_ptr<im::FakeIMClient>> others;
    std::shared_ptr<CountingIMClient> imClient = std::make_shared<CountingIMClient>(service);
    // The manager reaches messaging only through this BMIMManagerImp. Its client counts creates,
    // joins and leaves for the tests.
    std::shared_ptr<BMIMManagerImp> im = std::make_shared<BMIMManagerImp>(imClient);
    std::shared_ptr<CapturingAVContext> context = std::make_shared<CapturingAVContext>();
    std::unique_ptr<BMMultiLiveManagerImp> manager = std::make_unique<BMMultiLiveManagerImp>();
    std::shared_ptr<RecordingLiveDelegate> delegate = std::make_shared<RecordingLiveDelegate>();

    void SetUp() override
    {
        manager->setAvContext(context);
        manager->setImManager(im);
        manager->addDelegate(delegate);
    }

    void TearDown() override
    {
        // A test may already have reset the manager. Otherwise it is detached from messaging and
        // audio first, so the exits this causes finish during settle(). allOnMain is read only
        // after every callback has run.
        if (manager) {
            manager->setImManager(nullptr);
            manager->setAvContext(nullptr);
        }
        settle();
        context.reset();
        manager.reset();
        EXPECT_TRUE(delegate->allOnMain);
    }

    void signIn(const QString& uid)
    {
        // initIm runs before each login, and the signature is "sig-" plus the uid.
        im->initIm(kLiveAppId, kLiveAccountType);
        std::atomic<int> code{-100};
        im->login(uid, QStringLiteral("sig-") + uid, [&code](int c) { code = c; });
        imClient->fake->waitIdle();
        ASSERT_EQ(code, 0);
    }

    // Another user who owns the room's chat group.
    void groupCreatedBy(const QString& uid, const QString& group)
    {
        auto client = std::make_shared<im::FakeIMClient>(service);
        im::LoginParam param;
        param.identifier = uid;
        param.userSig = QStringLiteral("sig");
        // The login is not awaited before the create; the single waitIdle below waits for both.
        client->login(param, nullptr);
        im::CreateGroupParam create;
        create.groupType = QString::fromLatin1(im::kGroupTypeAVChatRoom);
        create.groupId = group;
        create.groupName = group;
        client->createGroup(create, nullptr);
        client->waitIdle();
        others.push_back(client);
    }

    // Lets every answer in flight arrive: the audio client's, the messaging
    // client's and the main queue's.
    void settle()
    {
        // Several rounds, because one answer can start work on another queue. For example, an
        // audio answer leads to a chat-group request whose answer is then posted to the main
        // queue.
        for (int i = 0; i < 4; ++i) {
            // A test may have reset context; the loop then skips the audio client.
            if (context)
                context->waitIdle();
            imClient->fake->waitIdle();
            bltest::processEvents();
        }
    }

    void listenerInRoom(quint32 room = kAudioRoom, const QString& group = kGroup)
    {
        signIn(kListenerUid);
        // The host user creates the group only once, so a later call reuses it.
        if (!service->groupExists(group))
            groupCreatedBy(kHostUid, group);
        manager->enterRoom(room, group);
        settle();
    }

    bool isMember(const QString& uid, const QString& group = kGroup) const
    {
        return service->groupMembers(group).contains(uid);
    }
};

// Expected audio parameters for each role: category, control role name, authority bits and whether
// the audio room is created.
struct EntryCase {
    const char* name;
    bool host;
    int audioCategory;
    const char* controlRole;
    quint64 authBits;
    bool createRoom;
};

class BMMultiLiveManagerEntryTest : public BMMultiLiveManagerTest,
                                    public ::testing::WithParamInterface<EntryCase> {};

} // namespace

TEST_P(BMMultiLiveManagerEntryTest, EntersTheAudioRoomWithTheRoleThenTheChatGroup)
{
    const EntryCase& c = GetParam();
    // Holding the audio client's answers lets the state set at once, and the absence of chat-group
    // requests, be checked before entry completes.
    context->hold();
    if (c.host) {
        signIn(kHostUid);
        manager->createRoom(kAudioRoom, kGroup);
    } else {
        signIn(kListenerUid);
        groupCreatedBy(kHostUid, kGroup);
        manager->enterRoom(kAudioRoom, kGroup);
    }
    EXPECT_EQ(manager->currentRoomId(), kAudioRoom);
    EXPECT_EQ(manager->currentChatRoomId(), kGroup);
    EXPECT_EQ(manager->roomControlRole(), QString::fromLatin1(c.controlRole));
    EXPECT_EQ(manager->roomAuthBitMap(), c.authBits);
    // The chat group waits for the audio room's answer.
    EXPECT_EQ(imClient->creates + imClient->joins, 0);

    const audio::EnterRoomParam param = context->fake->lastEnterParam();
    EXPECT_EQ(param.roomType, 0);
    EXPECT_EQ(param.roomId, kAudioRoom);
    EXPECT_EQ(param.audioCategory, c.audioCategory);
    EXPECT_EQ(param.controlRole, QString::fromLatin1(c.controlRole));
    EXPECT_EQ(param.authBits, c.authBits);
    EXPECT_EQ(param.createRoom, c.createRoom);
    EXPECT_EQ(param.videoRecvMode, 0);

    context->release();
    settle();
    EXPECT_EQ(delegate->entered, QList<qint32>{0});
    if (c.host) {
        EXPECT_EQ(imClient->creates, 1);
        EXPECT_EQ(service->groupOwner(kGroup), kHostUid);
        EXPECT_EQ(service->groupType(kGroup), QString::fromLatin1(im::kGroupTypeAVChatRoom));
    } else {
        EXPECT_EQ(imClient->joins, 1);
        EXPECT_TRUE(isMember(kListenerUid));
    }
    EXPECT_TRUE(context->fake->micOn());
    // The playout source is registered before the mic source.
    EXPECT_EQ(context->fake->registrationOrder(), (QList<int>{audio::source::kPlayout, audio::source::kMic}));
    EXPECT_TRUE(manager->relay().isSendData());
}

// The host gets every authority bit (~0) and creates the audio room; a listener gets 0xA and only
// joins it.
INSTANTIATE_TEST_SUITE_P(Roles, BMMultiLiveManagerEntryTest,
                         ::testing::Values(EntryCase{"Host", true, 1, "Host", ~quint64(0), true},
                                           EntryCase{"Listener", false, 2, "NormalMember", 0xA, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BMMultiLiveManagerRoles, RoleTableGivesNamesAndAuthorityBits)
{
    struct Row {
        qint32 role;
        const char* name;
        quint64 bits;
    };
    // Roles 0, 1 and 2 map to Host, NormalMember and VideoMember. Any other role, negative
    // included, gets the name VideoMember with no authority bits.
    for (const Row& row : {Row{0, "Host", ~quint64(0)}, Row{1, "NormalMember", 0xA}, Row{2, "VideoMember", 0xE},
                           Row{7, "VideoMember", 0}, Row{-1, "VideoMember", 0}}) {
        EXPECT_EQ(BMMultiLiveManagerImp::controlRoleFor(row.role), QString::fromLatin1(row.name)) << row.role;
        EXPECT_EQ(BMMultiLiveManagerImp::authBitsFor(row.role), row.bits) << row.role;
    }
}

TEST_F(BMMultiLiveManagerTest, FailedAudioEntryReportsItsCodeAsksNoChatGroupAndStillMeters)
{
    signIn(kListenerUid);
    // A failed audio entry reports 1001 as it is. No chat group is joined and the mic is never
    // switched, yet the relay still sends data.
    context->fake->failNextEnter(1001);
    manager->enterRoom(kAudioRoom, kGroup);
    settle();
    EXPECT_EQ(delegate->entered, QList<qint32>{1001});
    EXPECT_EQ(imClient->joins, 0);
    EXPECT_EQ(context->fake->micSwitchCount(), 0);
    EXPECT_TRUE(manager->relay().isSendData());
}

TEST_F(BMMultiLiveManagerTest, FailedChatGroupJoinAfterGoodAudioEntryReportsTheMessagingCode)
{
    signIn(kListenerUid); // nobody created the group
    manager->enterRoom(kAudioRoom, kGroup);
    settle();
    // The audio entry worked but the join failed. The messaging code is reported instead of 0, and
    // the audio room is not exited.
    EXPECT_EQ(delegate->entered, QList<qint32>{im::code::kGroupNotFound});
    EXPECT_EQ(context->fake->exitCount(), 0);
    EXPECT_EQ(manager->currentRoomId(), kAudioRoom);
}

TEST_F(BMMultiLiveManagerTest, HostWhoseGroupExistsHearsTheServiceCode)
{
    signIn(kHostUid);
    std::atomic<int> chatCode{-100};
    // The group is created ahead of time through the chat-group-only path, so the later createRoom
    // meets an existing group.
    manager->enterChatRoom(kGroup, true, [&chatCode](int code) { chatCode = code; });
    settle();
    ASSERT_EQ(chatCode, 0);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    EXPECT_EQ(delegate->entered, QList<qint32>{im::code::kGroupIdUsedBySelf});
}

TEST_F(BMMultiLiveManagerTest, HostWhoseContextIsInARoomOnlyKeepsTheChatGroupId)
{
    signIn(kHostUid);
    audio::EnterRoomParam other;
    other.roomId = 55;
    // The context is already in room 55, so createRoom keeps only the chat group id. There is no
    // second audio entry, the room id stays 0 and no entered event is sent.
    context->fake->enterRoom(nullptr, other);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    EXPECT_EQ(manager->currentChatRoomId(), kGroup);
    EXPECT_EQ(manager->currentRoomId(), 0u);
    EXPECT_EQ(context->fake->enterCount(), 1);
    EXPECT_TRUE(delegate->entered.isEmpty());
}

TEST_F(BMMultiLiveManagerTest, ChatGroupOnlyEntryPassesTheAnswerThrough)
{
    signIn(kListenerUid);
    groupCreatedBy(kHostUid, kGroup);
    std::atomic<int> code{-100};
    // The chat-group-only path hands the join's answer to the callback and touches neither the
    // audio room nor the delegates.
    manager->enterChatRoom(kGroup, false, [&code](int c) { code = c; });
    settle();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(isMember(kListenerUid));
    EXPECT_EQ(context->fake->enterCount(), 0);
    EXPECT_TRUE(delegate->entered.isEmpty());
}

TEST_F(BMMultiLiveManagerTest, ChatGroupOnlyEntryWithoutMessagingAnswersNonZero)
{
    manager->setImManager(nullptr);
    std::atomic<int> code{-100};
    manager->enterChatRoom(kGroup, false, [&code](int c) { code = c; });
    // Without a messaging manager the callback answers kNoIMClient at once, before any settle().
    EXPECT_EQ(code, bmcode::kNoIMClient);
}

TEST_F(BMMultiLiveManagerTest, WithoutAnAudioContextEntriesDoNothing)
{
    // With no audio context, every entry, role change, mic change and exit does nothing, including
    // the delayed exit event.
    manager->setAvContext(nullptr);
    signIn(kHostUid);
    manager->createRoom(kAudioRoom, kGroup);
    manager->enterRoom(kAudioRoom, kGroup);
    manager->changeListenerRole(true);
    manager->enableMic(true);
    settle();
    EXPECT_EQ(context->fake->enterCount(), 0);
    EXPECT_EQ(manager->currentRoomId(), 0u);
    EXPECT_TRUE(delegate->entered.isEmpty());
    manager->exitRoom();
    time.advance(10s);
    settle();
    EXPECT_TRUE(delegate->exited.isEmpty());
}

TEST_F(BMMultiLiveManagerTest, MicrophoneFailingEveryTimeIsTriedSixTimesOneSecondApart)
{
    // Eight failures are scripted, but only six attempts are made: one at entry, then five
    // retries, each exactly 1000 ms after the one before and never at 999 ms. The retry count is
    // back to 0 once attempts stop.
    context->fake->scriptMicResults({false, false, false, false, false, false, false, false});
    listenerInRoom();
    EXPECT_EQ(context->fake->micSwitchCount(), 1);
    for (int retry = 1; retry <= 5; ++retry) {
        time.advance(999ms);
        EXPECT_EQ(context->fake->micSwitchCount(), retry);
        time.advance(1ms);
        EXPECT_EQ(context->fake->micSwitchCount(), retry + 1);
    }
    EXPECT_EQ(manager->enableMicRetryCount(), 0);
    time.advance(10s);
    EXPECT_EQ(context->fake->micSwitchCount(), 6);
    EXPECT_FALSE(context->fake->micOn());
}

TEST_F(BMMultiLiveManagerTest, MicrophoneRetriesStopAtTheFirstSuccess)
{
    // Two failures then a success: attempts stop at the third, and the retry count resets.
    context->fake->scriptMicResults({false, false, true});
    listenerInRoom();
    time.advance(10s);
    EXPECT_EQ(context->fake->micSwitchCount(), 3);
    EXPECT_TRUE(context->fake->micOn());
    EXPECT_EQ(manager->enableMicRetryCount(), 0);
}

TEST_F(BMMultiLiveManagerTest, MicrophoneRetriesEndWithTheRoom)
{
    context->fake->scriptMicResults({false, false, false, false, false, false});
    listenerInRoom();
    // Exiting cancels the pending retries, so only the entry's own attempt happens.
    manager->exitRoom();
    time.advance(10s);
    EXPECT_EQ(context->fake->micSwitchCount(), 1);
}

TEST_F(BMMultiLiveManagerTest, ExitClearsTheStateAtOnceAndLeavesBothRoomsAMomentLater)
{
    listenerInRoom();
    const int leavesBefore = imClient->leaves;
    // exitRoom clears room ids, relay, recording, registered sources and mic level at once.
    // Leaving the audio room and the group waits 100 ms.
    manager->exitRoom();
    EXPECT_EQ(manager->currentRoomId(), 0u);
    EXPECT_TRUE(manager->currentChatRoomId().isNull());
    EXPECT_FALSE(manager->relay().isSendData());
    EXPECT_FALSE(manager->isRecording());
    EXPECT_TRUE(context->fake->registeredSources().empty());
    EXPECT_EQ(manager->micDB(), 0);

    // At 99 ms neither leave has happened; the audio exit is made exactly at 100 ms.
    time.advance(99ms);
    settle();
    EXPECT_EQ(context->fake->exitCount(), 0);
    EXPECT_TRUE(isMember(kListenerUid));

    time.advance(1ms);
    EXPECT_EQ(context->fake->exitCount(), 1);
    settle();
    EXPECT_FALSE(isMember(kListenerUid));
    EXPECT_EQ(delegate->exited, QList<qint32>{0});
    // The successful audio exit leaves the chat group once more.
    EXPECT_EQ(imClient->leaves - leavesBefore, 2);
}

TEST_F(BMMultiLiveManagerTest, TheHostsExitKeepingTheChatGroupLeavesOnlyTheAudioRoomAndTheRelay)
{
    signIn(kHostUid);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    ASSERT_TRUE(service->groupExists(kGroup));
    const int leavesBefore = imClient->leaves;
    // Unlike exitRoom, this leaves the audio room and stops the relay but keeps the chat group and
    // the host's membership.
    manager->exitAudioRoomKeepingChatGroup();
    EXPECT_EQ(manager->currentRoomId(), 0u);
    EXPECT_FALSE(manager->relay().isSendData());
    time.advance(100ms);
    settle();
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_EQ(delegate->exited, QList<qint32>{0});
    EXPECT_TRUE(service->groupExists(kGroup)) << "the group waits for the live to come";
    EXPECT_TRUE(isMember(kHostUid));
    EXPECT_EQ(imClient->leaves, leavesBefore) << "neither the exit nor its answer leaves the group";

    // A plain exit afterwards leaves the group as before.
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    manager->exitRoom();
    time.advance(100ms);
    settle();
    EXPECT_FALSE(service->groupExists(kGroup));
}

TEST_F(BMMultiLiveManagerTest, FailedAudioExitReportsItsCodeWithoutASecondChatExit)
{
    listenerInRoom();
    // A failed audio exit reports 1201 and skips the second group leave, so the leave count stays
    // at 1.
    context->fake->setExitResult(1201);
    manager->exitRoom();
    time.advance(100ms);
    settle();
    EXPECT_EQ(delegate->exited, QList<qint32>{1201});
    EXPECT_EQ(imClient->leaves, 1);
}

TEST_F(BMMultiLiveManagerTest, AnExitNeverLeavesARoomEnteredAgainWithinItsDelay)
{
    listenerInRoom();
    manager->exitRoom();
    time.advance(50ms);
    manager->enterRoom(kAudioRoom, kGroup);
    // The earlier exit is carried out before the new entry, not after it.
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_EQ(context->fake->enterCount(), 2);
    settle();
    // Advancing past the old deadline shows the pending exit does not fire a second time.
    time.advance(1s);
    settle();
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_EQ(context->fake->currentRoomId(), kAudioRoom);
    EXPECT_EQ(manager->currentRoomId(), kAudioRoom);
    EXPECT_TRUE(isMember(kListenerUid));
    EXPECT_EQ(delegate->entered, (QList<qint32>{0, 0}));
    // The overtaken exit's answer reaches nobody and leaves nothing.
    EXPECT_TRUE(delegate->exited.isEmpty());
    EXPECT_EQ(imClient->leaves, 1);
    EXPECT_TRUE(manager->relay().isSendData());
}

TEST_F(BMMultiLiveManagerTest, HostEntersAgainWithinTheExitDelay)
{
    signIn(kHostUid);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    manager->exitRoom();
    // Creating again right after exitRoom keeps the group on the service, and only one audio exit
    // is made.
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    time.advance(1s);
    settle();
    EXPECT_EQ(context->fake->enterCount(), 2);
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_EQ(manager->currentRoomId(), kAudioRoom);
    EXPECT_EQ(delegate->entered, (QList<qint32>{0, 0}));
    EXPECT_TRUE(service->groupExists(kGroup));
}

TEST_F(BMMultiLiveManagerTest, ChatGroupOnlyEntryWithinTheExitDelayKeepsItsGroup)
{
    listenerInRoom();
    manager->exitRoom();
    std::atomic<int> code{-100};
    // A chat-group-only entry inside the exit delay keeps the group membership and suppresses the
    // exit event.
    manager->enterChatRoom(kGroup, false, [&code](int c) { code = c; });
    settle();
    time.advance(1s);
    settle();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(isMember(kListenerUid));
    EXPECT_TRUE(delegate->exited.isEmpty());
}

TEST_F(BMMultiLiveManagerTest, AnEntryAnswerAfterTheExitChangesNothing)
{
    signIn(kListenerUid);
    groupCreatedBy(kHostUid, kGroup);
    context->hold();
    manager->enterRoom(kAudioRoom, kGroup);
    manager->exitRoom(); // before the audio client answered
    context->release();
    // An entry answer that arrives after the exit produces no entered event, mic switch, join or
    // relay. The exit itself still happens after its delay.
    settle();
    EXPECT_TRUE(delegate->entered.isEmpty());
    EXPECT_EQ(context->fake->micSwitchCount(), 0);
    EXPECT_EQ(imClient->joins, 0);
    EXPECT_FALSE(manager->relay().isSendData());
    time.advance(100ms);
    settle();
    EXPECT_EQ(context->fake->exitCount(), 1);
}

TEST_F(BMMultiLiveManagerTest, ServiceClosingTheRoomReports1005AndAllowsEnteringAgain)
{
    listenerInRoom();
    const int leavesBefore = imClient->leaves;
    auto* entry = context->delegateOfEntry(0);
    ASSERT_NE(entry, nullptr);
    // An exit code of 1005 from the audio side is reported, but the group is not left and the room
    // id is kept.
    context->callLater([entry] { entry->onExitRoomComplete(1005); });
    settle();
    EXPECT_EQ(delegate->exited, QList<qint32>{1005});
    EXPECT_EQ(imClient->leaves, leavesBefore);
    EXPECT_EQ(manager->currentRoomId(), kAudioRoom);

    // The chat group was never left, so the second join answers "already a
    // member", passed on unchanged.
    manager->enterRoom(kAudioRoom, kGroup);
    settle();
    EXPECT_EQ(context->fake->enterCount(), 2);
    EXPECT_EQ(delegate->entered, (QList<qint32>{0, im::code::kAlreadyGroupMember}));
    EXPECT_TRUE(isMember(kListenerUid));
}

TEST_F(BMMultiLiveManagerTest, MemberTipsOfTheChatGroupBecomeEventsOneAndTwo)
{
    listenerInRoom();
    const QList<im::MemberInfo> members{{QStringLiteral("600"), 1700000000, QStringLiteral("card")}};
    // Join and quit tips become endpoint events 1 and 2. Kicked and unknown tips produce nothing.
    imClient->fake->simulateMemberUpdate(kGroup, im::membertip::kJoin, members);
    imClient->fake->simulateMemberUpdate(kGroup, im::membertip::kQuit, members);
    imClient->fake->simulateMemberUpdate(kGroup, im::membertip::kKicked, members);
    imClient->fake->simulateMemberUpdate(kGroup, 99, members);
    settle();
    ASSERT_EQ(delegate->endpoints.size(), 2);
    EXPECT_EQ(delegate->endpoints[0].eventId, 1);
    EXPECT_EQ(delegate->endpoints[1].eventId, 2);
    ASSERT_EQ(delegate->endpoints[0].list.members.size(), 1);
    EXPECT_EQ(delegate->endpoints[0].list.members[0].member, QStringLiteral("600"));
}

TEST_F(BMMultiLiveManagerTest, EndpointEventsFiveAndSixArePassedOnOthersIgnored)
{
    listenerInRoom();
    const QList<audio::Endpoint> endpoints{{QStringLiteral("501"), true}};
    // Only the events with ids 5 and 6 are passed on, in arrival order. The rest, including the
    // unknown 42, are dropped.
    for (int event : {audio::endpointevent::kEnter, audio::endpointevent::kHasAudio, audio::endpointevent::kExit,
                      audio::endpointevent::kNoAudio, 42})
        context->fake->simulateEndpoints(event, endpoints);
    settle();
    ASSERT_EQ(delegate->endpoints.size(), 2);
    EXPECT_EQ(delegate->endpoints[0].eventId, 5);
    EXPECT_EQ(delegate->endpoints[1].eventId, 6);
    ASSERT_EQ(delegate->endpoints[0].list.endpoints.size(), 1);
    EXPECT_EQ(delegate->endpoints[0].list.endpoints[0].identifier, QStringLiteral("501"));
}

TEST_F(BMMultiLiveManagerTest, CallbacksOfADetachedContextChangeNothing)
{
    listenerInRoom();
    auto* entry = context->delegateOfEntry(0);
    // Detaching exits the old room at once and clears relay and room id. Later callbacks from that
    // entry's delegate must change nothing.
    manager->setAvContext(nullptr);
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_FALSE(manager->relay().isSendData());
    EXPECT_EQ(manager->currentRoomId(), 0u);
    context->callLater([entry] {
        entry->onEnterRoomComplete(0);
        entry->onExitRoomComplete(1005);
        entry->onEndpointsUpdateInfo(5, {});
    });
    settle();
    EXPECT_EQ(delegate->entered, QList<qint32>{0});
    EXPECT_TRUE(delegate->exited.isEmpty());
    EXPECT_TRUE(delegate->endpoints.isEmpty());
}

TEST_F(BMMultiLiveManagerTest, StrayAndUnknownAnswersDoNotCrash)
{
    listenerInRoom();
    auto* entry = context->delegateOfEntry(0);
    // Duplicate, negative and unknown answers from one entry, plus a double exitRoom and answers
    // after it, must leave the manager outside any room.
    context->callLater([entry] {
        entry->onEnterRoomComplete(0); // a second answer to one entry
        entry->onEnterRoomComplete(-77);
        entry->onEndpointsUpdateInfo(-1, {});
        entry->onPrivilegeDiffNotify(3);
        entry->onChangeAuthority(9);
    });
    settle();
    manager->exitRoom();
    manager->exitRoom();
    time.advance(1s);
    settle();
    context->callLater([entry] {
        entry->onEnterRoomComplete(0);
        entry->onEndpointsUpdateInfo(5, {});
    });
    settle();
    EXPECT_EQ(manager->currentRoomId(), 0u);
    EXPECT_FALSE(manager->relay().isSendData());
}

TEST_F(BMMultiLiveManagerTest, EntryRequestThatWasNotSentIsReportedAsFailure)
{
    signIn(kListenerUid);
    // The entry request itself returns 1104 instead of being sent, and that code is reported as
    // the entry result.
    context->nextEnterSendResult = 1104;
    manager->enterRoom(kAudioRoom, kGroup);
    settle();
    EXPECT_EQ(delegate->entered, QList<qint32>{1104});
}

TEST_F(BMMultiLiveManagerTest, ListenerRoleChangeAsksTheRoomForTheNewBits)
{
    listenerInRoom();
    // Speaking asks for bits 0xE and listening for 0xA, the bits of roles 2 and 1 in the role
    // table.
    manager->changeListenerRole(true);
    EXPECT_EQ(manager->roomRole(), BMMultiLiveManagerImp::SpeakingMember);
    EXPECT_EQ(context->fake->lastAuthBits(), 0xEu);
    manager->changeListenerRole(false);
    EXPECT_EQ(manager->roomRole(), BMMultiLiveManagerImp::Listener);
    EXPECT_EQ(context->fake->lastAuthBits(), 0xAu);
}

TEST_F(BMMultiLiveManagerTest, RoleChangeIsIgnoredForTheHostAndOutsideARoom)
{
    manager->changeListenerRole(true); // no room: the context has none
    EXPECT_EQ(context->fake->lastAuthBits(), 0u);
    signIn(kHostUid);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    // The host keeps its role, and no authority request is made.
    manager->changeListenerRole(true);
    EXPECT_EQ(manager->roomRole(), BMMultiLiveManagerImp::Host);
    EXPECT_EQ(context->fake->lastAuthBits(), 0u);
}

TEST_F(BMMultiLiveManagerTest, RelayStartsAndStopsThroughTheManagerAndReportsItsState)
{
    auto parts = std::make_shared<relaytest::FakeSessionParts>();
    // The relay builds its session through this factory, so the test can reach the fake socket and
    // report a state from it.
    manager->relay().setSessionFactory([parts](const LiveAudioConfiguration& configuration) {
        return relaytest::makeFakeSession(configuration, parts);
    });
    signIn(kHostUid);
    manager->createRoom(kAudioRoom, kGroup);
    settle();
    manager->startPushStream(QStringLiteral("rtmp://127.0.0.1:1935/live/room"));
    EXPECT_TRUE(manager->relay().isPushingStream());
    ASSERT_NE(parts->socket, nullptr);
    // Socket state 2 reaches the delegate as the push state 2.
    parts->socket->reportState(2);
    ASSERT_TRUE(bltest::waitUntil([&] { return !delegate->pushStates.isEmpty(); }));
    EXPECT_EQ(delegate->pushStates, QList<quint64>{2});

    // The exit stops pushing. A push started afterwards is ended again by stopPushStream.
    manager->exitRoom();
    EXPECT_FALSE(manager->relay().isPushingStream());
    manager->startPushStream(QStringLiteral("rtmp://127.0.0.1:1935/live/room"));
    manager->stopPushStream();
    EXPECT_FALSE(manager->relay().isPushingStream());
    time.advance(4s);
}

TEST_F(BMMultiLiveManagerTest, LevelsComeFromTheRelay)
{
    listenerInRoom();
    audio::AudioFrame frame;
    // Every sample is 100, and the expected 40 equals 20·log10(100). Each read returns the level
    // once and then 0, as the second read shows.
    const std::vector<qint16> samples(audio::kFrameBytes / 2, 100);
    frame.data = QByteArray(reinterpret_cast<const char*>(samples.data()), audio::kFrameBytes);
    context->fake->deliverFrame(audio::source::kMic, frame);
    context->fake->deliverFrame(audio::source::kMic, frame);
    double level = 0;
    ASSERT_TRUE(bltest::waitUntil([&] { return (level = manager->micDB()) != 0; }));
    EXPECT_NEAR(level, 40, 1e-9);
    EXPECT_EQ(manager->micDB(), 0);
    EXPECT_EQ(manager->speakerDB(), 0);
}

TEST_F(BMMultiLiveManagerTest, DelegateMayRemoveItselfFromInsideACall)
{
    auto second = std::make_shared<RecordingLiveDelegate>();
    manager->addDelegate(second);
    // A delegate that removes itself during its entered call still gets that call, but not the
    // later exit. The other delegate gets both.
    delegate->onEnter = [this] { manager->removeDelegate(delegate.get()); };
    listenerInRoom();
    EXPECT_EQ(delegate->entered, QList<qint32>{0});
    EXPECT_EQ(second->entered, QList<qint32>{0});

    manager->exitRoom();
    time.advance(100ms);
    settle();
    EXPECT_TRUE(delegate->exited.isEmpty());
    EXPECT_EQ(second->exited, QList<qint32>{0});
    EXPECT_TRUE(second->allOnMain);
}

TEST_F(BMMultiLiveManagerTest, ADelegateThatIsGoneIsSkipped)
{
    auto shortLived = std::make_shared<RecordingLiveDelegate>();
    manager->addDelegate(shortLived);
    // The only strong reference is gone before entry; the expired entry is skipped and the
    // remaining delegate still gets the event.
    shortLived.reset();
    listenerInRoom();
    EXPECT_EQ(delegate->entered, QList<qint32>{0});
}

TEST_F(BMMultiLiveManagerTest, ANewContextDetachesTheOldOne)
{
    listenerInRoom();
    auto next = std::make_shared<CapturingAVContext>();
    // Replacing the context exits the old room and unregisters its sources. The next entry goes to
    // the new context, making two entered events in all.
    manager->setAvContext(next);
    EXPECT_EQ(context->fake->exitCount(), 1);
    EXPECT_TRUE(context->fake->registeredSources().empty());
    EXPECT_EQ(manager->currentRoomId(), 0u);
    manager->enterRoom(kAudioRoom, kGroup);
    settle();
    next->waitIdle();
    settle();
    EXPECT_EQ(next->fake->enterCount(), 1);
    EXPECT_EQ(delegate->entered.size(), 2);
    manager->setAvContext(nullptr);
    next->waitIdle();
}

TEST_F(BMMultiLiveManagerTest, AContextLetGoAfterDetachingIsNeverTouchedAgain)
{
    listenerInRoom();
    manager->setAvContext(nullptr);
    context->waitIdle();
    // The context is released before the manager is destroyed.
    context.reset();
    // Neither the manager nor its relay reaches for the context's audio
    // control on the way out.
    manager.reset();
    SUCCEED();
}

// The live room flow with a host and listeners on the in-process messaging
// and audio fakes: entering by role and state, the entered and started
// messages, who may send what, the end of the live, and leaving.
#include "LiveRoomFlowFixture.h"

#include <QSet>

namespace {

using namespace flowtest;

TEST_F(BLLiveRoomFlowTest, AListenerOfALiveOnAirEntersBothRoomsCountsInAndAnnouncesItself)
{
    Member& host = hostOnAir();
    EXPECT_EQ(host.recorder.log, QStringList{"entered"});
    EXPECT_EQ(host.endpoints.calls, QStringList{"/room/countwatcher 42"});
    EXPECT_TRUE(service->groupExists(QStringLiteral("42")));
    EXPECT_EQ(service->groupOwner(QStringLiteral("42")), kFlowHostUid);

    // The listener joins a room already on air without starting it; it counts itself in once with
    // the countwatcher call, and does so only after entering the audio room.
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    EXPECT_EQ(listener.recorder.log.first(), QStringLiteral("entered"));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_EQ(listener.context->enterCount(), 1);
    EXPECT_EQ(listener.endpoints.calls, QStringList{"/room/countwatcher 42"});
    EXPECT_TRUE(listener.flow->isSignedIn());
    // Message 101 from uid 8 is how the host learns of the listener. It is asserted first so the
    // exact-list check below runs only once it has arrived.
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    EXPECT_EQ(host.recorder.messagesAndEnds(), QStringList{"message 101 from 8"});
}

TEST_F(BLLiveRoomFlowTest, AListenerOfAScheduledLiveWaitsInTheChatGroupUntilTheHostStarts)
{
    // A host of a scheduled live that does not start now only joins its chat group ("chat 0") and
    // never enters the audio room, yet it still becomes the group's owner.
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
    EXPECT_EQ(host.recorder.log, QStringList{"chat 0"});
    EXPECT_EQ(host.context->enterCount(), 0);
    EXPECT_EQ(service->groupOwner(QStringLiteral("42")), kFlowHostUid);

    // The listener of a live that has not started stops at the chat stage. It has already
    // announced itself with 101, even though it has no audio room yet.
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, false));
    EXPECT_EQ(listener.recorder.log.first(), QStringLiteral("chat 0"));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::ChatOnly);
    EXPECT_TRUE(listener.flow->hasSendEnterRoomMsg());
    EXPECT_EQ(listener.endpoints.calls, QStringList{"/room/queryById 42"})
        << "the join asks the room's state once; counted in only with the audio room";
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));

    // Message 105 (live started) from the host is what moves a waiting listener into the audio
    // room. The listener's room state switches to living, and only then does it call countwatcher.
    host.flow->sendMessage(BLRoomMessageTypeLiveStarted);
    ASSERT_TRUE(arrived(logged(listener, QStringLiteral("entered"))));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_EQ(listener.flow->room().roomState, BLLiveRoomFlow::kRoomLiving);
    EXPECT_EQ(listener.context->enterCount(), 1);
    EXPECT_EQ(listener.endpoints.calls, (QStringList{"/room/queryById 42", "/room/countwatcher 42"}));
    settle();
    // The host's log ends with its own 105 echoed back. The listener's move to the audio room does
    // not send a second 101, so 101 appears exactly once.
    EXPECT_EQ(host.recorder.messagesAndEnds(), (QStringList{"message 101 from 8", "message 105 from 7"}))
        << "101 goes out once";
}

TEST_F(BLLiveRoomFlowTest, AHostWhoStartsNowGoesOnAirAndTellsTheRoom)
{
    // A host whose room starts now enters the audio room and calls /room/start before it counts
    // in. Its log shows "entered" before "started", and once the start answers, isStartingLive is
    // false again.
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, true));
    EXPECT_EQ(host.context->enterCount(), 1);
    EXPECT_EQ(host.endpoints.calls, (QStringList{"/room/start 42", "/room/countwatcher 42"}));
    EXPECT_EQ(host.recorder.log.mid(0, 2), (QStringList{"entered", "started"}));
    EXPECT_EQ(host.flow->room().roomState, BLLiveRoomFlow::kRoomLiving);
    EXPECT_FALSE(host.flow->isStartingLive());
    EXPECT_FALSE(host.flow->relayStarted()) << "no push address, no relay";
}

TEST_F(BLLiveRoomFlowTest, AFailedStartLeavesTheLiveNotStarted)
{
    // add() only creates the member. Unlike join(), the login is run by hand here so the start can
    // be made to fail before it happens.
    Member& host = add(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, true));
    host.endpoints.startSucceeds = false;
    host.flow->loginLiveSDK();
    settle();
    // A refused start is logged with the service's message text, and the room state stays
    // not-started. Entering the audio room still happened first.
    EXPECT_EQ(host.recorder.log, (QStringList{"entered", "start failed 没有权限"}));
    EXPECT_EQ(host.flow->room().roomState, BLLiveRoomFlow::kRoomNotStarted);
}

TEST_F(BLLiveRoomFlowTest, AHostHandedNoPushAddressRelaysToTheOneTheStartAnswers)
{
    QTcpServer probe; // a loopback port with nothing listening on it
    probe.listen(QHostAddress::LocalHost, 0);
    const QString answered = QStringLiteral("rtmp://127.0.0.1:%1/live/none").arg(probe.serverPort());
    probe.close();
    // The start answer hands back a push address because the room has none; the relay starts on
    // that address even though nothing listens there.
    Member& host = add(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, true));
    host.endpoints.startPushFlow = answered;
    host.flow->loginLiveSDK();
    settle();
    ASSERT_EQ(host.recorder.log.mid(0, 2), (QStringList{"entered", "started"}));
    EXPECT_TRUE(host.flow->relayStarted());
    // The address from the start answer is stored into room().pushFlow, which is where
    // relayStarted got its target.
    EXPECT_EQ(host.flow->room().pushFlow, answered);
}

TEST_F(BLLiveRoomFlowTest, ARefusedStartLeavesTheHostInTheAudioRoomToStartAgainThere)
{
    // The host starts from the chat-only stage, so it has to enter the audio room before the start
    // request.
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
    ASSERT_EQ(host.recorder.log, QStringList{"chat 0"});
    host.endpoints.startSucceeds = false;
    host.flow->startLiveNow();
    settle();
    // steps() begins with "chat 0" from the join, which mid(1) skips. The refused start still
    // leaves the host in the audio room, at stage InRoom, with startNow cleared.
    EXPECT_EQ(host.recorder.steps().mid(1), (QStringList{"entered", "start failed 没有权限"}));
    EXPECT_EQ(host.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_FALSE(host.flow->room().startNow) << "the start did not happen";

    // The messaging link blips: the host is not started by an entry again.
    host.imClient->simulateLinkLost();
    settle();
    host.imClient->simulateReconnected();
    settle();
    // After a reconnect, only the audio room is entered again. Because startNow was cleared, the
    // count of start calls stays at one.
    EXPECT_EQ(host.endpoints.calls.count(QStringLiteral("/room/start 42")), 1);

    host.endpoints.startSucceeds = true;
    host.flow->startLiveNow();
    host.flow->startLiveNow(); // a second tap while the start is on its way
    settle();
    EXPECT_EQ(host.recorder.steps().last(), QStringLiteral("started"));
    // Two taps while the first request is still pending send one more start, not two: two start
    // calls in all.
    EXPECT_EQ(host.endpoints.calls.count(QStringLiteral("/room/start 42")), 2);
    // The retry reuses the audio room it is already in instead of entering a second time.
    EXPECT_EQ(host.context->enterCount(), 1) << "started from the audio room it was in";
    EXPECT_EQ(host.flow->room().roomState, BLLiveRoomFlow::kRoomLiving);
}

TEST_F(BLLiveRoomFlowTest, AListenerWhoseHostIsAbsentWaitsInTheChatGroupForTheStart)
{
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
    // The listener's room says living, but its audio entry is scripted to fail with host-absent.
    // The flow falls back to the chat group and records why ("chat 0 host absent").
    Member& listener = add(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    listener.nextEnterFailure = audio::code::kHostAbsent;
    listener.flow->loginLiveSDK();
    settle();
    EXPECT_EQ(listener.recorder.log, (QStringList{"host absent", "chat 0 host absent"}));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::ChatOnly);
    // 101 is held back until the listener is in the audio room, so the host hears nothing yet.
    EXPECT_TRUE(host.recorder.messagesAndEnds().isEmpty()) << "101 waits for the audio room";

    host.flow->sendMessage(BLRoomMessageTypeLiveStarted);
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    // The host sees its own 105 first and the listener's 101 second. This shows the announcement
    // is sent only after the start let the listener in.
    EXPECT_EQ(host.recorder.messagesAndEnds(), (QStringList{"message 105 from 7", "message 101 from 8"}));
}

TEST_F(BLLiveRoomFlowTest, RoomMessagesAreTakenOnlyFromTheirSenderAndHostCodesOnlyFromTheHost)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // A member receives its own group messages too: the listener sees its 101 echoed.
    ASSERT_TRUE(arrived(logged(listener, QStringLiteral("message 101 from 8")))) << "its own, echoed";
    // Clearing the log lets the next check list only what follows.
    listener.recorder.log.clear();

    // The raw message claims uid 7 (the host) in "u", but it is sent by uid 8. Every receiver
    // drops it as a sender mismatch.
    listener.flow->sendRaw(R"({"t":"200","u":"7","c":"我是播主"})");
    // ClosePicture is code 301, which only the host may send. Every receiver, the sender included,
    // drops it and logs the reason.
    listener.flow->sendMessage(BLRoomMessageTypeClosePicture);
    listener.flow->sendText(QStringLiteral("你好"));
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 200 from 8"))));
    // Receivers log in send order: the earlier 101, the two drops, then the accepted text 200.
    EXPECT_EQ(host.recorder.messagesAndEnds(),
              (QStringList{"message 101 from 8", "dropped 200 from 8: sender mismatch",
                           "dropped 301 from 8: host-only code from a non-host", "message 200 from 8"}));

    host.flow->sendText(QStringLiteral("欢迎"));
    // EndRoom is message 103. On receiving it, the listener logs "ended by 103" and moves to the
    // Closing stage.
    host.flow->sendMessage(BLRoomMessageTypeEndRoom);
    ASSERT_TRUE(arrived(logged(listener, QStringLiteral("ended by 103"))));
    EXPECT_EQ(listener.recorder.messagesAndEnds(),
              (QStringList{"dropped 200 from 8: sender mismatch", "dropped 301 from 8: host-only code from a non-host",
                           "message 200 from 8", "message 200 from 7", "message 103 from 7", "ended by 103"}));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::Closing);

    // Nothing more is acted on once the room ended.
    host.flow->sendText(QStringLiteral("还在吗"));
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 200 from 7"))));
    settle();
    // The host's later text reaches the host. The listener logs "message 200 from 7" only once,
    // for the greeting sent before the end.
    EXPECT_EQ(listener.recorder.log.count(QStringLiteral("message 200 from 7")), 1);
}

TEST_F(BLLiveRoomFlowTest, TheEndOfTheLoginIsReportedOnce)
{
    Member& host = hostOnAir();
    // A forced-offline notice ends the login and is logged once.
    host.imClient->simulateForceOffline();
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("login ended: forced offline"))));
    // A token error after that adds nothing to the log, so the end of the login is reported only
    // once.
    host.flow->tokenErrorAction(QStringLiteral("token error"));
    settle();
    EXPECT_EQ(host.recorder.log, (QStringList{"entered", "login ended: forced offline"}));
}

TEST_F(BLLiveRoomFlowTest, LeavingExitsTheAudioRoomBeforeGoingOnAndSigningOut)
{
    Member& host = hostOnAir();
    QStringList steps;
    // The callback of leaveRoomsThen runs only after the audio room has been exited. Signing out
    // is chained inside it so the order can be checked.
    host.flow->leaveRoomsThen([&] {
        steps << QStringLiteral("left");
        host.flow->logoutThen([&] { steps << QStringLiteral("signed out"); });
    });
    settle();
    EXPECT_TRUE(steps.isEmpty()) << "the audio-room manager exits after its short delay";
    // The clock moves 300 ms in two steps. By the end both callbacks have run, in order.
    time.advance(200ms);
    settle();
    time.advance(100ms);
    settle();
    EXPECT_EQ(steps, (QStringList{"left", "signed out"}));
    // The audio room was exited once, and the client has no logged-in user left.
    EXPECT_EQ(host.context->exitCount(), 1);
    EXPECT_TRUE(host.client->getLoginUser().isEmpty());
    EXPECT_FALSE(host.flow->isSignedIn());
    EXPECT_FALSE(host.recorder.log.contains(QStringLiteral("audio exit 0"))) << "an asked-for exit is not news";
}

TEST_F(BLLiveRoomFlowTest, RemovingTheSDKDelegateLeavesTheRoomsAndStopsListening)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // removeSDKDelegate exits the audio room after the same short delay and stops delivery of chat
    // messages to this flow.
    listener.flow->removeSDKDelegate();
    time.advance(200ms);
    settle();
    EXPECT_EQ(listener.context->exitCount(), 1);
    host.flow->sendText(QStringLiteral("还在吗"));
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 200 from 7"))));
    settle();
    // The host's own echo arriving proves the text went out, so its absence on the listener's side
    // means the listener stopped listening.
    EXPECT_FALSE(listener.recorder.log.contains(QStringLiteral("message 200 from 7"))) << "no longer listening";
}

// ---- The messaging link lost and back --------------------------------------------

TEST_F(BLLiveRoomFlowTest, AfterTheServiceCameBackBothEnterAgainAsTheirRolesAndTalk)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    // restartService closes both audio rooms (exit 1005) and brings the messaging link back. Each
    // member then enters again by itself.
    restartService();

    EXPECT_EQ(host.recorder.steps(), (QStringList{"entered", "audio exit 1005", "entered"}));
    EXPECT_EQ(listener.recorder.steps(), (QStringList{"entered", "audio exit 1005", "entered"}));
    // The host's rejoin answers with the code meaning the group is already its own, while the
    // listener's answers 0. Ownership and the two members survive the restart.
    EXPECT_EQ(host.flow->chatGroupCode(), im::code::kGroupIdUsedBySelf) << "the group it kept";
    EXPECT_EQ(listener.flow->chatGroupCode(), 0);
    EXPECT_EQ(service->groupOwner(QStringLiteral("42")), kFlowHostUid);
    EXPECT_EQ(service->groupMembers(QStringLiteral("42")).size(), 2);
    for (Member* member : {&host, &listener}) {
        EXPECT_EQ(member->flow->stage(), BLLiveRoomFlow::Stage::InRoom);
        EXPECT_EQ(enterCount(*member), 2) << "the audio room as its role, once more";
        // Each member calls countwatcher again after its re-entry, and reentryCount counts exactly
        // one return.
        EXPECT_EQ(member->endpoints.calls, (QStringList{"/room/countwatcher 42", "/room/countwatcher 42"}));
        EXPECT_EQ(member->flow->reentryCount(), 1);
    }
    // The host re-enters as creator of the audio room; the listener re-enters as a joiner.
    EXPECT_TRUE(host.context->lastEnterParam().createRoom);
    EXPECT_FALSE(listener.context->lastEnterParam().createRoom);

    listener.flow->sendText(QStringLiteral("回来了"));
    EXPECT_TRUE(arrived(logged(host, QStringLiteral("message 200 from 8"))));
    EXPECT_TRUE(arrived(logged(listener, QStringLiteral("message 200 from 8"))));
}

TEST_F(BLLiveRoomFlowTest, EachReturnOfTheLinkEntersOnceAndAReturnWithoutALossNever)
{
    Member& host = hostOnAir();
    // A reconnect with no loss before it neither re-enters nor counts as a re-entry.
    host.imClient->simulateReconnected();
    settle();
    EXPECT_EQ(enterCount(host), 1) << "no loss, nothing to enter again";

    restartService();
    // An extra reconnect right after the restart, which already reconnected, adds only the one
    // entry of that return.
    host.imClient->simulateReconnected();
    settle();
    EXPECT_EQ(enterCount(host), 2);
    EXPECT_EQ(host.flow->reentryCount(), 1);

    // Without any extra call, the second restart brings the third entry and the second re-entry.
    restartService();
    EXPECT_EQ(enterCount(host), 3);
    EXPECT_EQ(host.flow->reentryCount(), 2);
}

TEST_F(BLLiveRoomFlowTest, OnlyTheChatGroupIsJoinedAgainWhenTheAudioRoomSurvived)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // With audio rooms left open, only the chat group is joined again: the host's rejoin reports
    // 10025 and the listener's 0, with no new entry or count-in.
    restartService(/*audioRoomsClose=*/false);
    for (Member* member : {&host, &listener}) {
        EXPECT_EQ(enterCount(*member), 1);
        EXPECT_EQ(member->flow->stage(), BLLiveRoomFlow::Stage::InRoom);
        EXPECT_EQ(member->endpoints.calls.size(), 1) << "counted in once";
    }
    EXPECT_EQ(host.recorder.steps(), (QStringList{"entered", "chat 10025"}));
    EXPECT_EQ(listener.recorder.steps(), (QStringList{"entered", "chat 0"}));
    EXPECT_EQ(service->groupMembers(QStringLiteral("42")).size(), 2);
}

TEST_F(BLLiveRoomFlowTest, MembersWaitingForTheStartJoinTheChatGroupAgainOnly)
{
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, false));
    ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    // Members still waiting for the start rejoin only the chat group, with no audio entry.
    restartService();
    EXPECT_EQ(host.recorder.steps(), (QStringList{"chat 0", "chat 10025"}));
    EXPECT_EQ(listener.recorder.steps(), (QStringList{"chat 0", "chat 0"}));
    EXPECT_EQ(enterCount(host) + enterCount(listener), 0);
    settle();
    // The rejoin does not repeat the 101 announcement.
    EXPECT_EQ(host.recorder.messagesAndEnds(), QStringList{"message 101 from 8"}) << "announced once";
}

TEST_F(BLLiveRoomFlowTest, NothingIsEnteredAgainAfterTheEndOrTheCloseDown)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // A third member, uid 9, joins and then closes its flow. After that it must never re-enter.
    Member& leaver = join(QStringLiteral("9"), roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    leaver.flow->close();
    host.flow->sendMessage(BLRoomMessageTypeEndRoom);
    ASSERT_TRUE(arrived(logged(listener, QStringLiteral("ended by 103"))));
    // The host leaving after the end dismisses the chat group once the 200 ms exit delay has
    // passed.
    host.flow->leaveRoomsThen([] {});
    time.advance(200ms);
    settle();
    EXPECT_FALSE(service->groupExists(QStringLiteral("42"))) << "dismissed";

    restartService();
    EXPECT_FALSE(service->groupExists(QStringLiteral("42"))) << "and it stays gone";
    // After the end, the dismissal and one close, the restart re-enters none of the three members
    // and counts no re-entry.
    for (Member* member : {&host, &listener, &leaver}) {
        EXPECT_EQ(enterCount(*member), 1);
        EXPECT_EQ(member->flow->reentryCount(), 0);
    }
}

TEST_F(BLLiveRoomFlowTest, EnteringAgainWaitsForTheLinkAndForAnEntryOnItsWay)
{
    Member& host = hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // The listener's audio room closes under it while the link stays up.
    listener.context->simulateRoomClosed();
    settle();
    listener.flow->enterAgain();
    // The second call comes while the first entry is still pending, so it does not start another
    // one.
    listener.flow->enterAgain(); // the application became active twice
    settle();
    EXPECT_EQ(enterCount(listener), 2) << "one entry, not one into a taken audio room";
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);

    // The fake service forgets the group members, so the chat group has to be joined again. With
    // the link lost as well, enterAgain can do nothing for now.
    service->forgetMembers();
    listener.context->simulateRoomClosed();
    listener.imClient->simulateLinkLost();
    settle();
    EXPECT_TRUE(listener.flow->isLinkDown());
    listener.flow->enterAgain();
    settle();
    EXPECT_EQ(enterCount(listener), 2) << "the chat group cannot be joined without the link";

    // The link's return performs the entry that was waiting: the chat group is joined with code 0,
    // and the audio room is entered a third time. The host is untouched.
    listener.imClient->simulateReconnected();
    settle();
    EXPECT_EQ(enterCount(listener), 3);
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_EQ(listener.flow->chatGroupCode(), 0);
    EXPECT_EQ(enterCount(host), 1);
}

TEST_F(BLLiveRoomFlowTest, AListenerBackBeforeItsHostWaitsInTheChatGroupAndEntersOnTheNextActivation)
{
    hostOnAir();
    Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
    // The next audio entry is scripted to fail with host-absent, so the entry made on reconnect
    // fails.
    listener.context->failNextEnter(audio::code::kHostAbsent);
    service->forgetMembers();
    listener.context->simulateRoomClosed();
    listener.imClient->simulateLinkLost();
    settle();
    listener.imClient->simulateReconnected();
    settle();
    // After the 1005 close, the failed re-entry is logged as "host absent", and the chat join
    // records that same reason.
    EXPECT_EQ(listener.recorder.steps(), (QStringList{"entered", "audio exit 1005", "host absent", "chat 0 host absent"}));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::ChatOnly);

    // With no failure scripted anymore, the next activation enters the audio room from the chat
    // stage.
    listener.flow->enterAgain();
    settle();
    EXPECT_EQ(listener.recorder.steps().last(), QStringLiteral("entered"));
    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
}

// ---- A listener before its host ------------------------------------------------------

TEST_F(BLLiveRoomFlowTest, AListenerWhoCameBeforeTheHostsRoomsEntersOnceTheyExist)
{
    // A live that starts now, opened by a listener during the host's
    // count-down: neither the audio room nor the chat group is there yet.
    Member& listener = add(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, false));
    // Before the host exists there is no chat group, so the join answers 10010. The flow does not
    // try the audio room and waits for the host.
    listener.flow->loginLiveSDK();
    settle();
    EXPECT_EQ(listener.recorder.steps(), QStringList{"chat 10010"}) << "not on air: the chat group only";
    EXPECT_EQ(enterCount(listener), 0);
    EXPECT_TRUE(listener.flow->isWaitingForHost());

    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, true));
    ASSERT_EQ(host.recorder.log.mid(0, 2), (QStringList{"entered", "started"}));
    // One kLaterEntryInterval later the listener tries again. The host's group now exists and the
    // listener joins it with 0.
    time.advance(BLLiveRoomFlow::kLaterEntryInterval);
    settle();

    EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_TRUE(listener.flow->audioEntered());
    EXPECT_FALSE(listener.flow->isWaitingForHost());
    // The listener joined after the host's 105 had already gone out. Its look-up of the room shows
    // the live on air ("on air"), and that lets it enter.
    EXPECT_EQ(listener.recorder.steps(), (QStringList{"chat 10010", "chat 0", "on air", "entered"}))
        << "the start went by before the listener was in the group: the service's room tells";
    EXPECT_EQ(listener.endpoints.calls,
        (QStringList{"/room/queryById 42", "/room/queryById 42", "/room/countwatcher 42"}))
        << "one look-up for each join: the one that found no group, the one that joined";
    EXPECT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    host.flow->sendText(QStringLiteral("听得到吗"));
    EXPECT_TRUE(arrived(logged(listener, QStringLiteral("message 200 from 7"))));
}

// The host of a live on air comes back only minutes later (its client
// died, say): the listener keeps trying, less often after the first half
// minute, and gets in once the host is there.
TEST_F(BLLiveRoomFlowTest, TheWaitForTheHostGoesOnLessOftenForAsLongAsTheFlowLivesAndEndsWithIt)
{
    // Each listener's first audio entry is scripted to fail with host-absent before it logs in.
    const auto onAirListener = [this](const QString& uid) -> Member& {
        Member& listener = add(uid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
        listener.nextEnterFailure = audio::code::kHostAbsent;
        listener.flow->loginLiveSDK();
        return listener;
    };
    Member& patient = onAirListener(kFlowListenerUid);
    Member& leaver = onAirListener(QStringLiteral("9"));
    settle();
    // The second listener closes after its first try, so it never tries again.
    leaver.flow->close();

    // Ten minutes without the host: every entry of the audio room answers
    // 10003 and every join of the chat group 10010.
    int scripted = 1;
    QList<int> triedAt;
    for (int second = 1; second <= 600; ++second) {
        for (; scripted <= enterCount(patient); ++scripted)
            patient.context->failNextEnter(audio::code::kHostAbsent);
        time.advance(1s);
        settle();
        // enterCount is one larger than the number of retries recorded so far, from the first
        // entry. A new entry during this second is stored as the second it happened in.
        if (enterCount(patient) > 1 + triedAt.size())
            triedAt << second;
    }
    QList<int> waits;
    for (int i = 0; i < triedAt.size(); ++i)
        waits << triedAt[i] - (i == 0 ? 0 : triedAt[i - 1]);
    ASSERT_GT(waits.size(), 20) << "still trying after ten minutes";
    // Fifteen waits of 2 s cover the first 30 s. After that the wait doubles, 4, 8 and 16, and the
    // cap is reached at the next step.
    EXPECT_EQ(waits.mid(0, 18), (QList<int>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 8, 16}));
    // Every later wait is exactly 20 s, the cap.
    for (int wait : waits.mid(18))
        EXPECT_EQ(wait, 20) << "at most the longest wait, never faster";
    EXPECT_EQ(patient.flow->laterEntryCount(), waits.size());
    EXPECT_TRUE(patient.flow->isWaitingForHost());
    // The many failed retries produce a single "host absent" in the log.
    EXPECT_EQ(patient.recorder.log.count(QStringLiteral("host absent")), 1) << "told once";
    EXPECT_EQ(enterCount(leaver), 1) << "nothing after the screen went";

    // The host comes at last: the next try finds its chat group, and the
    // audio room with it.
    Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, true, true));
    ASSERT_EQ(host.recorder.log.mid(0, 2), (QStringList{"entered", "started"}));
    // Twenty seconds is the longest wait, so the next try must fall within this loop.
    for (int second = 0; second < 20 && !patient.flow->audioEntered(); ++second) {
        time.advance(1s);
        settle();
    }
    EXPECT_EQ(patient.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
    EXPECT_TRUE(patient.flow->audioEntered());
    EXPECT_FALSE(patient.flow->isWaitingForHost());
    EXPECT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
    // The count taken after entering lets the check below prove that no more tries follow.
    const int entries = enterCount(patient);
    time.advance(60s);
    settle();
    EXPECT_EQ(enterCount(patient), entries) << "the wait ended";
}

// A scheduled live opened by a listener before its host opened the room:
// the chat group is not there (10010). The listener joins it once its host
// made it, and gets into the audio room on the start, or at once when the
// host went on air before the listener was in the group to hear it.
TEST_F(BLLiveRoomFlowTest, AListenerBeforeAScheduledLivesChatGroupJoinsItOnceItIsThereAndEntersOnTheStart)
{
    struct Case {
        const char* name;
        bool onAirBeforeTheJoin;
    };
    for (const Case& c : {Case{"the host starts later", false}, Case{"the host started already", true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new fake service, an empty member list and a new service-side
        // live. Nothing carries over from the previous case.
        service = std::make_shared<im::FakeIMService>();
        members.clear();
        live = std::make_shared<ServiceLive>();
        Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, false));
        // A live that has not started and has no group just waits. "host absent" is never reported
        // for it.
        EXPECT_EQ(listener.recorder.steps(), QStringList{"chat 10010"}) << "no word of a host away: it has not started";
        EXPECT_TRUE(listener.flow->isWaitingForHost());

        // The host opens its room: its chat group is there.
        Member& host = join(kFlowHostUid, roomOf(BLLiveRoomFlow::kRoomNotStarted, false, true));
        // In the second case the host goes on air before the listener's next try, so the listener
        // never hears the 105.
        if (c.onAirBeforeTheJoin) {
            host.flow->startLiveNow();
            settle();
            ASSERT_TRUE(host.recorder.log.contains(QStringLiteral("started")));
        }
        time.advance(BLLiveRoomFlow::kLaterEntryInterval);
        settle();
        // The retry after kLaterEntryInterval joins the group that the host made.
        EXPECT_EQ(listener.recorder.steps().mid(0, 2), (QStringList{"chat 10010", "chat 0"}));
        ASSERT_TRUE(arrived(logged(host, QStringLiteral("message 101 from 8"))));
        EXPECT_EQ(listener.endpoints.calls.mid(0, 2), (QStringList{"/room/queryById 42", "/room/queryById 42"}))
            << "one look-up for each join";
        // The audio room is entered at once only when the room's look-up already shows the live on
        // air.
        EXPECT_EQ(enterCount(listener), c.onAirBeforeTheJoin ? 1 : 0) << "the audio room only on air";

        // Waiting for the start asks the service's room once a minute.
        const QStringList minutes = c.onAirBeforeTheJoin ? QStringList() : QStringList(5, "/room/queryById 42");
        if (!c.onAirBeforeTheJoin) {
            EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::ChatOnly);
            for (int minute = 0; minute < 5; ++minute) {
                time.advance(1min);
                settle();
            }
            EXPECT_EQ(enterCount(listener), 0) << "the group tells the start: no tries of the rooms";
            // Two join look-ups plus five minute look-ups make seven calls. During all of that, no
            // room entry was tried.
            EXPECT_EQ(listener.endpoints.calls.size(), 2 + minutes.size()) << "one look-up a minute";
            // The 105 from the start is what moves the waiting listener in.
            host.flow->startLiveNow();
            ASSERT_TRUE(arrived(logged(listener, QStringLiteral("entered"))));
        }
        EXPECT_EQ(listener.flow->stage(), BLLiveRoomFlow::Stage::InRoom);
        EXPECT_EQ(listener.flow->room().roomState, BLLiveRoomFlow::kRoomLiving);
        EXPECT_FALSE(listener.flow->isWaitingForHost());
        // The look-ups of the join and of the minutes come first, then one countwatcher after
        // entering.
        EXPECT_EQ(listener.endpoints.calls,
            (QStringList{"/room/queryById 42", "/room/queryById 42"} + minutes + QStringList{"/room/countwatcher 42"}));
        EXPECT_TRUE(listener.recorder.log.contains(QStringLiteral("on air")));
        EXPECT_FALSE(listener.recorder.log.contains(QStringLiteral("host absent")));
        host.flow->sendText(QStringLiteral("开始了"));
        EXPECT_TRUE(arrived(logged(listener, QStringLiteral("message 200 from 7"))));
        settle();
        // A listener that joined once announces itself once, whichever way it got in.
        EXPECT_EQ(host.recorder.log.count(QStringLiteral("message 101 from 8")), 1) << "announced once";
    }
}

// Waiting for the start asks the service's room at the planned start and
// otherwise once a minute, never more often; the listeners of one live do
// not all ask in the same moment at its start. A live deleted where its
// host is not in the chat group (a list screen) ends on the next ask.
TEST_F(BLLiveRoomFlowTest, WaitingForTheStartAsksTheRoomAtThePlannedStartAndOnceAMinute)
{
    constexpr qint64 kNotStarted = BLLiveRoomFlow::kRoomNotStarted;
    // The planned start is 150 s after the current time of the shared clock.
    const qint64 plannedStart = platform::Clock::shared().nowMs() + 150'000;
    join(kFlowHostUid, roomOf(kNotStarted, false, true, plannedStart));
    QList<Member*> listeners;
    for (int uid = 8; uid < 13; ++uid)
        listeners << &join(QString::number(uid), roomOf(kNotStarted, false, false, plannedStart));
    for (Member* listener : listeners) {
        ASSERT_EQ(listener->flow->listenerWait(), BLListenerWait::State::ForStart);
        ASSERT_EQ(listener->endpoints.calls, QStringList{"/room/queryById 42"}) << "the join's";
        // The look-up made by the join is cleared, so that only the waiting asks get counted.
        listener->endpoints.calls.clear();
    }

    // Five minutes in quarter seconds: when each listener asked.
    QList<QList<int>> askedAt(listeners.size());
    // The loop covers 1200 quarter seconds, 300 s in all. Each listener's k-th call is stored as
    // the quarter in which it showed up.
    for (int quarter = 1; quarter <= 5 * 60 * 4; ++quarter) {
        time.advance(250ms);
        settle();
        for (int i = 0; i < listeners.size(); ++i) {
            if (listeners[i]->endpoints.calls.size() > askedAt[i].size())
                askedAt[i] << quarter;
        }
    }
    QSet<int> atTheStart;
    for (const QList<int>& asked : askedAt) {
        ASSERT_EQ(asked.size(), 5);
        // The asks come at 60 s (quarter 240) and 120 s (quarter 480), then somewhere from 150 s
        // to 160 s (quarters 600 to 640), then 60 s apart. The fifth lands at quarter 1120 at
        // most, and a sixth would fall past 1200.
        EXPECT_EQ(asked[0], 60 * 4);
        EXPECT_EQ(asked[1], 120 * 4);
        EXPECT_GE(asked[2], 150 * 4) << "at the planned start";
        EXPECT_LE(asked[2], 160 * 4);
        EXPECT_EQ(asked[3], asked[2] + 60 * 4) << "then once a minute";
        EXPECT_EQ(asked[4], asked[3] + 60 * 4);
        atTheStart << asked[2];
    }
    // The asks at the start do not all land in the same quarter.
    EXPECT_GT(atTheStart.size(), 1) << "the listeners ask at the start a moment apart";
    for (Member* listener : listeners) {
        EXPECT_EQ(listener->flow->stage(), BLLiveRoomFlow::Stage::ChatOnly);
        EXPECT_EQ(enterCount(*listener), 0);
    }

    // Deleted from a list screen: no word in the group.
    live->state = BLLiveRoomFlow::kRoomCancelled;
    time.advance(60s);
    settle();
    for (Member* listener : listeners) {
        EXPECT_EQ(listener->flow->stage(), BLLiveRoomFlow::Stage::Closing);
        // The next minute's look-up finds the cancelled state, logs it by its value, and moves
        // every listener to Closing.
        EXPECT_EQ(listener->recorder.steps().last(), QStringLiteral("ended by state 2"));
    }
}

// The host deletes its scheduled live from the room: every listener in the
// chat group hears the end (103) from the host, once, as at the end of a
// live; one whose links were away finds the live over as it comes back.
// The host keeps its group. A host out of its group (its link gone) says
// nothing, and the listeners find the live over on their next look-up.
TEST_F(BLLiveRoomFlowTest, AHostWhoDeletesItsLiveTellsTheChatGroupOnce)
{
    constexpr qint64 kNotStarted = BLLiveRoomFlow::kRoomNotStarted;
    for (const bool hostsLinkAway : {false, true}) {
        SCOPED_TRACE(hostsLinkAway ? "the host's link away" : "the host in its group");
        service = std::make_shared<im::FakeIMService>();
        members.clear();
        live = std::make_shared<ServiceLive>();
        Member& host = join(kFlowHostUid, roomOf(kNotStarted, false, true));
        Member& steady = join(kFlowListenerUid, roomOf(kNotStarted, false, false));
        Member& away = join(QStringLiteral("9"), roomOf(kNotStarted, false, false));
        // The third listener leaves the group and loses its link before the cancel, so it cannot
        // hear a 103.
        away.imClient->quitGroup(QStringLiteral("42"), [](int) {});
        away.imClient->simulateLinkLost();
        if (hostsLinkAway)
            host.imClient->simulateLinkLost();
        settle();

        live->state = BLLiveRoomFlow::kRoomCancelled;
        // The host leaves its cancelled live and reaches Closing. Its chat group is kept.
        host.flow->leaveCancelledLive();
        settle();
        EXPECT_EQ(host.flow->stage(), BLLiveRoomFlow::Stage::Closing);
        EXPECT_TRUE(service->groupExists(QStringLiteral("42"))) << "a cancelled live keeps its chat group";
        // A host still in the group sends 103 once, and the steady listener ends on it as at the
        // end of a live.
        if (!hostsLinkAway) {
            ASSERT_TRUE(arrived(logged(steady, QStringLiteral("ended by 103"))));
            EXPECT_EQ(steady.recorder.log.count(QStringLiteral("message 103 from 7")), 1);
        } else {
            EXPECT_FALSE(steady.recorder.log.contains(QStringLiteral("message 103 from 7")));
            // With the host's link away no 103 goes out. The steady listener ends at its next
            // minute look-up instead.
            time.advance(60s);
            settle();
            EXPECT_EQ(steady.recorder.steps().last(), QStringLiteral("ended by state 2"));
        }
        EXPECT_EQ(steady.flow->stage(), BLLiveRoomFlow::Stage::Closing);

        // On its return, the listener that was away looks the room up and finds the live
        // cancelled.
        away.imClient->simulateReconnected();
        settle();
        EXPECT_EQ(away.flow->stage(), BLLiveRoomFlow::Stage::Closing);
        EXPECT_EQ(away.recorder.steps().last(), QStringLiteral("ended by state 2"));
    }
}

// The host's client died: the listener heard its audio room close (1005)
// and stays in the chat group, where the host, back on air, joins again.
TEST_F(BLLiveRoomFlowTest, AListenerWhoLostTheAudioRoomEntersAgainWhenTheHostJoinsTheChatGroup)
{
    struct Case {
        const char* name;
        QString joiner;
        bool audioRoomClosed;
        int entries;
    };
    // entries is the expected audio-entry count for each case. Only the host's join, after the
    // audio room has closed, leads to a second entry.
    const Case cases[] = {
        {"the host is back", kFlowHostUid, true, 2},
        {"another listener joins", QStringLiteral("9"), true, 1},
        {"the host joins while heard", kFlowHostUid, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_shared<im::FakeIMService>();
        members.clear();
        live = std::make_shared<ServiceLive>();
        hostOnAir();
        Member& listener = join(kFlowListenerUid, roomOf(BLLiveRoomFlow::kRoomLiving, false, false));
        if (c.audioRoomClosed)
            listener.context->simulateRoomClosed();
        settle();
        // A join notice for group "42" is fed in, naming the case's joiner.
        listener.imClient->simulateMemberUpdate(QStringLiteral("42"), im::membertip::kJoin, {im::MemberInfo{c.joiner, 0, {}}});
        settle();
        EXPECT_EQ(enterCount(listener), c.entries);
        // The listener counts as heard when it entered again, or when its audio room never closed.
        const bool heard = c.entries == 2 || !c.audioRoomClosed;
        EXPECT_EQ(listener.flow->audioEntered(), heard);
        EXPECT_EQ(listener.flow->stage(), heard ? BLLiveRoomFlow::Stage::InRoom : BLLiveRoomFlow::Stage::ChatOnly)
            << "the chat group only, once the audio room closed";
    }
}

} // namespace

#pragma once
// One member's way into a live room and out of it, without a screen: the
// live room screen owns one and shows what it reports; bmpeer drives one
// from its command line.
//
//   BLLiveRoomFlow flow(client, endpoints, delegate, room);
//   flow.loginLiveSDK();            // signs in when nobody is, then enters
//   flow.sendText(comment);         // once in the chat group
//   flow.leaveRoomsThen(next);      // or removeSDKDelegate() from a screen
//
// Entering by role and state of the live:
// - the host of a live that has not started and does not start now: only
//   the chat group (it creates it);
// - the host of any other live: the audio room with the chat group (it
//   creates both);
// - a listener of a live it was told is on air: the audio room with the
//   chat group; of any other live (not started, or starting now during its
//   host's count-down): only the chat group, waiting for the start.
// After a successful entry, in this order: the host's relay to the push
// address, "/room/start" and 105 for a live that starts now,
// "/room/countwatcher", and a listener's 101 unless it went out already.
// A host handed a room without its push address relays to the one that
// "/room/start" answers.
//
// The one rule of the start: nobody hears a live before its start was
// answered with success. The host of a live not on air enters its audio
// room with the microphone off; it opens with the start's success and
// closes again on a refusal, which leaves the host in the audio room,
// able to start again. A start's answer is taken whatever the stage it
// finds: a success puts the live on air, a refusal lets the host start
// again. The host is told its live started (liveStarted), and its 105
// goes out, only once it is in its audio room: at once, or with the
// entry that brings it back there. Only the user starts: the host's audio
// room is entered for a live off air only under its tap of 开始 (or its
// opening of a live that starts now), and once the start was told failed
// (startLiveFailed, or enterRoomFailed of a host off air) nothing the flow
// does on its own (the link's return, an activation, a timed try) enters
// it again before the next tap (startLiveNow). A live is on air for a
// listener only when it was told so: by the room it was opened with, the
// host's 105, or the service's look-up of the room. Entering the audio
// room says nothing of it (liveOnAir tells the owner).
//
// Received room messages are taken only from the sender the IM service
// authenticated, and the host-only codes only from the host
// (BLRoomMessage::check). The flow acts on two codes itself: 103 ends the
// room, and 105 takes a listener who is not in the audio room into it,
// whatever the stage (an entry on its way answers for itself). The end of
// the live and of the login are reported once; the owner then leaves the
// rooms.
//
// When the messaging link drops by itself and comes back signed in again
// (the service restarted, say), the service no longer counts this member in
// the chat group, and an audio room that was lost meanwhile (1005) is gone.
// The flow then enters again as its role, once per return of the link and
// never once closing: only the chat group while the audio room is still
// entered, else the whole entry above (the host's create finds the group it
// kept: 10025), with the count-in. A live that ended (103, dismissal) is
// closing, so its group is never made again. While the link is down,
// enterAgain waits for its return, which enters again by itself.
//
// A listener who does not hear its live, and a host on air out of its
// audio room, wait in one of the named states of BLListenerWait; every
// move of a wait is one step of BLRoomTransitions, whose header is the
// whole table. The rule: while the live is not known to be over, such a
// member has an answer on its way or a timed try ahead (a listener waiting
// for the start is in the chat group, where the 105 and the host's 103
// reach it, and asks the service's room at the planned start and once a
// minute, for a live deleted where its host is not in the group). A
// listener can come before its host: a live's chat group appears only
// once its host opens the room (10010), its audio room only once the host
// is on air (10003), and a host whose client died comes back into a new
// audio room that its listeners, told the old one closed (1005), are not
// in. Every join of the chat group of a live the listener was not told is
// on air asks the service's room once (the start may have gone by while it
// was away), and so does a group found missing (the host may have ended
// the live); a finished state ends the room as 103 does. Only the user's
// own opening of the live shows its failure (enterRoomFailed); the tries
// the flow makes on its own fall back to waiting. Only the listener who
// found the host away (10003) is told so, once; a scheduled live's card
// says already that it has not started.
//
// Lifetime and threads: main thread only. The delegate and the endpoints
// belong to the owner and outlive the flow. The managers hold the flow's
// listener, which forwards only while the flow exists.
#include "realtime/BLListenerWait.h"
#include "realtime/BLRoomTransitions.h"
#include "realtime/BLLiveRoomEndpoints.h"
#include "realtime/BLLiveRoomFlowDelegate.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BLLiveRoomSender;
class BMSDKClient;

class BLLiveRoomFlow : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, SigningIn, Entering, ChatOnly, InRoom, Closing };

    // The live as the flow needs it: the backend room's ids, its host, its
    // state, its push address (given to the host only) and its planned
    // start.
    struct Room {
        qint64 roomID = 0;
        qint64 shortRoomID = 0;
        QString anchorUid;
        qint64 roomState = 0;
        bool startNow = false;
        // The signed-in user hosts this live.
        bool isAnthor = false;
        QString pushFlow;
        // The planned start, in milliseconds since 1970; 0 when unknown.
        qint64 liveStartTime = 0;
    };
    static constexpr qint64 kRoomNotStarted = 1;
    static constexpr qint64 kRoomLiving = 4;
    static constexpr qint64 kRoomLivingAgain = 11;
    // The states of a live that is over: cancelled, expired, ended.
    static constexpr qint64 kRoomCancelled = 2;
    static constexpr qint64 kRoomExpired = 3;
    static constexpr qint64 kRoomEnded = 10;
    static constexpr qint64 kRoomEndedAgain = 19;
    static bool isOver(qint64 state);

    // Bounds on waiting for what a peer that went away may never answer.
    // The audio-room manager's delayed exit runs 0.1 s after exitRoom.
    static constexpr std::chrono::milliseconds kAudioExitWait{2000};
    static constexpr std::chrono::milliseconds kChatExitGrace{250};
    static constexpr std::chrono::milliseconds kSignOutWait{3000};
    // A waiting listener's timed tries (BLListenerWait).
    static constexpr std::chrono::milliseconds kLaterEntryInterval = BLListenerWait::kLaterEntryInterval;

    BLLiveRoomFlow(BMSDKClient& client, BLLiveRoomEndpoints& endpoints, BLLiveRoomFlowDelegate& delegate, Room room,
                   QObject* parent = nullptr);
    ~BLLiveRoomFlow() override;

    // The host relays the room audio to the push address; on unless
    // switched off before entering.
    void setRelayEnabled(bool enabled) { m_relayEnabled = enabled; }

    // Every room message the flow sends, its own and its owner's, goes out
    // through its one sender, in call order (BLLiveRoomSender).
    BLLiveRoomSender& sender() { return *m_sender; }

    // Signs in to the real-time services unless somebody is, then enters.
    // The flow listens to both managers from here on.
    void loginLiveSDK();

    // A comment (200), and a room message of any code, from the user
    // signed in at the moment of sending; raw data goes out unchanged (a
    // test peer's). All three keep their order.
    void sendText(const QString& text);
    void sendMessage(qint32 type, const std::optional<QJsonValue>& content = std::nullopt);
    void sendRaw(const QByteArray& data);

    // The end of the login; the IM manager's forced offline and expired
    // signature come here too. Reported once.
    void tokenErrorAction(const QString& reason);
    // Nothing more is entered and no message is acted on.
    void close();
    // Leaves the audio room and the chat group, then runs next (also when
    // the audio service does not answer the exit).
    void leaveRoomsThen(std::function<void()> next);
    // Signs out of the real-time services, then runs next.
    void logoutThen(std::function<void()> next);
    // Leaves the rooms and stops listening to the managers.
    void removeSDKDelegate();
    // The host of a live that has not started goes, keeping the chat group
    // it created: an audio room it entered is left (the relay stops), and
    // the flow stops listening to the managers.
    void leaveKeepingChatGroup();
    // The host's cancel of its scheduled live was answered with success:
    // from inside the chat group it tells the group the live is over (103),
    // once, then goes as leaveKeepingChatGroup does.
    void leaveCancelledLive();
    // Enters again after the audio service closed the room (1005): the
    // application became active. The wait's timer does so too; nothing
    // while an entry is on its way or the messaging link is down.
    void enterAgain();
    // The host starts a scheduled live: the live starts now, so the audio
    // room is entered (the microphone off), and once in, "/room/start", and
    // on its success the microphone and 105. After a refused start the
    // host is in the audio room still: "/room/start" is asked again.
    // Nothing while a start is on its way or once on air. A start that
    // failed (refused, or its audio room not entered) is over: only this
    // call, the user's next tap, starts again.
    void startLiveNow();

    Stage stage() const { return m_stage; }
    bool inChatGroup() const { return m_stage == Stage::ChatOnly || m_stage == Stage::InRoom; }
    const Room& room() const { return m_room; }
    bool isAnchor() const { return m_room.isAnthor; }
    bool isStartingLive() const { return m_startingLive; }
    bool hasSendEnterRoomMsg() const { return m_hasSendEnterRoomMsg; }
    bool relayStarted() const { return m_relayStarted; }
    bool isSignedIn() const { return m_realtimeSignedIn; }
    bool audioEntered() const { return m_audioEntered; }
    // The messaging link dropped and is not back yet.
    bool isLinkDown() const { return m_linkDown; }
    // Entries made again because the messaging link came back.
    int reentryCount() const { return m_reentries; }
    // The chat group's last answer to this member's create or join (0;
    // 10021 or 10025 for a group that exists); -1 before any.
    int chatGroupCode() const { return m_chatGroupCode; }
    // Where the listener waits while it does not hear the live (and the
    // host on air while out of its audio room); whether it
    // waits for its host's chat group or audio room; the timed tries made
    // in this wait.
    BLListenerWait::State listenerWait() const { return m_wait.state(); }
    bool isWaitingForHost() const;
    int laterEntryCount() const { return m_wait.tries(); }
    // A timed try of the wait is ahead; an answer the flow acts on is on
    // its way (an entry, a join of the chat group, a look-up).
    bool hasTryAhead() const { return m_wait.tryAhead(); }
    bool hasAnswerComing() const
    {
        return m_stage == Stage::SigningIn || m_stage == Stage::Entering || m_rejoining || m_lookUpsOnTheirWay > 0;
    }
    // The live is on air as this member knows it.
    bool isOnAir() const { return m_room.roomState != kRoomNotStarted; }

private:
    class Listener;
    using Event = BLRoomTransitions::Event;

    QString chatRoomId() const;
    void listenToManagers();
    void stopListening();
    void enterLiveRoom();
    bool entersAudioRoom() const;
    void enterChatOnly(bool hostAbsent);
    void chatGroupAnswered(int code, bool hostAbsent);
    Event chatGroupEvent(int code, bool hostAbsent);
    void enterAudioRoom();
    void audioEntryFailed(int code);
    void enterRoomSucceed();
    void startRelay();
    void timeToStartLive();
    void startAnswered(const BLLiveRoomEndpoints::StartAnswer& answer);
    void openMicrophone(bool on);
    void sendEnterRoomMessage();
    void endRoom(const QString& by);
    void dealIMMessage(const BMIMMessage& message);
    void dealIMCustomMessage(const BMIMMessage& message);

    // The listener's waits (BLListenerWait).
    void toldOnAir();
    void noteHostAbsent();
    bool canTryNow() const;
    void tryAgain(BLListenerWait::State tried);
    void enterAudioRoomForHost();
    void lookUpOnAirState();
    void onAirStateAnswered(int lookUp, std::optional<qint64> state);
    void joinChatGroupAgain();
    void membersJoined(const QList<QString>& uids);

    // Every move of the wait: the table's step for the member as it stands,
    // done (BLRoomTransitions). endedBy names the end the step may make.
    BLRoomTransitions::Member standing() const;
    void move(Event event, const QString& endedBy = {});
    void send(BLRoomTransitions::Send what, const QString& endedBy);

    // Calls of the managers (main thread).
    void receivedMessage(const QList<BMIMMessage>& messages);
    void enterRoomComplete(int code);
    void exitRoomComplete(int code);
    void pushRTMPStatus(quint64 state);
    void linkLost();
    void linkRestored();
    void rejoinChatGroup();
    void joinChatGroup(std::function<void(int code)> answered);

    BMSDKClient& m_client;
    BLLiveRoomEndpoints& m_endpoints;
    BLLiveRoomFlowDelegate& m_delegate;
    Room m_room;
    std::shared_ptr<Listener> m_listener;

    Stage m_stage = Stage::Idle;
    bool m_relayEnabled = true;
    bool m_realtimeSignedIn = false;
    bool m_enteredAnything = false;
    bool m_audioEntered = false;
    bool m_chatJoined = false;
    bool m_hasSendEnterRoomMsg = false;
    bool m_relayStarted = false;
    bool m_startingLive = false;
    // The start succeeded while the host was not in its audio room: its
    // 105 goes out with the next entry.
    bool m_startUnannounced = false;
    bool m_linkDown = false;
    // The entry on its way is the user's opening of the live, whose failure
    // the user is shown.
    bool m_userEntry = false;
    bool m_hostAbsentNoted = false;
    int m_reentries = 0;
    int m_chatGroupCode = -1;
    // A join of the chat group from inside the audio room is on its way.
    bool m_rejoining = false;
    // Look-ups of the room asked, and those still unanswered.
    int m_lookUps = 0;
    int m_lookUpsOnTheirWay = 0;
    BLListenerWait m_wait;
    std::function<void()> m_afterAudioExit;
    std::unique_ptr<BLLiveRoomSender> m_sender;
};

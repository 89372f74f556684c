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
// - a live that has not started and does not start now: only the chat
//   group (the host creates it); a listener sends 101 there and enters the
//   audio room on the host's 105;
// - otherwise the audio room with the chat group (the host creates both);
//   a listener whose host is not there yet (10003) waits in the chat group.
// After a successful entry, in this order: the host's relay to the push
// address, "/room/start" and 105 for a live that starts now,
// "/room/countwatcher", and a listener's 101 unless it went out already.
// A host handed a room without its push address relays to the one that
// "/room/start" answers. A refused start leaves the host in the audio room
// of a live that has not started, able to start it again.
//
// Received room messages are taken only from the sender the IM service
// authenticated, and the host-only codes only from the host
// (BLRoomMessage::check). The flow acts on two codes itself: 103 ends the
// room, and 105 takes a waiting listener into the audio room. The end of
// the live and the end of the login are reported once; the owner then
// leaves the rooms.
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
// A listener can come before its host: in a live that starts now the
// host's audio room (10003) and chat group (10010) appear only after its
// count-down and sign-in, a scheduled live's chat group only once its host
// opens the room, and a host whose client died comes back into a new
// audio room that its listeners, told the old one closed (1005), are not
// in. A listener then waits for the host for as long as the flow lives:
// in the chat group, for the host's 105 or its joining the group (the host
// makes the audio room first, so it is on air then); without the group,
// which nothing would announce, by entering again on a timer:
// kQuickLaterEntries times every kLaterEntryInterval (a count-down, a
// sign-in and a slow network), then at twice the last wait each time, up
// to kLongestLaterEntryInterval. A join that finds the group which was
// missing before tries the audio room once at once: the host may have gone
// on air, and said so, before the listener was there to hear it; from then
// on the group tells. Once in, the wait ends; closing or destroying the
// flow stops it. Only the listener who found the host away (10003) is told
// so; a scheduled live's card says already that it has not started.
//
// Lifetime and threads: main thread only. The delegate and the endpoints
// belong to the owner and outlive the flow. The managers hold the flow's
// listener, which forwards only while the flow exists.
#include "realtime/BLLiveRoomEndpoints.h"
#include "platform/ScheduledTask.h"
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
    // state and its push address (given to the host only).
    struct Room {
        qint64 roomID = 0;
        qint64 shortRoomID = 0;
        QString anchorUid;
        qint64 roomState = 0;
        bool startNow = false;
        // The signed-in user hosts this live.
        bool isAnthor = false;
        QString pushFlow;
    };
    static constexpr qint64 kRoomNotStarted = 1;
    static constexpr qint64 kRoomLiving = 4;

    // Bounds on waiting for what a peer that went away may never answer.
    // The audio-room manager's delayed exit runs 0.1 s after exitRoom.
    static constexpr std::chrono::milliseconds kAudioExitWait{2000};
    static constexpr std::chrono::milliseconds kChatExitGrace{250};
    static constexpr std::chrono::milliseconds kSignOutWait{3000};
    // A listener whose host's rooms are not there yet tries again this
    // often, this many times: half a minute covers a count-down, a sign-in
    // and a slow network. Then the waits double up to the longest, which
    // is as late as a listener hears a host who came after all.
    static constexpr std::chrono::milliseconds kLaterEntryInterval{2000};
    static constexpr int kQuickLaterEntries = 15;
    static constexpr std::chrono::milliseconds kLongestLaterEntryInterval{20000};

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
    // Enters again after the audio service closed the room (1005); nothing
    // while an entry is on its way or the messaging link is down.
    void enterAgain();
    // The host starts a scheduled live: the live starts now, so the audio
    // room is entered, and once in, "/room/start" and 105 follow. After a
    // refused start the host is in the audio room still: "/room/start" is
    // asked again. Nothing while a start is on its way or once on air.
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
    // The listener waits for its host's audio room or chat group, and the
    // timed entries made again meanwhile.
    bool isWaitingForHost() const { return m_waitingForHost; }
    int laterEntryCount() const { return m_laterEntries; }

private:
    class Listener;

    QString chatRoomId() const;
    void listenToManagers();
    void stopListening();
    void enterLiveRoom();
    void enterChatOnly(bool hostAbsent);
    void enterAudioRoom(bool fromChatGroup = false);
    void enterRoomSucceed();
    bool isOnAir() const;
    void noteHostAbsent();
    void waitForHostsChatGroup();
    std::chrono::milliseconds laterEntryDelay() const;
    void scheduleLaterEntry();
    void enterForHost();
    void enterAudioRoomFromChatGroup();
    void membersJoined(const QList<QString>& uids);
    void startRelay();
    void timeToStartLive();
    void startAnswered(const BLLiveRoomEndpoints::StartAnswer& answer);
    void sendEnterRoomMessage();
    void endRoom(const QString& by);
    void dealIMMessage(const BMIMMessage& message);
    void dealIMCustomMessage(const BMIMMessage& message);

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
    bool m_hasSendEnterRoomMsg = false;
    bool m_relayStarted = false;
    bool m_startingLive = false;
    bool m_linkDown = false;
    int m_reentries = 0;
    int m_chatGroupCode = -1;
    bool m_waitingForHost = false;
    int m_laterEntries = 0;
    // The audio room entry on its way is the one try from the chat group,
    // and the host's start (105) came while it was.
    bool m_enteringFromChatGroup = false;
    bool m_startHeardWhileEntering = false;
    platform::ScheduledTask m_laterEntry;
    std::function<void()> m_afterAudioExit;
    std::unique_ptr<BLLiveRoomSender> m_sender;
};

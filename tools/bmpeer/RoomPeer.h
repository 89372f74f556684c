#pragma once
// One member of a live room, run without a screen through the client's own
// layers: the login service and the session store for the phone login, the
// live service for the room's endpoints, and BMSDKClient with its IM and
// audio-room managers over the networked messaging and audio clients.
//
// It goes the live room's way: sign in to the service and to the real-time
// services, look the room up, then
// - host: enter (create) the audio room and the chat group, relay the room
//   audio to the room's push address when asked, start a live that has not
//   started ("/room/start", then 105), count in ("/room/countwatcher");
// - listener: for a live not started yet join only the chat group, send 101
//   and wait for 105; otherwise enter the audio room and the chat group,
//   count in and send 101.
// Every received room message is printed as one JSON line. Leaving: the host
// ends the live ("/room/end") and dismisses the chat group; a listener quits
// it; both leave the audio room and sign out. The end of the live (103 from
// the host, or the chat group's dismissal) ends a listener's run with
// "/room/audienceEnd"; being signed in elsewhere ends it with an error.
#include "tools/bmpeer/PeerOptions.h"
#include "tools/bmpeer/PeerOutput.h"

#include "BLBusiness/Models/BLRoom.h"
#include "platform/NotificationCenter.h"
#include "realtime/BMIMMessage.h"

#include <QJsonValue>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class BLLiveService;
class BLLoginService;
class BMSDKClient;

namespace bmpeer {

class RoomPeer : public QObject {
    Q_OBJECT
public:
    // Exit codes of a run.
    static constexpr int kExitOk = 0;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitSignIn = 3;
    static constexpr int kExitRoom = 4;
    static constexpr int kExitOffline = 5;
    static constexpr int kExitEnd = 6;

    RoomPeer(PeerOptions options, PeerOutput& output, QObject* parent = nullptr);
    ~RoomPeer() override;

    void start();
    // One line of standard input (PeerCommand).
    void handleCommand(const QByteArray& line);
    // Leaves the room as the end of the run does; nothing more while
    // leaving.
    void leave();

signals:
    void finished(int exitCode);

private:
    class Delegates;
    enum class Stage { Idle, SigningIn, Entering, ChatOnly, InRoom, Closing, Done };

    // Sign-in.
    void requestCode();
    void loginWithPhone();
    void signInRealtime();
    void lookUpRoom();
    // Entering.
    void enterLiveRoom();
    void enterChatOnly(bool hostAbsent);
    void enterAudioRoom();
    void enterRoomSucceed();
    void timeToStartLive();
    void becomeReady();
    // Messages.
    void sendText(const QString& text);
    void sendMessage(int type, const std::optional<QJsonValue>& content = std::nullopt);
    void sendRaw(const QByteArray& data);
    void sendBurst(int count, int intervalMs);
    void dealIMMessage(const BMIMMessage& message);
    void dealIMCustomMessage(const BMIMMessage& message);
    // Leaving.
    void endRoom(const QString& by);
    void tokenErrorAction(const QString& reason);
    void shutDown(int exitCode, const QString& message);
    void leaveRoomsThen(std::function<void()> next);
    void signOutThen(std::function<void()> next);
    void finish(int exitCode, const QString& message);

    // Delegate calls (main thread).
    void receivedMessage(const QList<BMIMMessage>& messages);
    void enterRoomComplete(int code);
    void exitRoomComplete(int code);
    void pushRTMPStatus(quint64 state);

    QString chatRoomId() const;
    bool inChatGroup() const { return m_stage == Stage::ChatOnly || m_stage == Stage::InRoom; }

    const PeerOptions m_options;
    PeerOutput& m_output;
    std::unique_ptr<BMSDKClient> m_client;
    BLLoginService* m_loginService;
    BLLiveService* m_liveService;
    std::shared_ptr<Delegates> m_delegates;
    platform::ObserverToken m_tokenErrorObserver;

    Stage m_stage = Stage::Idle;
    BLRoom m_room;
    QString m_hostUid;
    bool m_realtimeSignedIn = false;
    bool m_enteredAnything = false;
    bool m_audioEntered = false;
    bool m_hasSendEnterRoomMsg = false;
    bool m_relayStarted = false;
    std::function<void()> m_afterAudioExit;
    QTimer m_secondsTimer;
    QTimer m_burstTimer;
    int m_burstSent = 0;
    int m_burstCount = 0;
};

} // namespace bmpeer

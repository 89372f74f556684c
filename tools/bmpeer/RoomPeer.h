#pragma once
// One member of a live room, run without a screen through the client's own
// layers: the login service and the session store for the phone login, the
// live service to look the room up and to end the live, and the room flow
// (BLLiveRoomFlow) over BMSDKClient with the networked messaging and audio
// clients for everything in the room.
//
// A run signs in by phone, looks the room up and hands it to the flow,
// which enters it by role (a host peer starts a live that has not started,
// and relays the room audio when asked). Every received room message is
// printed as one JSON line; commands send messages once in the chat group.
// Leaving: the host ends the live ("/room/end"), which dismisses the chat
// group; both leave the rooms and sign out. The end of the live (103 from
// the host, or the chat group's dismissal) ends a listener's run with
// "/room/audienceEnd"; being signed in elsewhere ends it with an error. A
// relay that never reached its RTMP server fails the run.
#include "tools/bmpeer/PeerOptions.h"
#include "tools/bmpeer/PeerOutput.h"

#include "platform/NotificationCenter.h"
#include "realtime/BLLiveRoomFlow.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class BLLiveRoomBackend;
class BLLiveService;
class BLLoginService;
class BLRoom;
class BMSDKClient;

namespace bmpeer {

class RoomPeer : public QObject, private BLLiveRoomFlowDelegate {
    Q_OBJECT
public:
    // Exit codes of a run.
    static constexpr int kExitOk = 0;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitSignIn = 3;
    static constexpr int kExitRoom = 4;
    static constexpr int kExitOffline = 5;
    static constexpr int kExitEnd = 6;
    static constexpr int kExitRelay = 7;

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
    // Sign-in and look-up, before the flow takes over.
    void requestCode();
    void loginWithPhone();
    void lookUpRoom();
    QString checkRoom(BLRoom& room) const;
    void becomeReady();
    void sendBurst(int count, int intervalMs);
    void showPicture(const QString& file);

    // Leaving.
    void shutDown(int exitCode, const QString& message);
    void leaveAndSignOutThen(std::function<void()> next);
    void finish(int exitCode, const QString& message);
    bool isClosing() const { return m_closing; }

    // BLLiveRoomFlowDelegate
    void loginLiveSDKFailed(int code) override;
    void enterChatRoomComplete(int code, bool hostAbsent) override;
    void enterRoomFailed(int code) override;
    void enterRoomSucceed() override;
    void liveStarted() override;
    void startLiveFailed(const QString& message) override;
    void receivedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override;
    void droppedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) override;
    void receivedTextMessage(const BMIMMessage& received) override;
    void receivedSystemMessage(const BMIMMessage& received) override;
    void roomEnded(const QString& by) override;
    void loginEnded(const QString& reason) override;
    void audioRoomExited(int code) override;
    void pushRTMPStatus(quint64 state) override;

    const PeerOptions m_options;
    PeerOutput& m_output;
    std::unique_ptr<BMSDKClient> m_client;
    BLLoginService* m_loginService;
    BLLiveService* m_liveService;
    std::unique_ptr<BLLiveRoomBackend> m_backend;
    std::unique_ptr<BLLiveRoomFlow> m_flow;
    platform::ObserverToken m_tokenErrorObserver;

    bool m_closing = false;
    bool m_done = false;
    bool m_ready = false;
    bool m_relayConnected = false;
    QTimer m_secondsTimer;
    QTimer m_burstTimer;
    int m_burstSent = 0;
    int m_burstCount = 0;
};

} // namespace bmpeer

#pragma once
// Two real clients in one live room: a host and a listener, each a
// bemolive process signed in by phone through its automation channel,
// against the suite's stand-in service (with an nginx RTMP server for the
// host's relay when one is installed). Each test gets a fresh live of the
// host, planned some minutes ahead and made through the API, and both
// clients open it as a user does: the host waits in its chat group for the
// start, the listener joins it.
//
//     class MyRoomTest : public e2etest::TwoClientRoomTest {};
//     TEST_F(MyRoomTest, Something)
//     {
//         ASSERT_TRUE(room.enterBoth()) << room.transcripts();
//         room.host.call("tap", {{"name", "countDownView"}});   // the start
//     }
//
// The host's microphone is a 1 kHz tone; the listener's speaker writes a
// WAV file (listenerWav()) for analyseWav. The room's comment list is read
// and written with ClientActions (roomLines, waitForLine, comment).
// Everything a test started stops with it; the service and nginx stop with
// the suite.
#include "e2e/support/ClientActions.h"
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "realtime/rtmp/NginxRtmpServer.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace e2etest {

class TwoClientRoom {
public:
    struct Options {
        int hostIndex = 0;
        int listenerIndex = 0;
        // The live's planned start from now; the host's card offers the
        // start button within 10 minutes of it.
        int startInMinutes = 5;
        // A live that starts now instead (the publish page's choice): its
        // host's screen counts down 3-2-1 and goes on air by itself.
        bool startNow = false;
        QString hostAudioIn = QStringLiteral("tone:1000");
        // The clients' real-time addresses (BL_RT_SERVER); empty: the
        // service's own.
        QString hostRealtimeServer;
        QString listenerRealtimeServer;
    };

    explicit TwoClientRoom(RoomWorld& world);
    ~TwoClientRoom();

    // Starts both clients and signs them in, then makes the live.
    bool start(const Options& options);
    // Opens the live on both clients, the host first; true once both show
    // the room and the listener's entry reached the host's list.
    bool enterBoth();
    // Opens the live on one client and waits for the room screen.
    bool openRoom(ClientProcess& client);
    // The host taps its card's start button: both read "直播中".
    bool startLive();

    // The texts of the comment list's rows, oldest first.
    static QStringList lines(ClientProcess& client);
    // The listener's line of a comment: "nickname：text".
    QString listenerLine(const QString& text) const;
    static QString text(ClientProcess& client, const QString& name);

    RoomWorld& world() { return m_world; }
    qint64 roomId() const { return m_roomId; }
    const Account& hostAccount() const { return m_hostAccount; }
    const Account& listenerAccount() const { return m_listenerAccount; }
    QString listenerWav() const;
    std::string transcripts();

    ClientProcess host{QStringLiteral("host")};
    ClientProcess listener{QStringLiteral("listener")};

private:
    RoomWorld& m_world;
    QTemporaryDir m_audioDir;
    qint64 m_roomId = 0;
    Account m_hostAccount;
    Account m_listenerAccount;
};

// A suite of two-client tests: one service (and nginx) for the suite, a
// TwoClientRoom per test, started with the defaults unless the test
// overrides options().
class TwoClientRoomTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    virtual TwoClientRoom::Options options() const { return {}; }
    static RoomWorld& world() { return *s_world; }

    // How the client's open room is in its rooms (the "roomEntry" hook), as
    // one line for failure messages, and waiting until it holds something.
    static QJsonObject entry(ClientProcess& client);
    static std::string describe(ClientProcess& client);
    static bool waitForEntry(ClientProcess& client, const std::function<bool(const QJsonObject&)>& holds,
                             std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // In the audio room and the chat group: the member hears the host.
    static bool inRoom(const QJsonObject& entry);
    // A listener who opened the live before its host made the chat group
    // was told the group is not there (10010).
    static bool waitForMissingChatGroup(ClientProcess& listener);
    // Null when nginx with its RTMP module is not installed.
    static NginxRtmpServer* nginx() { return s_nginx.get(); }

    std::unique_ptr<TwoClientRoom> room;

private:
    static inline std::unique_ptr<NginxRtmpServer> s_nginx;
    static inline std::unique_ptr<RoomWorld> s_world;
    static inline bool s_started = false;
};

} // namespace e2etest

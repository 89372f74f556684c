#pragma once
// The world of end-to-end tests: their own stand-in service (demo data, a
// fixed SMS code) on an ephemeral loopback port, fresh rooms that their
// hosts start, and the bmpeer processes of the hosts and the listeners.
// Everything it started stops with it.
#include "e2e/support/PeerProcess.h"

#include "devserver/support/ApiClient.h"
#include "devserver/support/DevServerProcess.h"

#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace e2etest {

struct Account {
    QString mobile;
    QString uid;
    QString nickname;
    QString avatar;
};

class RoomWorld {
public:
    static constexpr const char* kSmsCode = devservertest::DevServerProcess::kSmsCode;

    RoomWorld();
    ~RoomWorld();

    // Starts the service; with an RTMP port, the rooms' push addresses
    // point there. More arguments of the service may follow.
    bool start(int rtmpPort = 0, const QStringList& moreArguments = {});
    QUrl baseUrl() const { return m_server.baseUrl(); }
    QString apiRoot() const;
    devservertest::ApiClient& api() { return *m_api; }
    std::string serviceLog() const;
    qint64 servicePid() const { return m_server.pid(); }
    // Stops the service and starts it again on its data folder and port.
    bool restartService() { return m_server.restart(); }

    // Demo accounts: hosts 0 to 3, listeners 0 to 3.
    static QString hostMobile(int index);
    static QString listenerMobile(int index);
    // The account's own record, by a phone login of the test's own.
    Account account(const QString& mobile);

    // A room of the host that starts now (not started yet: its host peer
    // starts it), or at the planned start (milliseconds since 1970); 0
    // when it could not be made.
    qint64 createRoom(const QString& hostMobile, qint64 plannedStartMs = -1);

    // Starts a peer and waits for its "ready" line; nullptr (with a test
    // failure) when it did not get there.
    std::unique_ptr<PeerProcess> host(qint64 roomId, const QString& mobile, const QStringList& extra = {});
    std::unique_ptr<PeerProcess> listener(qint64 roomId, const QString& mobile, const QStringList& extra = {});
    // The same without waiting.
    std::unique_ptr<PeerProcess> launch(const QString& name, const QStringList& arguments);

    QStringList peerArguments(const QString& role, qint64 roomId, const QString& mobile) const;
    // A loopback port where nothing listens (a moment ago a free one).
    static int closedPort();
    // Peers log the client's steps on stderr (shown when a test fails);
    // on by default, off for measurements.
    void setVerbosePeers(bool verbose) { m_verbosePeers = verbose; }

private:
    std::unique_ptr<PeerProcess> ready(std::unique_ptr<PeerProcess> peer);

    devservertest::DevServerProcess m_server;
    std::unique_ptr<devservertest::ApiClient> m_api;
    bool m_verbosePeers = true;
};

// A test suite whose tests share one service, started before its first test
// and stopped after its last: starting the service costs more than most
// tests, and each test makes its own room, whose peers stop with the test.
template <class Base = ::testing::Test>
class SharedWorldTest : public Base {
protected:
    static void SetUpTestSuite()
    {
        s_world = std::make_unique<RoomWorld>();
        s_started = s_world->start();
    }
    static void TearDownTestSuite() { s_world.reset(); }

    void SetUp() override { ASSERT_TRUE(s_started) << world.serviceLog(); }

    RoomWorld& world = *s_world;

private:
    static inline std::unique_ptr<RoomWorld> s_world;
    static inline bool s_started = false;
};

// The uid a peer announced in its "ready" line.
QString readyUid(PeerProcess& peer);

} // namespace e2etest

// The networked push client: registration, the id it keeps per profile,
// payloads with their offline flag, a refused application, and the link
// it opens again by itself.
#include "../net/NetTestSupport.h"

#include "sdk/net/ReconnectBackoff.h"
#include "sdk/push/net/NetPushClient.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace nettest;
using sdk::push::NetPushClient;
using sdk::push::PushAppConfig;
using sdk::push::SdkStatus;

namespace {

// These are the application id, key and secret handed to startSdk. The refused-application test
// changes only the key.
const PushAppConfig kApp{QStringLiteral("Bm9ZaglQakSgyvYfvMu32"), QStringLiteral("Bm7FlsgIolDxcnPfdLgb39"),
                         QStringLiteral("Bm7LiveDevPushSecret22")};

// Holds one delivered payload as the delegate reported it, including the offline flag and the
// application id.
struct Payload {
    QByteArray bytes;
    QString taskId;
    bool offline = false;
    QString appId;
};

// What the client reports on its own thread.
class PushRecorder : public sdk::push::PushClientDelegate {
public:
    void didRegisterClient(const QString& clientId) override
    {
        QMutexLocker lock(&m_mutex);
        m_clientIds.append(clientId);
    }
    void didReceivePayloadData(const QByteArray& payload, const QString& taskId, const QString&, bool offLine,
                               const QString& appId) override
    {
        QMutexLocker lock(&m_mutex);
        m_payloads.append({payload, taskId, offLine, appId});
    }
    void didSendMessage(const QString&, int) override {}
    void didOccurError(const QString& error) override
    {
        QMutexLocker lock(&m_mutex);
        m_errors.append(error);
    }
    void didNotifySdkState(SdkStatus status) override
    {
        QMutexLocker lock(&m_mutex);
        m_states.append(status);
    }
    void didSetPushMode(bool, const QString&) override {}

    QStringList clientIds() const { QMutexLocker lock(&m_mutex); return m_clientIds; }
    QList<Payload> payloads() const { QMutexLocker lock(&m_mutex); return m_payloads; }
    QStringList errors() const { QMutexLocker lock(&m_mutex); return m_errors; }
    QList<SdkStatus> states() const { QMutexLocker lock(&m_mutex); return m_states; }

    // Waits until at least count ids have arrived, then returns the count-th one, counting from 1,
    // or an empty string if the wait timed out. For example, waitClientId(2) returns the id from
    // the second sign-in.
    QString waitClientId(qsizetype count = 1)
    {
        waitFor([&] { return clientIds().size() >= count; });
        const QStringList ids = clientIds();
        return ids.size() >= count ? ids.at(count - 1) : QString();
    }

private:
    // Callbacks arrive on the client's thread while the test reads on its own thread. Every list
    // is therefore guarded by this mutex, and the getters return copies taken under it.
    mutable QMutex m_mutex;
    QStringList m_clientIds;
    QList<Payload> m_payloads;
    QStringList m_errors;
    QList<SdkStatus> m_states;
};

struct Device {
    // server defaults to the shared test server. stateFile is the per-profile file where the
    // client keeps its id and secret between runs.
    explicit Device(const QString& stateFile, QUrl server = serverUrl())
        : client(sdk::push::NetPushSettings{std::move(server), stateFile})
    {
    }
    void start(const PushAppConfig& app = kApp) { client.startSdk(app, recorder); }

    // recorder is declared before client, so the client is destroyed first, while its delegate
    // still exists.
    std::shared_ptr<PushRecorder> recorder = std::make_shared<PushRecorder>();
    NetPushClient client;
};

// Asks the shared server's dev endpoint to push payload to cid. The Answer carries the HTTP code
// and the JSON body, which has the online flag.
devservertest::Answer push(const QString& cid, const QString& payload)
{
    return SharedServer::get().api().post("/dev/push", {{"cid", cid}, {"payload", payload}});
}

} // namespace

TEST(NetPushClient, KeepsItsIdPerProfileAndGetsWhatWaitedMarkedOffline)
{
    QTemporaryDir profile;
    const QString stateFile = profile.filePath(QStringLiteral("push-client"));
    QString cid;
    {
        Device device(stateFile);
        device.start();
        cid = device.recorder->waitClientId();
        ASSERT_FALSE(cid.isEmpty());
        // A push to an online client is delivered at once and must arrive with offline false.
        ASSERT_EQ(push(cid, QStringLiteral("{\"type\":5}")).code, 200);
        ASSERT_TRUE(waitFor([&] { return !device.recorder->payloads().isEmpty(); }));
        const Payload now = device.recorder->payloads().first();
        EXPECT_EQ(now.bytes, "{\"type\":5}");
        EXPECT_FALSE(now.offline);
        EXPECT_EQ(now.appId, kApp.appId);
        EXPECT_TRUE(device.recorder->states().contains(SdkStatus::Started));
    }
    // This is checked once the first device is gone. The group and other read bits of the state
    // file must both be clear.
    EXPECT_EQ(QFile(stateFile).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "the secret stays private";

    // Each poll pushes again until the server reports the client offline, so several payloads may
    // be held. The next device must receive the last one flagged offline.
    ASSERT_TRUE(waitFor([&] { return !push(cid, QStringLiteral("{\"type\":4}")).object().value("online").toBool(); }));
    Device again(stateFile);
    again.start();
    EXPECT_EQ(again.recorder->waitClientId(), cid) << "the same profile keeps its id";
    ASSERT_TRUE(waitFor([&] { return !again.recorder->payloads().isEmpty(); }));
    EXPECT_EQ(again.recorder->payloads().last().bytes, "{\"type\":4}");
    EXPECT_TRUE(again.recorder->payloads().last().offline);
}

TEST(NetPushClient, AnUnknownApplicationIsReportedAndNotRetried)
{
    QTemporaryDir profile;
    Device device(profile.filePath(QStringLiteral("push-client")));
    // Only the key differs from kApp.
    device.start({kApp.appId, QStringLiteral("nofXmuHesGfVkqeFom0464"), kApp.appSecret});
    // The refusal is reported, then the stop, each in its own turn.
    ASSERT_TRUE(waitFor([&] {
        return !device.recorder->errors().isEmpty() && device.recorder->states().contains(SdkStatus::Stoped);
    }));
    const int states = int(device.recorder->states().size());
    // resume() invites another try. Waiting twice the first backoff wait gives any retry time to
    // show up as a new state.
    device.client.resume();
    QThread::msleep(sdk::net::ReconnectBackoff::kFirstWait.count() * 2);
    EXPECT_EQ(device.recorder->states().size(), states) << "a refused application is never tried again";
    EXPECT_TRUE(device.recorder->clientIds().isEmpty());
}

// A hub that takes every sign-in and closes the first link right after it.
class DroppingHub {
public:
    // Each link gets a number when it connects. The first link still sends its reply and only then
    // closes, so the client registers once, loses the link, and must connect and register again.
    DroppingHub()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            m_sockets.emplace_back(socket);
            const int number = ++m_connections;
            QObject::connect(socket, &QWebSocket::textMessageReceived, [socket, number](const QString& text) {
                const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
                // The reply echoes the request's id with code 0 and a fixed cid, which the client
                // reports as its id.
                const QJsonObject reply{{"id", request.value("id")}, {"code", 0}, {"cid", "hub-given-id"}, {"secret", "s"}};
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
                if (number == 1)
                    socket->close();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
    int connections() const { return m_connections; }

private:
    QWebSocketServer m_server{QStringLiteral("dropping"), QWebSocketServer::NonSecureMode};
    // The accepted sockets are owned here, so they live exactly as long as the hub.
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
    int m_connections = 0;
};

TEST(NetPushClient, OpensADroppedLinkAgainByItself)
{
    DroppingHub hub;
    QTemporaryDir profile;
    Device device(profile.filePath(QStringLiteral("push-client")), hub.url());
    device.start();
    // A second registration happens only after the client reconnects by itself. The hub counts
    // exactly two connections.
    EXPECT_EQ(device.recorder->waitClientId(2), QStringLiteral("hub-given-id")) << "signed in again after the drop";
    EXPECT_EQ(hub.connections(), 2);
}

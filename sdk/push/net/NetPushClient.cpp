/*
 * Implements the push client over a WebSocket RPC link. All link state lives in an Engine on a
 * dedicated LinkThread, and the public methods only post work to it, apart from the badge, which
 * is kept in an atomic. A start or a retry timer calls connectNow, which signs in with the client
 * id and secret kept in the state file; onSignedIn saves the returned id, reports Started and
 * sends the device token. Drops and failed sign-ins back off and reconnect, while an unknown
 * application or a replaced connection sets m_refused and stops retries until the next start.
 */
#include "sdk/push/net/NetPushClient.h"

#include "hubprotocol/PushHubProtocol.h"
#include "platform/Clock.h"
#include "platform/PrivateJsonFile.h"
#include "sdk/net/LinkThread.h"
#include "sdk/net/LinkTimer.h"
#include "sdk/net/RealtimeServer.h"
#include "sdk/net/ReconnectBackoff.h"
#include "sdk/net/WsRpcLink.h"

#include <QLoggingCategory>

#include <atomic>

namespace sdk::push {

Q_LOGGING_CATEGORY(lcNetPush, "sdk.push.net")

namespace {

namespace pushWire = hubprotocol::push;

// What the client's link answers when it cannot carry a request.
constexpr int kNetworkFailure = -1;
// A payload event: the largest payload in Base64 and its ids.
constexpr qint64 kNetPushClientMaxIncomingBytes = 16 * 1024;

} // namespace

// Owns the link and retry timer, which are created, used and deleted on its thread; the delegate
// is called from that thread too.
class NetPushClient::Engine {
public:
    explicit Engine(NetPushSettings settings)
        : m_settings(std::move(settings)), m_thread(QString::fromLatin1(kThreadName))
    {
        // runSync makes sure the link and timer exist before any posted start can run; the link's
        // callbacks route events and drops back into the engine.
        m_thread.runSync([this] {
            m_link = new net::WsRpcLink(kNetworkFailure, kNetPushClientMaxIncomingBytes,
                                        {[this](const QString& name, const QJsonObject& body) { onEvent(name, body); },
                                         nullptr, [this](int closeCode) { onDropped(closeCode); }});
            m_retry = new net::LinkTimer(m_settings.retryScheduler);
        });
    }

    ~Engine()
    {
        // The link and timer are deleted on the thread that created them, and only then is the
        // thread stopped.
        m_thread.runSync([this] {
            delete m_retry;
            delete m_link;
        });
        m_thread.stop();
    }

    void start(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate)
    {
        m_thread.post([this, config, delegate] {
            // The same app means the same id and key; the secret is not compared.
            const bool sameApp = m_started && config.appId == m_config.appId && config.appKey == m_config.appKey;
            m_config = config;
            m_delegate = delegate;
            // Started again while its sign-in runs or holds: nothing to redo.
            if (sameApp && !m_refused && !m_link->isIdle())
                return;
            // A first start, a different app, a refused client or an idle link starts over: the
            // refusal is cleared, the backoff is reset and sign-in begins at once.
            m_started = true;
            m_refused = false;
            m_backoff.reset();
            connectNow();
        });
    }

    void setDeviceToken(const QString& token)
    {
        m_thread.post([this, token] {
            // The token is kept so that a later sign-in sends it; it is sent now only if the link
            // is open.
            m_deviceToken = token;
            sendDeviceToken();
        });
    }

    void resume()
    {
        m_thread.post([this] {
            // resume acts only when the client is started, not refused and its link is idle; it
            // cancels any pending wait and connects at once.
            if (!m_started || m_refused || !m_link->isIdle())
                return;
            m_retry->stop();
            m_backoff.reset();
            connectNow();
        });
    }

    // Written from the caller's thread and read from any thread, hence atomic; the engine's own
    // code never reads it.
    std::atomic<quint64> badge{0};

private:
    std::shared_ptr<PushClientDelegate> delegate() const { return m_delegate.lock(); }

    void report(SdkStatus status)
    {
        if (auto target = delegate())
            target->didNotifySdkState(status);
    }

    void fail(const QString& error)
    {
        if (auto target = delegate())
            target->didOccurError(error);
    }

    void connectNow()
    {
        // An unusable address is reported as an error and as Stoped, and nothing schedules a
        // retry.
        if (!net::isUsableServerUrl(m_settings.serverUrl)) {
            qCWarning(lcNetPush) << "no usable push server address" << m_settings.serverUrl;
            fail(QStringLiteral("no usable push server address"));
            report(SdkStatus::Stoped);
            return;
        }
        report(SdkStatus::Starting);
        // The kept id and secret are read again on each attempt; a missing key makes the login
        // send an empty string.
        const QJsonObject kept = platform::PrivateJsonFile::read(m_settings.stateFile);
        m_link->open(net::hubUrl(m_settings.serverUrl, pushWire::kPath));
        // kept is captured so that onSignedIn can skip rewriting an unchanged state file.
        m_link->request(QLatin1String(pushWire::op::kLogin),
                        {{pushWire::arg::kAppId, m_config.appId},
                         {pushWire::arg::kAppKey, m_config.appKey},
                         {pushWire::arg::kClientId, kept.value(QLatin1String(pushWire::arg::kClientId)).toString()},
                         {pushWire::arg::kSecret, kept.value(QLatin1String(pushWire::arg::kSecret)).toString()}},
                        [this, kept](int code, const QJsonObject& reply) { onSignedIn(code, reply, kept); });
    }

    void onSignedIn(int code, const QJsonObject& reply, const QJsonObject& kept)
    {
        // An unknown application is final: m_refused blocks retryLater and resume until startSdk
        // is called again.
        if (code == pushWire::code::kUnknownApp) {
            m_refused = true;
            m_link->close();
            fail(QStringLiteral("the push service does not know this application (%1)").arg(code));
            report(SdkStatus::Stoped);
            return;
        }
        if (code != pushWire::code::kOk) {
            // The link is closed, or closes; onDropped() or this retries.
            m_link->close();
            retryLater();
            return;
        }
        const QString clientId = reply.value(QLatin1String(pushWire::arg::kClientId)).toString();
        const QJsonObject state{{pushWire::arg::kClientId, clientId},
                                {pushWire::arg::kSecret, reply.value(QLatin1String(pushWire::arg::kSecret)).toString()}};
        // The file is written only when the id or secret changed. A failed write is only logged,
        // so a later sign-in may offer the old values.
        if (state != kept && !platform::PrivateJsonFile::write(m_settings.stateFile, state))
            qCWarning(lcNetPush) << "could not keep the push client id in" << m_settings.stateFile;
        // A successful sign-in resets the backoff, so the next outage begins its waits afresh.
        m_backoff.reset();
        report(SdkStatus::Started);
        if (auto target = delegate())
            target->didRegisterClient(clientId);
        // A token registered before sign-in finished goes out here.
        sendDeviceToken();
    }

    void sendDeviceToken()
    {
        // With no token or no open link nothing is sent; the kept token goes out after the next
        // successful sign-in.
        if (m_deviceToken.isEmpty() || !m_link->isOpen())
            return;
        m_link->request(QLatin1String(pushWire::op::kDeviceToken), {{pushWire::arg::kToken, m_deviceToken}},
                        [](int code, const QJsonObject&) {
                            if (code != pushWire::code::kOk)
                                qCWarning(lcNetPush) << "the device token was refused:" << code;
                        });
    }

    void onDropped(int closeCode)
    {
        // Another connection took over this client id: this is reported, and the client is marked
        // refused so it is not retried.
        if (closeCode == hubprotocol::kCloseReplaced) {
            m_refused = true;
            fail(QStringLiteral("the push client id is in use by another connection"));
            report(SdkStatus::Stoped);
            return;
        }
        retryLater();
    }

    void retryLater()
    {
        // The isActive guard keeps a failed sign-in's close and the drop that may follow from
        // scheduling two retries. A refused or never-started client is never retried.
        if (!m_started || m_refused || m_retry->isActive())
            return;
        report(SdkStatus::Stoped);
        // The wait comes from ReconnectBackoff, measured on the shared clock, which a test can
        // drive.
        m_retry->start(m_backoff.nextWait(platform::Clock::shared().nowMs()), [this] { connectNow(); });
    }

    void onEvent(const QString& name, const QJsonObject& body)
    {
        // Only payload events are handled; other event names are ignored.
        if (name != QLatin1String(pushWire::event::kPayload))
            return;
        // Base64 decoding is strict: any decoding error drops the whole payload rather than
        // delivering partial bytes.
        const auto decoded = QByteArray::fromBase64Encoding(body.value(QLatin1String(pushWire::payload::kBytes)).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            qCWarning(lcNetPush) << "a payload that is not Base64 was dropped";
            return;
        }
        if (auto target = delegate())
            target->didReceivePayloadData(*decoded, body.value(QLatin1String(pushWire::payload::kTaskId)).toString(),
                                          body.value(QLatin1String(pushWire::payload::kMessageId)).toString(),
                                          body.value(QLatin1String(pushWire::payload::kOffline)).toBool(),
                                          body.value(QLatin1String(pushWire::payload::kAppId)).toString());
    }

    const NetPushSettings m_settings;
    net::LinkThread m_thread;
    // On the thread:
    net::WsRpcLink* m_link = nullptr;
    net::LinkTimer* m_retry = nullptr;
    PushAppConfig m_config;
    std::weak_ptr<PushClientDelegate> m_delegate;
    QString m_deviceToken;
    // Set by the first start and never cleared; retries and resume require it.
    bool m_started = false;
    // Set by an unknown app or a replaced connection; only a new start clears it.
    bool m_refused = false;
    net::ReconnectBackoff m_backoff;
};

// The default destructor releases the engine, whose teardown runs synchronously on its thread.
NetPushClient::NetPushClient(NetPushSettings settings) : m_engine(std::make_shared<Engine>(std::move(settings))) {}

NetPushClient::~NetPushClient() = default;

void NetPushClient::startSdk(const PushAppConfig& config, std::weak_ptr<PushClientDelegate> delegate)
{
    m_engine->start(config, std::move(delegate));
}

void NetPushClient::runBackgroundEnable(bool enable)
{
    // The desktop client runs whatever its state; recorded in the log only.
    qCDebug(lcNetPush) << "background running" << enable;
}

void NetPushClient::lbsLocationEnable(bool enable, bool userVerify)
{
    qCDebug(lcNetPush) << "location" << enable << "user verification" << userVerify;
}

void NetPushClient::registerDeviceToken(const QString& deviceToken)
{
    m_engine->setDeviceToken(deviceToken);
}

void NetPushClient::resume()
{
    m_engine->resume();
}

void NetPushClient::setBadge(quint64 value)
{
    // The badge is only recorded; nothing is shown.
    m_engine->badge = value;
}

void NetPushClient::resetBadge()
{
    m_engine->badge = 0;
}

void NetPushClient::clearAllNotificationForNotificationBar()
{
    qCDebug(lcNetPush) << "clear the notification bar";
}

quint64 NetPushClient::badge() const
{
    return m_engine->badge;
}

} // namespace sdk::push

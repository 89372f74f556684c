/*
 * Implements the networked room client, with NetAVContext forwarding each call to a shared Engine.
 * The Engine owns a link thread that carries a WebSocket RPC link and a 20 ms precise timer.
 * Public calls change room and switch state under m_mutex and post network work to that thread,
 * where link callbacks and ticks are handled. Entering a room signs in first and then asks the
 * service. An entry counter lets answers for abandoned entries be discarded. Each tick in a room
 * sends the microphone up, mixes the others to the speaker and feeds both to the audio-data
 * delegate.
 */
#include "platform/AudioSession.h"
#include "sdk/audio/net/NetAVContext.h"

#include "sdk/audio/net/AudioWire.h"
#include "sdk/audio/net/FrameClock.h"
#include "sdk/audio/net/SpeakerMix.h"
#include "sdk/net/LinkThread.h"
#include "sdk/net/WsRpcLink.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QTimer>

#include <mutex>
#include <set>

namespace sdk::audio {

Q_LOGGING_CATEGORY(lcNetAudio, "sdk.audio.net")

namespace {

namespace wire = hubprotocol::audio;

// Largest incoming message the link accepts: 64 KiB.
constexpr qint64 kNetAVContextMaxIncomingBytes = 64 * 1024;

class NetRoom;

} // namespace

class NetAVContext::Engine : public std::enable_shared_from_this<Engine> {
public:
    Engine(ContextConfig config, NetAVSettings settings)
        : m_config(std::move(config)), m_settings(std::move(settings)), m_thread(QString::fromLatin1(kThreadName))
    {
        // The link and the timer are made inside the thread so they belong to it. The link's three
        // callbacks route events, binary frames and drops to the Engine.
        m_thread.runSync([this] {
            m_link = new net::WsRpcLink(
                netcode::kNetworkFailure, kNetAVContextMaxIncomingBytes,
                {[this](const QString& name, const QJsonObject& body) { onEvent(name, body); },
                 [this](const QByteArray& data) { onBinary(data); }, [this](int closeCode) { onDropped(closeCode); }});
            m_tick = new QTimer;
            // A precise timer keeps ticks close to 20 ms, and FrameClock makes up any tick that
            // comes late.
            m_tick->setTimerType(Qt::PreciseTimer);
            m_tick->setInterval(kFrameMs);
            QObject::connect(m_tick, &QTimer::timeout, [this] { onTick(); });
        });
    }

    void shutdown()
    {
        // Audio, timer and link are torn down on their own thread before that thread is stopped.
        m_thread.runSync([this] {
            stopAudio();
            delete m_tick;
            m_tick = nullptr;
            delete m_link;
            m_link = nullptr;
        });
        m_thread.stop();
    }

    const ContextConfig& config() const { return m_config; }

    void start(Completion completion)
    {
        {
            std::lock_guard lock(m_mutex);
            // A second start is answered kAlreadySignedIn through the thread, so the completion is
            // asynchronous either way.
            if (m_started) {
                m_thread.post([completion] {
                    if (completion)
                        completion(code::kAlreadySignedIn);
                });
                return;
            }
            // The context is marked started before signing in, so a concurrent start is refused. A
            // failed sign-in clears the flag again.
            m_started = true;
        }
        m_thread.post([this, completion] {
            signIn([this, completion](int code) {
                if (code != code::kOk) {
                    std::lock_guard lock(m_mutex);
                    m_started = false;
                }
                if (completion)
                    completion(code);
            });
        });
    }

    void stop(Completion completion)
    {
        {
            std::lock_guard lock(m_mutex);
            m_started = false;
            // The room is forgotten at once, with no exit request and no delegate callback.
            // Bumping the entry counter makes any entry still in flight end as kRoomClosed.
            clearRoom();
        }
        m_thread.post([this, completion] {
            stopAudio();
            m_link->close();
            m_signedIn = false;
            if (completion)
                completion(code::kOk);
        });
    }

    int enterRoom(RoomDelegate* delegate, const EnterRoomParam& param);

    int exitRoom()
    {
        RoomDelegate* delegate;
        bool wasInRoom;
        {
            std::lock_guard lock(m_mutex);
            delegate = m_roomDelegate;
            wasInRoom = m_roomId != 0;
            clearRoom();
        }
        m_thread.post([this, delegate, wasInRoom] {
            stopAudio();
            // Only a room that was actually asked for (non-zero id) needs the service's exit.
            // Otherwise, or when the link is closed, the delegate hears kOk straight away.
            if (!wasInRoom || !m_link->isOpen()) {
                if (delegate)
                    delegate->onExitRoomComplete(code::kOk);
                return;
            }
            // A network failure during exit is reported as the room being closed.
            m_link->request(QLatin1String(wire::op::kExit), {}, [delegate](int code, const QJsonObject&) {
                if (delegate)
                    delegate->onExitRoomComplete(code == netcode::kNetworkFailure ? netcode::kRoomClosed : code);
            });
        });
        return code::kOk;
    }

    AVRoom* room()
    {
        std::lock_guard lock(m_mutex);
        return m_room.get();
    }

    quint32 currentRoomId() const
    {
        std::lock_guard lock(m_mutex);
        return m_roomId;
    }

    quint64 grantedAuthBits() const
    {
        std::lock_guard lock(m_mutex);
        return m_auth;
    }

    bool enableMic(bool on)
    {
        {
            std::lock_guard lock(m_mutex);
            // Only a member the service lets speak opens its microphone.
            if (on && (!m_entered || !(m_auth & wire::auth::kSend)))
                return false;
            // Turning off always succeeds. The switch reaches the device and the service only when
            // applyMic runs on the thread.
            m_micOn = on;
        }
        m_thread.post([this] { applyMic(); });
        return true;
    }

    bool enableSpeaker(bool on)
    {
        {
            std::lock_guard lock(m_mutex);
            m_speakerOn = on;
        }
        m_thread.post([this] { applySpeaker(); });
        return true;
    }

    // This only sets a flag that makeFrame reads. The clock keeps running, so frames that fall due
    // while paused are skipped, not made up later.
    void setPaused(bool paused) { m_paused = paused; }

    void setAudioDataDelegate(AudioDataDelegate* delegate)
    {
        std::lock_guard lock(m_frameMutex);
        m_dataDelegate = delegate;
    }

    int registerAudioDataCallback(int source)
    {
        std::lock_guard lock(m_frameMutex);
        m_sources.insert(source);
        return code::kOk;
    }

    void unregisterAudioDataCallbackAll()
    {
        std::lock_guard lock(m_frameMutex);
        m_sources.clear();
    }

    void changeAuthority(quint64 bits, RoomDelegate* delegate)
    {
        m_thread.post([this, bits, delegate] {
            // The 64-bit authority bits travel as decimal strings, since JSON numbers cannot hold
            // every 64-bit value exactly.
            m_link->request(QLatin1String(wire::op::kAuthority), {{"authBits", QString::number(bits)}},
                            [this, delegate](int code, const QJsonObject& reply) {
                                if (code == code::kOk) {
                                    std::lock_guard lock(m_mutex);
                                    // The service's reply sets the granted bits. Losing the send
                                    // bit turns the microphone off, and applyMic then closes the
                                    // device and tells the service.
                                    m_auth = reply.value(QLatin1String("authBits")).toString().toULongLong();
                                    if (!(m_auth & wire::auth::kSend))
                                        m_micOn = false;
                                }
                                // applyMic runs on failure too, and the delegate hears the
                                // service's code.
                                applyMic();
                                if (delegate)
                                    delegate->onChangeAuthority(code);
                            });
        });
    }

private:
    // Under m_mutex: forgets the room; an entry still on its way is told
    // it was abandoned.
    void clearRoom()
    {
        m_roomId = 0;
        m_entered = false;
        m_auth = 0;
        m_micOn = false;
        m_room.reset();
        // Each clear bumps the entry counter, so finishEntry can tell that the entry it is
        // answering is no longer current.
        ++m_entry;
    }

    // On the thread: a link signed in with the messaging identity.
    void signIn(std::function<void(int)> then)
    {
        // An open, signed-in link is reused without another login.
        if (m_link->isOpen() && m_signedIn)
            return then(code::kOk);
        const auto credentials = m_settings.credentials ? m_settings.credentials->get() : std::nullopt;
        // The messaging credentials must exist and belong to this context's identifier; otherwise
        // the result is kInvalidParameter.
        if (!credentials || credentials->uid != m_config.identifier) {
            qCWarning(lcNetAudio) << "no messaging login for" << m_config.identifier;
            return then(netcode::kInvalidParameter);
        }
        if (!net::isUsableServerUrl(m_settings.serverUrl)) {
            qCWarning(lcNetAudio) << "no usable real-time server address" << m_settings.serverUrl;
            return then(netcode::kNetworkFailure);
        }
        m_link->open(net::hubUrl(m_settings.serverUrl, wire::kPath));
        m_link->request(QLatin1String(wire::op::kLogin),
                        {{hubprotocol::loginarg::kUid, credentials->uid},
                         {hubprotocol::loginarg::kSignature, credentials->signature}},
                        [this, then](int code, const QJsonObject&) {
                            // If the service already has this identity signed in, that counts as
                            // success.
                            if (code == code::kAlreadySignedIn)
                                code = code::kOk;
                            m_signedIn = code == code::kOk;
                            then(code);
                        });
    }

    void finishEntry(quint64 entry, int code, quint64 granted, RoomDelegate* delegate)
    {
        {
            std::lock_guard lock(m_mutex);
            // entry was taken when this entry began. Any clearRoom since then has moved m_entry
            // on.
            if (entry != m_entry) {
                // Left (or stopped) before the service answered.
                if (code == code::kOk && m_link->isOpen())
                    m_link->request(QLatin1String(wire::op::kExit), {}, nullptr);
                // A stale entry always ends as kRoomClosed. If the service did admit it, the room
                // is left again with an exit request whose answer is ignored.
                code = netcode::kRoomClosed;
            } else if (code == code::kOk) {
                m_entered = true;
                m_auth = granted;
            } else {
                // A refused entry frees the room for another enterRoom.
                clearRoom();
            }
        }
        // Audio starts only once the entry is both current and admitted.
        if (code == code::kOk)
            startAudio();
        if (delegate)
            delegate->onEnterRoomComplete(code);
    }

    // The service closed the room or the link dropped while in it.
    void roomLost()
    {
        RoomDelegate* delegate;
        {
            std::lock_guard lock(m_mutex);
            // Nothing is reported here unless the room had been entered.
            if (!m_entered)
                return;
            delegate = m_roomDelegate;
            clearRoom();
        }
        stopAudio();
        if (delegate)
            delegate->onExitRoomComplete(netcode::kRoomClosed);
    }

    void onEvent(const QString& name, const QJsonObject& body)
    {
        if (name == QLatin1String(wire::event::kRoomClosed)) {
            roomLost();
        } else if (name == QLatin1String(wire::event::kEndpoints)) {
            RoomDelegate* delegate;
            {
                std::lock_guard lock(m_mutex);
                if (!m_entered)
                    return;
                delegate = m_roomDelegate;
            }
            const int eventId = body.value(QLatin1String("eventId")).toInt();
            QList<Endpoint> endpoints;
            for (const QJsonValue& item : body.value(QLatin1String("endpoints")).toArray()) {
                const QJsonObject endpoint = item.toObject();
                endpoints.append(Endpoint{endpoint.value(QLatin1String("identifier")).toString(),
                                          endpoint.value(QLatin1String("hasAudio")).toBool()});
                // A kNoAudio event drops the queued frames of each listed member. Identifiers are
                // parsed as the 64-bit sender ids that down frames carry.
                if (eventId == endpointevent::kNoAudio)
                    m_speakers.forget(endpoint.value(QLatin1String("identifier")).toString().toLongLong());
            }
            if (delegate)
                delegate->onEndpointsUpdateInfo(eventId, endpoints);
        }
    }

    void onDropped(int closeCode)
    {
        // The link is gone, so the next applyMic with the microphone on must tell the service
        // again.
        m_signedIn = false;
        m_micSent = false;
        if (closeCode == net::WsRpcLink::kCloseReplaced) {
            // Signed in elsewhere: never comes back by itself.
            std::lock_guard lock(m_mutex);
            m_started = false;
        }
        roomLost();
    }

    void onBinary(const QByteArray& data)
    {
        // Frames that arrive while no room audio runs are dropped instead of queuing up.
        if (!m_tick->isActive())
            return;
        if (auto frame = AudioWire::readDownFrame(data))
            m_speakers.push(frame->sender, std::move(frame->pcm));
    }

    void startAudio()
    {
        m_speakers.clear();
        m_sequence = 0;
        // The speaker can open here because finishEntry has already marked the entry as entered.
        // Opening the microphone is left to applyMic.
        applySpeaker();
        // The clock restarts just before the timer, so the first tick counts frames from this
        // moment.
        m_clock.restart();
        m_tick->start();
    }

    void stopAudio()
    {
        if (m_tick)
            m_tick->stop();
        if (m_input)
            m_input->stop();
        m_input.reset();
        if (m_output)
            m_output->stop();
        m_output.reset();
        m_speakers.clear();
        // Resetting the flag means the next applyMic that finds the microphone on sends the switch
        // again.
        m_micSent = false;
    }

    void applyMic()
    {
        bool on;
        {
            std::lock_guard lock(m_mutex);
            on = m_micOn && m_entered;
        }
        // A device that fails to open is dropped, and silence is sent instead. With no device
        // factory the microphone likewise stays silent.
        if (on && !m_input && m_settings.devices) {
            m_input = m_settings.devices->createInput();
            if (m_input && !m_input->start()) {
                qCWarning(lcNetAudio) << "the microphone did not open; sending silence";
                m_input.reset();
            }
        } else if (!on && m_input) {
            m_input->stop();
            m_input.reset();
        }
        // The service is told only when the state differs from what it last heard, and only over
        // an open link.
        if (on != m_micSent && m_link->isOpen()) {
            m_micSent = on;
            m_link->request(QLatin1String(wire::op::kAudio), {{"on", on}}, [](int code, const QJsonObject&) {
                if (code != code::kOk)
                    qCWarning(lcNetAudio) << "the service refused the microphone switch:" << code;
            });
        }
    }

    void applySpeaker()
    {
        bool on;
        {
            std::lock_guard lock(m_mutex);
            on = m_speakerOn && m_entered;
        }
        if (on && !m_output && m_settings.devices) {
            m_output = m_settings.devices->createOutput();
            if (m_output && !m_output->start()) {
                qCWarning(lcNetAudio) << "the speaker did not open";
                m_output.reset();
            }
        } else if (!on && m_output) {
            m_output->stop();
            m_output.reset();
        }
    }

    void onTick()
    {
        // Usually one frame per tick. After a stall, up to kMaxCatchUpFrames are made back to
        // back.
        for (qint64 due = m_clock.takeDueFrames(); due > 0; --due)
            makeFrame();
    }

    // One 20 ms frame: the microphone's goes up and to the delegate, the
    // mix of the others to the speaker and the delegate.
    void makeFrame()
    {
        if (m_paused)
            return;
        bool sending;
        {
            std::lock_guard lock(m_mutex);
            // Sending needs the send bit as well as the switch, so a change of authority stops the
            // upload on the next frame.
            sending = m_micOn && (m_auth & wire::auth::kSend);
        }
        const QByteArray mic = readMicrophone(sending);
        // Frames go up only after the service has been told the microphone is on. The sequence
        // counts sent frames from 0 each time audio starts.
        if (sending && m_micSent)
            m_link->sendBinary(AudioWire::upFrame(m_sequence++, mic));
        // The microphone frame reaches the delegate under this context's identifier, even while it
        // is silence.
        deliver(source::kMic, mic, m_config.identifier);

        // The others' mix is made and delivered even when no output device is open.
        const QByteArray playout = m_speakers.mixNext();
        deliver(source::kPlayout, playout, QString());
        if (m_output)
            m_output->writeFrame(playout);
    }

    // Silence while the microphone is off or could not be opened.
    QByteArray readMicrophone(bool sending)
    {
        QByteArray mic = sending && m_input ? m_input->readFrame() : devices::silentFrame();
        if (mic.size() != kFrameBytes)
            mic.resize(kFrameBytes, '\0');
        return mic;
    }

    void deliver(int source, const QByteArray& data, const QString& identifier)
    {
        std::lock_guard lock(m_frameMutex);
        // Only sources registered with registerAudioDataCallback are delivered.
        if (!m_dataDelegate || !m_sources.count(source))
            return;
        AudioFrame frame;
        frame.data = data;
        frame.desc.srcType = source;
        frame.identifier = identifier;
        m_dataDelegate->onAudioFrame(frame, source);
    }

    const ContextConfig m_config;
    const NetAVSettings m_settings;

    mutable std::mutex m_mutex;
    bool m_started = false;
    quint32 m_roomId = 0;
    bool m_entered = false;
    quint64 m_entry = 0;
    quint64 m_auth = 0;
    bool m_micOn = false;
    // The speaker is on by default, but it opens only once in a room.
    bool m_speakerOn = true;
    RoomDelegate* m_roomDelegate = nullptr;
    std::unique_ptr<AVRoom> m_room;
    // Atomic because it is set through pauseAudio and read on the link thread.
    std::atomic<bool> m_paused{false};

    // Frame delivery holds this lock, so unregistering waits for a frame in
    // flight; a delegate may unregister from inside its call.
    std::recursive_mutex m_frameMutex;
    AudioDataDelegate* m_dataDelegate = nullptr;
    std::set<int> m_sources;

    // The thread's own.
    net::WsRpcLink* m_link = nullptr;
    QTimer* m_tick = nullptr;
    FrameClock m_clock{kFrameMs};
    bool m_signedIn = false;
    bool m_micSent = false;
    quint32 m_sequence = 0;
    SpeakerMix m_speakers{std::size_t(kMaxQueuedFrames)};
    std::unique_ptr<devices::AudioInput> m_input;
    std::unique_ptr<devices::AudioOutput> m_output;

    net::LinkThread m_thread;

    friend class NetAVContext;
};

namespace {

class NetRoom final : public AVRoom {
public:
    // Holds a plain pointer to the Engine that created it; the Engine owns the room through
    // m_room.
    NetRoom(NetAVContext::Engine* engine, quint32 id) : m_engine(engine), m_id(id) {}
    quint32 roomId() const override { return m_id; }
    void changeAuthority(quint64 authBits, const QByteArray&, RoomDelegate* delegate) override;

private:
    NetAVContext::Engine* m_engine;
    quint32 m_id;
};

} // namespace

int NetAVContext::Engine::enterRoom(RoomDelegate* delegate, const EnterRoomParam& param)
{
    // A room plays and records: the shared audio session says so.
    platform::AudioSession::sharedInstance().setCategory(platform::AudioSession::Category::PlayAndRecord);
    platform::AudioSession::sharedInstance().setActive(true);
    int refused = code::kOk;
    quint64 entry = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            refused = code::kNotSignedIn;
        else if (m_roomId != 0)
            refused = code::kAlreadyInRoom;
        else if (param.roomId == 0)
            refused = code::kInvalidParameter;
        // The room id is taken at once, so a second enterRoom gets kAlreadyInRoom while this one
        // is still pending.
        if (refused == code::kOk) {
            m_roomId = param.roomId;
            m_entered = false;
            m_auth = 0;
            m_roomDelegate = delegate;
            m_room = std::make_unique<NetRoom>(this, param.roomId);
            entry = ++m_entry;
        }
    }
    if (refused != code::kOk) {
        // A refusal is both returned and reported to the delegate through the thread.
        m_thread.post([delegate, refused] {
            if (delegate)
                delegate->onEnterRoomComplete(refused);
        });
        return refused;
    }
    const QJsonObject args{{"roomId", qint64(param.roomId)},
                           {"role", param.controlRole},
                           {"authBits", QString::number(param.authBits)},
                           {"create", param.createRoom},
                           {"category", param.audioCategory}};
    // entry travels with the request so that finishEntry can discard an answer arriving after
    // exitRoom or stop.
    m_thread.post([this, entry, args, delegate] {
        signIn([this, entry, args, delegate](int code) {
            if (code != code::kOk)
                return finishEntry(entry, code, 0, delegate);
            m_link->request(QLatin1String(wire::op::kEnter), args, [this, entry, delegate](int code, const QJsonObject& reply) {
                finishEntry(entry, code, reply.value(QLatin1String("authBits")).toString().toULongLong(), delegate);
            });
        });
    });
    return code::kOk;
}

void NetRoom::changeAuthority(quint64 authBits, const QByteArray&, RoomDelegate* delegate)
{
    m_engine->changeAuthority(authBits, delegate);
}

NetAVContext::NetAVContext(ContextConfig config, NetAVSettings settings)
    : m_engine(std::make_shared<Engine>(std::move(config), std::move(settings)))
{
}

NetAVContext::~NetAVContext()
{
    // Shutdown runs before the Engine's members are destroyed, so the thread-owned objects are
    // deleted on their own thread.
    m_engine->shutdown();
}

ContextConfig NetAVContext::config() const { return m_engine->config(); }
void NetAVContext::start(Completion completion) { m_engine->start(std::move(completion)); }
void NetAVContext::stop(Completion completion) { m_engine->stop(std::move(completion)); }
int NetAVContext::enterRoom(RoomDelegate* delegate, const EnterRoomParam& param) { return m_engine->enterRoom(delegate, param); }
int NetAVContext::exitRoom() { return m_engine->exitRoom(); }
AVRoom* NetAVContext::room() { return m_engine->room(); }
quint32 NetAVContext::currentRoomId() const { return m_engine->currentRoomId(); }
bool NetAVContext::enableMic(bool on) { return m_engine->enableMic(on); }
bool NetAVContext::enableSpeaker(bool on) { return m_engine->enableSpeaker(on); }
void NetAVContext::pauseAudio() { m_engine->setPaused(true); }
void NetAVContext::resumeAudio() { m_engine->setPaused(false); }
void NetAVContext::setAudioDataDelegate(AudioDataDelegate* delegate) { m_engine->setAudioDataDelegate(delegate); }
int NetAVContext::registerAudioDataCallback(int source) { return m_engine->registerAudioDataCallback(source); }
void NetAVContext::unregisterAudioDataCallbackAll() { m_engine->unregisterAudioDataCallbackAll(); }
quint64 NetAVContext::grantedAuthBits() const { return m_engine->grantedAuthBits(); }

} // namespace sdk::audio

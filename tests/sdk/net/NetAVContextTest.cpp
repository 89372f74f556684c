// The networked audio room client through the AVContext interface, against
// the real stand-in service, with virtual devices.
#include "NetTestSupport.h"

#include "sdk/audio/devices/VirtualDevices.h"
#include "sdk/audio/net/NetAVContext.h"
#include "sdk/net/NetworkedClients.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace nettest;
using namespace sdk::audio;

namespace {

constexpr double kToneLevel = 1000; // well above silence, well below the tone's ~11600

// Device factory whose input is a ToneInput and whose output is a NullOutput; it is given to any
// peer whose microphone must be audible.
std::shared_ptr<devices::AudioDeviceFactory> toneIn()
{
    return std::make_shared<devices::VirtualDeviceFactory>(
        [] { return std::make_unique<devices::ToneInput>(440.0, 0.5); },
        [] { return std::make_unique<devices::NullOutput>(); });
}

EnterRoomParam hostParam(quint32 roomId)
{
    // Fields are positional, so their order must match EnterRoomParam. This asks for the Host role
    // with every auth bit set (~0).
    return EnterRoomParam{0, roomId, 1, QStringLiteral("Host"), ~quint64(0), true, 0};
}

EnterRoomParam listenerParam(quint32 roomId)
{
    // Joins as a listener with auth bits 0xA, which TheHostsVoiceReachesTheListenersPlayout
    // expects back from grantedAuthBits.
    return EnterRoomParam{0, roomId, 2, QStringLiteral("NormalMember"), 0xA, false, 0};
}

ContextConfig configFor(const Session& session)
{
    // The identity in the config is the session's uid, the same id the credentials receive.
    // DoesNotStartWithoutAMatchingMessagingLogin shows start refusing when the two differ.
    return ContextConfig{QStringLiteral("1400000000"), QStringLiteral("1400000000"), QString::number(session.uid),
                         QStringLiteral("1234")};
}

struct AudioPeer {
    Session session;
    // Shared with the context, so a test that changes it before start changes what start sees.
    std::shared_ptr<sdk::net::SessionCredentials> credentials = std::make_shared<sdk::net::SessionCredentials>();
    // Declared before the context so that it outlives it: the context may
    // still answer a pending call to it while it shuts down.
    AudioRecorder recorder;
    // Built in the initializer list from session, which is declared earlier and so is already set.
    NetAVContext context;

    explicit AudioPeer(Session s, std::shared_ptr<devices::AudioDeviceFactory> devices = nullptr)
        : session(std::move(s)), context(configFor(session), NetAVSettings{serverUrl(), credentials, std::move(devices)})
    {
        // The credentials are filled in after the context is built but before any start.
        credentials->set(QString::number(session.uid), signatureOf(session));
        // Both sources are registered up front, so each peer records playout and microphone frames
        // from its first start. The destructor clears the delegate before the members are
        // destroyed.
        context.setAudioDataDelegate(&recorder);
        context.registerAudioDataCallback(source::kPlayout);
        context.registerAudioDataCallback(source::kMic);
    }
    ~AudioPeer() { context.setAudioDataDelegate(nullptr); }

    // Blocks on the handoff until the start callback fires, then returns its code.
    int start()
    {
        Handoff<int> done;
        context.start(done.setter());
        return codeOf(done);
    }
    int enter(const EnterRoomParam& param)
    {
        context.enterRoom(&recorder, param);
        // The outcome arrives through the recorder's enter callback; -1 stands for waitEnter
        // giving no value.
        return recorder.waitEnter().value_or(-1);
    }
};

// A host on air (microphone on) in the audio room of a new room of its own.
struct OnAir {
    // Members initialise in order: host session, then its new room, then the peer. That is why
    // shortId is ready for the constructor body.
    Session hostSession = SharedServer::get().makeHost();
    quint32 shortId = quint32(SharedServer::get().createRoom(hostSession).value("shortRoomId").toInteger());
    AudioPeer host{hostSession, toneIn()};

    // Starts, enters as host, then opens the microphone, which is only tried once inside the room.
    OnAir()
    {
        EXPECT_EQ(host.start(), 0);
        EXPECT_EQ(host.enter(hostParam(shortId)), 0);
        EXPECT_TRUE(host.context.enableMic(true));
    }
};

bool audible(const QByteArray& frame)
{
    // Both conditions must hold: the frame has exactly kFrameBytes and its rms exceeds kToneLevel.
    // A short frame or a silent one is not audible.
    return frame.size() == kFrameBytes && rms(frame) > kToneLevel;
}

} // namespace

TEST(NetAVContext, StartsOnceWithTheMessagingIdentity)
{
    AudioPeer peer(SharedServer::get().signUp());
    EXPECT_EQ(peer.start(), 0);
    // A second start while already started is answered with 1003; once stop has completed, start
    // succeeds again.
    EXPECT_EQ(peer.start(), 1003);
    Handoff<int> stopped;
    peer.context.stop(stopped.setter());
    EXPECT_EQ(codeOf(stopped), 0);
    EXPECT_EQ(peer.start(), 0);
}

TEST(NetAVContext, DoesNotStartWithoutAMatchingMessagingLogin)
{
    AudioPeer peer(SharedServer::get().signUp());
    // With no credentials at all, start answers kInvalidParameter.
    peer.credentials->clear();
    EXPECT_EQ(peer.start(), sdk::audio::netcode::kInvalidParameter);
    peer.credentials->set(QStringLiteral("1"), signatureOf(peer.session));
    EXPECT_EQ(peer.start(), sdk::audio::netcode::kInvalidParameter);
    // The uid matches but the signature does not, which yields a different code, 70003, rather
    // than kInvalidParameter.
    peer.credentials->set(QString::number(peer.session.uid), QStringLiteral("forged.sig"));
    EXPECT_EQ(peer.start(), 70003);
}

TEST(NetAVContext, EnteringBeforeTheStartIsRefused)
{
    AudioPeer peer(SharedServer::get().signUp());
    // The refusal comes twice with the same code: as enterRoom's return value and through the
    // delegate.
    EXPECT_EQ(peer.context.enterRoom(&peer.recorder, listenerParam(100001)), sdk::audio::netcode::kNotSignedIn);
    EXPECT_EQ(peer.recorder.waitEnter(), sdk::audio::netcode::kNotSignedIn);
}

TEST(NetAVContext, AListenerFindsAnAbsentHostWith10003)
{
    const Session host = SharedServer::get().makeHost();
    const quint32 shortId = quint32(SharedServer::get().createRoom(host).value("shortRoomId").toInteger());
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.start(), 0);
    // The room exists but no host has entered its audio room. The failed entry leaves
    // currentRoomId at 0.
    EXPECT_EQ(listener.enter(listenerParam(shortId)), 10003);
    EXPECT_EQ(listener.context.currentRoomId(), 0u);
}

TEST(NetAVContext, OnlyTheRoomsHostMayCreateIt)
{
    OnAir onAir;
    AudioPeer other(SharedServer::get().signUp());
    ASSERT_EQ(other.start(), 0);
    // A user who is not the room's host asks for the host role and is answered 10004.
    EXPECT_EQ(other.enter(hostParam(onAir.shortId)), 10004);
}

TEST(NetAVContext, TheHostsVoiceReachesTheListenersPlayout)
{
    OnAir onAir;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.start(), 0);
    ASSERT_EQ(listener.enter(listenerParam(onAir.shortId)), 0);
    EXPECT_EQ(listener.context.currentRoomId(), onAir.shortId);
    // The grant equals the 0xA requested in listenerParam.
    EXPECT_EQ(listener.context.grantedAuthBits(), 0xAu);

    const auto onAirEvent = listener.recorder.waitEndpoints(endpointevent::kHasAudio);
    ASSERT_TRUE(onAirEvent.has_value());
    // The first kHasAudio event names the host by its uid as a string.
    EXPECT_EQ(onAirEvent->first().identifier, QString::number(onAir.hostSession.uid));

    EXPECT_TRUE(listener.recorder.waitFrames(source::kPlayout, 5, audible));
    // The listener's own microphone source runs, silent.
    ASSERT_TRUE(listener.recorder.waitFrames(source::kMic, 5));
    // Each recorded microphone frame must equal silentFrame byte for byte, which is stricter than
    // merely not audible.
    for (const QByteArray& frame : listener.recorder.frames(source::kMic))
        ASSERT_EQ(frame, devices::silentFrame());
    // The host's microphone frames carry the tone.
    EXPECT_TRUE(onAir.host.recorder.waitFrames(source::kMic, 5, audible));
}

TEST(NetAVContext, AListenersMicrophoneNeverOpens)
{
    OnAir onAir;
    // With the host's microphone off, any audible frame in the host's playout could only come from
    // the listener.
    ASSERT_TRUE(onAir.host.context.enableMic(false));
    AudioPeer listener(SharedServer::get().signUp(), toneIn());
    ASSERT_EQ(listener.start(), 0);
    ASSERT_EQ(listener.enter(listenerParam(onAir.shortId)), 0);
    // The listener has a tone device, yet enableMic is refused, and neither side records an
    // audible frame.
    EXPECT_FALSE(listener.context.enableMic(true));
    // A second of the host's playout: nothing of the listener's tone in it.
    ASSERT_TRUE(onAir.host.recorder.waitFrames(source::kPlayout, 50));
    for (const QByteArray& frame : onAir.host.recorder.frames(source::kPlayout))
        ASSERT_FALSE(audible(frame));
    for (const QByteArray& frame : listener.recorder.frames(source::kMic))
        ASSERT_FALSE(audible(frame));
}

TEST(NetAVContext, EndpointEventsFollowTheHostsMicrophone)
{
    OnAir onAir;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.start(), 0);
    ASSERT_EQ(listener.enter(listenerParam(onAir.shortId)), 0);
    ASSERT_TRUE(listener.recorder.waitEndpoints(endpointevent::kHasAudio).has_value());
    ASSERT_TRUE(onAir.host.context.enableMic(false));
    // Turning the host's microphone off yields kNoAudio with hasAudio false; turning it back on
    // yields kHasAudio again.
    const auto off = listener.recorder.waitEndpoints(endpointevent::kNoAudio);
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->first().hasAudio);
    ASSERT_TRUE(onAir.host.context.enableMic(true));
    EXPECT_TRUE(listener.recorder.waitEndpoints(endpointevent::kHasAudio).has_value());
}

TEST(NetAVContext, TheRoomClosesForTheListenersWith1005WhenTheHostLeaves)
{
    OnAir onAir;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.start(), 0);
    ASSERT_EQ(listener.enter(listenerParam(onAir.shortId)), 0);
    // exitRoom returns 0 and clears the room at once; the delegate answer follows.
    EXPECT_EQ(onAir.host.context.exitRoom(), 0);
    EXPECT_EQ(onAir.host.context.currentRoomId(), 0u);
    EXPECT_EQ(onAir.host.recorder.waitExit(), 0);
    // Listeners receive the exit through the delegate, with kRoomClosed, without having asked to
    // leave.
    EXPECT_EQ(listener.recorder.waitExit(), sdk::audio::netcode::kRoomClosed);
    EXPECT_EQ(listener.context.currentRoomId(), 0u);
    // Entering again finds the host absent.
    EXPECT_EQ(listener.enter(listenerParam(onAir.shortId)), 10003);
}

TEST(NetAVContext, ALinkTakenOverElsewhereEndsTheRoomWith1005)
{
    OnAir onAir;
    const Session user = SharedServer::get().signUp();
    AudioPeer first(user);
    ASSERT_EQ(first.start(), 0);
    ASSERT_EQ(first.enter(listenerParam(onAir.shortId)), 0);
    // Starting a second context for the same user ends the first context's room with kRoomClosed.
    AudioPeer second(user);
    ASSERT_EQ(second.start(), 0);
    EXPECT_EQ(first.recorder.waitExit(), sdk::audio::netcode::kRoomClosed);
    // A kick does not come back by itself.
    EXPECT_EQ(first.context.enterRoom(&first.recorder, listenerParam(onAir.shortId)), sdk::audio::netcode::kNotSignedIn);
}

TEST(NetAVContext, EnteringTwiceIsRefusedWithOneAnswerEach)
{
    OnAir onAir;
    // Already in the room: refused once as the return value and once through the delegate.
    EXPECT_EQ(onAir.host.context.enterRoom(&onAir.host.recorder, hostParam(onAir.shortId)), sdk::audio::netcode::kAlreadyInRoom);
    EXPECT_EQ(onAir.host.recorder.waitEnter(), sdk::audio::netcode::kAlreadyInRoom);
}

TEST(NetAVContext, CallbacksArriveOnTheClientsThread)
{
    OnAir onAir;
    // Captures the thread on which onExitRoomComplete runs. enterRoom and exitRoom are called back
    // to back below without waiting in between.
    struct ThreadProbe : RoomDelegate {
        Handoff<QThread*> thread;
        std::function<void(QThread*)> set = thread.setter();
        void onEnterRoomComplete(int) override {}
        void onExitRoomComplete(int) override { set(QThread::currentThread()); }
        void onEndpointsUpdateInfo(int, const QList<Endpoint>&) override {}
    } probe;
    AudioPeer listener(SharedServer::get().signUp());
    ASSERT_EQ(listener.start(), 0);
    listener.context.enterRoom(&probe, listenerParam(onAir.shortId));
    listener.context.exitRoom();
    const auto where = probe.thread.take();
    ASSERT_TRUE(where.has_value());
    // The callback ran on the thread named NetAVContext::kThreadName.
    EXPECT_EQ((*where)->objectName(), NetAVContext::kThreadName);
}

TEST(NetAVContext, AWavOutputRecordsWhatTheListenerHears)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("heard.wav");
    OnAir onAir;
    // Silent input and a WAV file output, so the file holds only what the listener heard.
    auto out = std::make_shared<devices::VirtualDeviceFactory>(
        [] { return std::make_unique<devices::SilenceInput>(); },
        [path] { return std::make_unique<devices::WavFileOutput>(path); });
    AudioPeer listener(SharedServer::get().signUp(), out);
    ASSERT_EQ(listener.start(), 0);
    ASSERT_EQ(listener.enter(listenerParam(onAir.shortId)), 0);
    ASSERT_TRUE(listener.recorder.waitFrames(source::kPlayout, 10, audible));
    listener.context.exitRoom();
    // The file is read only after the exit has been answered.
    ASSERT_TRUE(listener.recorder.waitExit().has_value());

    QByteArray samples;
    int channels = 0;
    ASSERT_TRUE(devices::readWavFile(path, &samples, &channels));
    // The recording is stereo, holds at least the ten audible frames waited for, and passes the
    // same loudness threshold as audible.
    EXPECT_EQ(channels, 2);
    EXPECT_GE(samples.size(), 10 * kFrameBytes);
    EXPECT_GT(rms(samples), kToneLevel);
}

TEST(NetworkedClients, TheAudioContextRidesOnTheMessagingLogin)
{
    const Session user = SharedServer::get().signUp();
    // Both clients come from one factory call. The audio context's start succeeds only after that
    // same set's IM client has signed in.
    const auto clients = sdk::net::makeNetworkedClients(serverUrl(), nullptr);
    const auto im = clients.imClient();
    const auto context = clients.avContext(configFor(user));

    Handoff<int> refused;
    context->start(refused.setter());
    EXPECT_EQ(codeOf(refused), sdk::audio::netcode::kInvalidParameter) << "nobody signed in to the messaging service yet";

    sdk::im::LoginParam param;
    param.identifier = QString::number(user.uid);
    param.userSig = signatureOf(user);
    Handoff<int> loggedIn;
    im->login(param, loggedIn.setter());
    ASSERT_EQ(codeOf(loggedIn), 0);
    Handoff<int> started;
    context->start(started.setter());
    EXPECT_EQ(codeOf(started), 0);
}

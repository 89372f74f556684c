// The PulseAudio devices through Qt Multimedia, against a PulseAudio server
// of the test's own with a null sink and source.
#include "NetTestSupport.h"

#include "sdk/audio/devices/QtAudioDevices.h"
#include "sdk/audio/net/NetAVContext.h"

#include "support/PulseServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace sdk::audio;
using namespace sdk::audio::devices;

namespace {

// gtest calls this environment's SetUp before the first test and its TearDown after the last. The
// variable exists only so that the registration runs during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new bltest::PulseServer);

} // namespace

TEST(QtAudioDevices, OpenTheDefaultDevicesAt48kHzStereo)
{
    if (!bltest::PulseServer::available())
        GTEST_SKIP() << "pulseaudio is not installed";
    QtAudioOutput output;
    ASSERT_TRUE(output.start());
    // One silent frame of kFrameBytes exercises the write path. Only start() is asserted on the
    // output.
    output.writeFrame(QByteArray(kFrameBytes, '\0'));
    output.stop();

    QtAudioInput input;
    ASSERT_TRUE(input.start());
    // The null source delivers silence as time passes; a frame is always whole.
    bool whole = true;
    // The loop turns the event loop five times and reads once after each turn. A single short read
    // sets whole to false, and it stays false.
    for (int i = 0; i < 5; ++i) {
        bltest::processEvents();
        whole = whole && input.readFrame().size() == kFrameBytes;
    }
    EXPECT_TRUE(whole);
    input.stop();
}

TEST(QtAudioDevices, PulseIsTheDefaultChoice)
{
    QString error;
    // Empty input and output specs select the defaults. The two dynamic_casts check that both
    // created devices are the Qt ones.
    const auto factory = devicesFromSpec(QString(), QString(), &error);
    ASSERT_TRUE(factory);
    EXPECT_NE(dynamic_cast<QtAudioInput*>(factory->createInput().get()), nullptr);
    EXPECT_NE(dynamic_cast<QtAudioOutput*>(factory->createOutput().get()), nullptr);
}

TEST(QtAudioDevices, ServeARoomOnTheClientsThread)
{
    if (!bltest::PulseServer::available())
        GTEST_SKIP() << "pulseaudio is not installed";
    using namespace nettest;
    const Session hostSession = SharedServer::get().makeHost();
    // createRoom's JSON carries the short room id as a number. It is narrowed to quint32 to fit
    // EnterRoomParam.
    const quint32 shortId = quint32(SharedServer::get().createRoom(hostSession).value("shortRoomId").toInteger());
    auto credentials = std::make_shared<sdk::net::SessionCredentials>();
    credentials->set(QString::number(hostSession.uid), signatureOf(hostSession));
    NetAVContext host(ContextConfig{"1", "1", QString::number(hostSession.uid), "1"},
                      NetAVSettings{serverUrl(), credentials, std::make_shared<QtAudioDeviceFactory>()});
    AudioRecorder recorder;
    host.setAudioDataDelegate(&recorder);
    // Setting the recorder as the data delegate and registering the mic source are what let
    // waitFrames see kMic frames.
    host.registerAudioDataCallback(source::kMic);
    Handoff<int> started;
    host.start(started.setter());
    ASSERT_EQ(codeOf(started), 0);
    host.enterRoom(&recorder, EnterRoomParam{0, shortId, 1, "Host", ~quint64(0), true, 0});
    ASSERT_EQ(recorder.waitEnter(), 0);
    EXPECT_TRUE(host.enableMic(true));
    // The null source's frames (silence) come through whole.
    EXPECT_TRUE(recorder.waitFrames(source::kMic, 10, [](const QByteArray& f) { return f.size() == kFrameBytes; }));
    host.exitRoom();
    EXPECT_EQ(recorder.waitExit(), 0);
    // recorder is declared after host, so it is destroyed before host. The delegate is therefore
    // cleared here, while recorder still exists.
    host.setAudioDataDelegate(nullptr);
}

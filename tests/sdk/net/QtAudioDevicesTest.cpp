// The PulseAudio devices through Qt Multimedia, against a PulseAudio server
// of the test's own with a null sink and source.
#include "NetTestSupport.h"

#include "sdk/audio/devices/QtAudioDevices.h"
#include "sdk/audio/net/NetAVContext.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sdk::audio;
using namespace sdk::audio::devices;

namespace {

// Starts before any test touches Qt Multimedia, so its PulseAudio backend
// connects to this server; stops exactly the process it started.
class PulseServer : public ::testing::Environment {
public:
    static bool available() { return s_running; }

    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_folder.isValid())
            return;
        QDir(m_folder.path()).mkpath("runtime");
        QFile::setPermissions(m_folder.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = m_folder.filePath("runtime/native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_folder.filePath("runtime"));
        environment.insert("HOME", m_folder.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        // Modules load in order: the socket appears only once the devices
        // exist, so a client that connects as soon as it sees the socket
        // finds them.
        m_process.setArguments({"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                                "--disable-shm=yes", "--load=module-null-sink sink_name=nullsink",
                                "--load=module-null-source source_name=nullsrc", "--load=module-always-sink",
                                "--load=module-native-protocol-unix socket=" + socket});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        if (!bltest::waitUntil([&] { return QFile::exists(socket) || m_process.state() != QProcess::Running; }))
            return;
        if (m_process.state() != QProcess::Running)
            return;
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        s_running = true;
    }

    void TearDown() override
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    static inline bool s_running = false;
    QTemporaryDir m_folder;
    QProcess m_process;
};

[[maybe_unused]] ::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new PulseServer);

} // namespace

TEST(QtAudioDevices, OpenTheDefaultDevicesAt48kHzStereo)
{
    if (!PulseServer::available())
        GTEST_SKIP() << "pulseaudio is not installed";
    QtAudioOutput output;
    ASSERT_TRUE(output.start());
    output.writeFrame(QByteArray(kFrameBytes, '\0'));
    output.stop();

    QtAudioInput input;
    ASSERT_TRUE(input.start());
    // The null source delivers silence as time passes; a frame is always whole.
    bool whole = true;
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
    const auto factory = devicesFromSpec(QString(), QString(), &error);
    ASSERT_TRUE(factory);
    EXPECT_NE(dynamic_cast<QtAudioInput*>(factory->createInput().get()), nullptr);
    EXPECT_NE(dynamic_cast<QtAudioOutput*>(factory->createOutput().get()), nullptr);
}

TEST(QtAudioDevices, ServeARoomOnTheClientsThread)
{
    if (!PulseServer::available())
        GTEST_SKIP() << "pulseaudio is not installed";
    using namespace nettest;
    const Session hostSession = SharedServer::get().makeHost();
    const quint32 shortId = quint32(SharedServer::get().createRoom(hostSession).value("shortRoomId").toInteger());
    auto credentials = std::make_shared<sdk::net::SessionCredentials>();
    credentials->set(QString::number(hostSession.uid), signatureOf(hostSession));
    NetAVContext host(ContextConfig{"1", "1", QString::number(hostSession.uid), "1"},
                      NetAVSettings{serverUrl(), credentials, std::make_shared<QtAudioDeviceFactory>()});
    AudioRecorder recorder;
    host.setAudioDataDelegate(&recorder);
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
    host.setAudioDataDelegate(nullptr);
}

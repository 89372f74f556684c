/*
 * Runs one bemolive client as a child process for an end-to-end test and drives it over the
 * automation channel. Both start() and launch() go through startProcess, which picks the profile
 * folder, builds the environment and arguments, and starts the program. start() then connects
 * m_channel to the socket inside that profile, so m_profile must be set before socketPath() means
 * anything. Merged stdout and stderr build up in m_output through collectOutput, which runs on
 * each readyRead and again before any read of the output.
 */
#include "e2e/support/ClientProcess.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QProcessEnvironment>

namespace e2etest {

ClientProcess::ClientProcess(QString name)
    : m_name(std::move(name))
{
}

ClientProcess::~ClientProcess()
{
    // The channel is disconnected while the client still runs, and only then is the process handed
    // to bltest::stopProcess.
    m_channel.disconnect();
    if (m_process)
        bltest::stopProcess(*m_process);
}

bool ClientProcess::start(const ClientOptions& options)
{
    // startProcess reads only the first element of this list and appends the socket path after it,
    // giving "--automation <profile>/automation.sock".
    if (!startProcess(options, {QStringLiteral("--automation"), QString()}))
        return false;
    // The process may have started and still fail here, when connectTo does not succeed within
    // kStartTimeout (20 s).
    return m_channel.connectTo(socketPath(), kStartTimeout);
}

bool ClientProcess::launch(const ClientOptions& options)
{
    // An empty list adds no channel arguments, and m_channel is never connected on this path.
    return startProcess(options, {});
}

bool ClientProcess::startProcess(const ClientOptions& options, const QStringList& channel)
{
    // An empty profile gives a fresh temporary folder owned by m_ownProfile and removed with it. A
    // given one is made absolute, so the client and socketPath() agree whatever the working
    // directory.
    if (options.profile.isEmpty()) {
        m_ownProfile = std::make_unique<QTemporaryDir>();
        m_profile = m_ownProfile->path();
    } else {
        m_profile = QDir(options.profile).absolutePath();
    }
    // The environment starts from the test's own. BL_PROFILE_DIR is removed so an inherited value
    // cannot reach the client.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("BL_PROFILE_DIR"));
    environment.insert(QStringLiteral("BL_AUDIO_IN"), options.audioIn);
    environment.insert(QStringLiteral("BL_AUDIO_OUT"), options.audioOut);
    // Optional settings are set only when non-empty; otherwise whatever the test's environment
    // holds passes through unchanged.
    if (!options.apiRoot.isEmpty())
        environment.insert(QStringLiteral("BL_API_ROOT"), options.apiRoot);
    if (!options.realtimeServer.isEmpty())
        environment.insert(QStringLiteral("BL_RT_SERVER"), options.realtimeServer);
    if (!options.screen.isEmpty())
        environment.insert(QStringLiteral("BL_SCREEN"), options.screen);
    if (!options.timeZone.isEmpty())
        environment.insert(QStringLiteral("TZ"), options.timeZone);

    // The arguments come out in this order: "--profile /tmp/x --automation
    // /tmp/x/automation.sock", then options.arguments.
    QStringList arguments{QStringLiteral("--profile"), m_profile};
    if (!channel.isEmpty())
        arguments << channel.first() << socketPath();
    arguments << options.arguments;

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(options.program.isEmpty() ? QStringLiteral(BEMOLIVE_PATH) : options.program);
    m_process->setArguments(arguments);
    m_process->setProcessEnvironment(environment);
    // With merged channels, stderr also arrives through readyReadStandardOutput, which is why
    // standardError() returns m_output.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { collectOutput(); });
    m_process->start();
    // The 20 s constant is converted to milliseconds for Qt's int-based wait. This returns false
    // when the program did not start in time.
    return m_process->waitForStarted(int(std::chrono::milliseconds(kStartTimeout).count()));
}

QJsonObject ClientProcess::call(const QString& command, const QJsonObject& arguments,
                                std::chrono::milliseconds timeout)
{
    QJsonObject answer = m_channel.call(command, arguments, timeout);
    // Only the channel's "no answer" error text triggers the one-time stack dump. The answer is
    // returned unchanged either way.
    if (answer.value(QStringLiteral("error")).toString() == QLatin1String("no answer"))
        noteUnanswered();
    return answer;
}

void ClientProcess::noteUnanswered()
{
    // Once per process: what each of its threads was doing tells a client
    // that hangs from one that is only slow.
    if (m_stacksTaken || !isRunning())
        return;
    m_stacksTaken = true;
    // Output printed so far is collected first, so the stacks follow it in order.
    collectOutput();
    m_output += "\n--- the client did not answer; its threads ---\n" + bltest::threadStacks(pid()).toUtf8();
}

bool ClientProcess::waitFor(const QJsonObject& until, int timeoutMs)
{
    // The timeout goes to the client's own wait command, while the channel call keeps its default
    // wait. A missing or false "ok" counts as not met.
    return call(QStringLiteral("wait"), {{"until", until}, {"timeout_ms", timeoutMs}}).value("ok").toBool();
}

bool ClientProcess::signInByPhone(const QString& mobile, const QString& code)
{
    // The answers to the individual steps are ignored; only reaching BLDiscoveryViewController
    // decides success.
    if (!waitFor({{"top", "BLLoginViewController"}}))
        return false;
    call(QStringLiteral("type"), {{"name", "phoneField"}, {"text", mobile}});
    call(QStringLiteral("tap"), {{"name", "sendCodeButton"}});
    call(QStringLiteral("type"), {{"name", "codeField"}, {"text", code}});
    call(QStringLiteral("tap"), {{"name", "loginButton"}});
    return waitFor({{"top", "BLDiscoveryViewController"}});
}

void ClientProcess::terminate()
{
    if (m_process)
        m_process->terminate();
}

void ClientProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    // Waits up to kStartTimeout so that the last output can be read once the process is gone.
    m_process->waitForFinished(int(std::chrono::milliseconds(kStartTimeout).count()));
    collectOutput();
}

std::optional<int> ClientProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (!m_process)
        return std::nullopt;
    const std::optional<int> code = bltest::waitForExitCode(*m_process, timeout);
    // Collecting after the wait puts the final lines into the transcript.
    collectOutput();
    return code;
}

bool ClientProcess::isRunning() const
{
    // False before any start and after the process has ended.
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ClientProcess::socketPath() const
{
    // For example, profile /tmp/x gives /tmp/x/automation.sock.
    return QDir(m_profile).filePath(QString::fromLatin1(kSocketName));
}

QString ClientProcess::standardError()
{
    collectOutput();
    return QString::fromUtf8(m_output);
}

std::string ClientProcess::transcript()
{
    // For example, name "host" gives "--- host output ---" followed by everything the client
    // printed.
    return QStringLiteral("--- %1 output ---\n%2").arg(m_name, standardError()).toStdString();
}

void ClientProcess::collectOutput()
{
    // Appends rather than replaces, so m_output keeps all output across calls.
    if (m_process)
        m_output += m_process->readAllStandardOutput();
}

} // namespace e2etest

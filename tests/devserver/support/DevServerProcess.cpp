/*
 * Runs the server binary as a child process and learns its address from the first line it prints.
 * start() and restart() both go through launch(), which keeps the arguments and data folder so
 * that restart() can reuse them together with the port the earlier run got. The destructor calls
 * stop().
 */
#include "devserver/support/DevServerProcess.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <sys/resource.h>

namespace devservertest {

namespace {
// Bounds both the process start and the wait for its first line.
constexpr int kStartTimeoutMs = 30000;
} // namespace

DevServerProcess::~DevServerProcess()
{
    stop();
}

QStringList DevServerProcess::defaultArguments()
{
    return {"--seed", "demo", "--sms-code", kSmsCode, "--dev-controls", "--sign-secret", kSignSecret,
            "--store-secret", kStoreSecret, "--pay-notify-secret", kPayNotifySecret, "--rtmp-secret", kRtmpSecret};
}

bool DevServerProcess::start(const QStringList& arguments, const QString& dataDir)
{
    return launch(arguments, dataDir, 0);
}

bool DevServerProcess::restart(int downMs)
{
    // Needs an earlier launch that reported its port; reusing that port keeps base URLs that
    // clients hold valid.
    if (!m_process || m_baseUrl.port() <= 0)
        return false;
    stop();
    if (downMs > 0)
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(downMs));
    return launch(m_arguments, m_dataDir, m_baseUrl.port());
}

bool DevServerProcess::launch(const QStringList& arguments, const QString& dataDir, int port)
{
    m_arguments = arguments;
    if (dataDir.isEmpty()) {
        // Replacing m_folder removes the previous temporary folder; restart() passes m_dataDir, so
        // it keeps the folder.
        m_folder = std::make_unique<QTemporaryDir>();
        m_dataDir = m_folder->path();
    } else if (dataDir != m_dataDir) {
        m_dataDir = dataDir;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral(DEVSERVER_PATH));
    // Port 0 lets the system choose a free port.
    m_process->setArguments(QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", m_dataDir}
                            + arguments);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!m_environment.isEmpty())
        m_process->setProcessEnvironment(m_environment);
    if (const int limit = m_openFilesLimit; limit > 0) {
        // Runs in the child before the program starts, setting the soft and hard open-files limits
        // to the same value.
        m_process->setChildProcessModifier([limit] {
            const rlimit files{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        });
    }
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs))
        return false;
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Polls in 100 ms steps for a whole line, giving up early when the process has exited.
    while (!m_process->canReadLine()) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired())
            return false;
        m_process->waitForReadyRead(100);
    }
    m_firstLine = QString::fromUtf8(m_process->readLine()).trimmed();
    static const QRegularExpression pattern(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:[0-9]+)$"));
    const auto match = pattern.match(m_firstLine);
    // Any other first line fails the start, yet stays readable through firstLine().
    if (!match.hasMatch())
        return false;
    m_baseUrl = QUrl(match.captured(1));
    return true;
}

int DevServerProcess::stop()
{
    // Not running gives the last exit code, or 0 when nothing was started; a crash or a failed
    // stop gives -1.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return m_process ? m_process->exitCode() : 0;
    if (!bltest::stopProcess(*m_process))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QByteArray DevServerProcess::standardError() const
{
    // The read consumes the buffered output, so a second call returns only newer output.
    return m_process ? m_process->readAllStandardError() : QByteArray();
}

qint64 DevServerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

} // namespace devservertest

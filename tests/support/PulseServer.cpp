/*
 * Starts a private pulseaudio whose runtime and home folders lie in a temporary folder, waits
 * until its socket exists, then points PULSE_SERVER at that socket and sets s_running, so
 * available() answers true. Any failure before that (no program, an invalid folder, no start, no
 * socket, early exit) returns and leaves s_running false. TearDown stops only the process SetUp
 * started.
 */
#include "support/PulseServer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace bltest {

void PulseServer::SetUp()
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
    m_process.setArguments({"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                            "--load=module-null-sink sink_name=nullsink",
                            "--load=module-null-source source_name=nullsrc", "--load=module-always-sink",
                            "--load=module-native-protocol-unix socket=" + socket});
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return;
    // Waiting also ends when the server exits, so a server that fails while loading its modules is
    // not waited on.
    if (!waitUntil([&] { return QFile::exists(socket) || m_process.state() != QProcess::Running; }))
        return;
    // A socket may appear just before the server exits; such a server counts as unavailable.
    if (m_process.state() != QProcess::Running)
        return;
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    s_running = true;
}

void PulseServer::TearDown()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // After five seconds the server is killed and awaited.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
    s_running = false;
}

} // namespace bltest

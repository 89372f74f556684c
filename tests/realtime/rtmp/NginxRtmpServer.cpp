/*
 * Runs a throwaway nginx for one test and reads results back from its temporary folder. launch()
 * fills the repository's nginx.conf.in template with the module path, prefix, port and service
 * notices, writes nginx.conf, starts nginx on it and polls until the port accepts or the process
 * exits. start() wraps launch() with fresh-port retries unless a port is already set. Port and
 * notices persist across stop and start, so setService() and reservePort() come before start(),
 * and a restart reuses both.
 */
#include "NginxRtmpServer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>

namespace {

// Lists the files of the libnginx-mod-rtmp package with dpkg and returns the first existing one
// ending in ngx_rtmp_module.so; empty when dpkg is missing, fails or lists no such file.
QString findModule()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("libnginx-mod-rtmp")});
    dpkg.waitForFinished(10000);
    const QStringList files = QString::fromUtf8(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& file : files)
        if (file.endsWith(QLatin1String("ngx_rtmp_module.so")) && QFileInfo::exists(file))
            return file;
    return {};
}

// Asked once per process: every test starts its own nginx.
QString modulePath()
{
    static const QString path = findModule();
    return path;
}

int freeLoopbackPort()
{
    // Binds port 0 so the system assigns a free one, and returns it after the listener closes on
    // return; 0 when binding fails, which start() treats as a failed attempt.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

} // namespace

NginxRtmpServer::NginxRtmpServer() = default;

NginxRtmpServer::~NginxRtmpServer()
{
    stop();
}

QString NginxRtmpServer::missingReason()
{
    // nginx counts as installed when found on PATH or at /usr/sbin/nginx.
    if (QStandardPaths::findExecutable(QStringLiteral("nginx")).isEmpty()
        && !QFileInfo::exists(QStringLiteral("/usr/sbin/nginx")))
        return QStringLiteral("nginx is not installed");
    if (modulePath().isEmpty())
        return QStringLiteral("libnginx-mod-rtmp is not installed");
    return {};
}

QString NginxRtmpServer::url(const QString& app, const QString& stream) const
{
    // %1 is filled first, so app and stream take %2 and %3: port 41935 with "live" and "tone" ends
    // in :41935/live/tone; the port is 0 until reservePort() or start() sets one.
    return QStringLiteral("rtmp://127.0.0.1:%1/%2/%3").arg(m_port).arg(app, stream);
}

int NginxRtmpServer::reservePort()
{
    // A peer told of the record folder finds it.
    QDir(m_dir.path()).mkpath(QStringLiteral("rec"));
    // A port kept from an earlier call or run is returned unchanged, so repeated calls agree with
    // what start() will use.
    if (m_port == 0)
        m_port = freeLoopbackPort();
    return m_port;
}

void NginxRtmpServer::setService(const QString& baseUrl, const QString& key)
{
    // The key is percent-encoded before going into the query, so a key such as "a b&c" becomes
    // a%20b%26c and cannot split it; m_notices fills @NOTICES@ at the next launch() and is empty
    // until set.
    const QString query = QStringLiteral("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    m_notices = QStringLiteral("on_publish %1/rtmp/publish%2; on_record_done %1/rtmp/record_done%2;").arg(baseUrl, query);
}

QString NginxRtmpServer::recordFolder() const
{
    return m_dir.path() + QStringLiteral("/rec");
}

bool NginxRtmpServer::start()
{
    // A set port is the one a peer was told of, so it gets a single launch with no fresh-port
    // retry.
    if (m_port != 0)
        return launch();
    // A port found free may be taken before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port != 0 && launch())
            return true;
    }
    return false;
}

bool NginxRtmpServer::launch()
{
    const QString prefix = m_dir.path();
    QDir(prefix).mkpath(QStringLiteral("logs"));
    QDir(prefix).mkpath(QStringLiteral("rec"));
    // Owner and others get read, write and execute on rec, so a process running as another user
    // can still write recordings there.
    QFile::setPermissions(prefix + QStringLiteral("/rec"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                | QFileDevice::WriteOther | QFileDevice::ExeOther);
    // The same configuration as scripts/rtmp-server starts.
    QFile templateFile(bltest::sourceDir() + QStringLiteral("/scripts/rtmp/nginx.conf.in"));
    if (!templateFile.open(QIODevice::ReadOnly))
        return false;
    const QString config = QString::fromUtf8(templateFile.readAll())
                               .replace(QStringLiteral("@MODULE@"), modulePath())
                               .replace(QStringLiteral("@PREFIX@"), prefix)
                               .replace(QStringLiteral("@PORT@"), QString::number(m_port))
                               .replace(QStringLiteral("@NOTICES@"), m_notices)
                               // Connects and disconnects are logged at info
                               // (waitUntilClientsLeft reads them).
                               .replace(QStringLiteral("@LOG_LEVEL@"), QStringLiteral("info"));
    QFile file(prefix + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(config.toUtf8());
    file.close();

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -p makes nginx resolve relative paths under the temporary folder, and -c points it at the
    // file just written.
    m_process.start(QStringLiteral("nginx"), {QStringLiteral("-p"), prefix, QStringLiteral("-c"), file.fileName()});
    if (!m_process.waitForStarted(5000))
        return false;
    // The wait also ends if nginx exits, on a bad config or a taken port, instead of polling a
    // port that will never open.
    const bool up = bltest::waitUntil([this] { return m_process.state() != QProcess::Running || accepts(m_port); });
    if (up && m_process.state() == QProcess::Running)
        return true;
    // Reached when nginx exited or never accepted in time; stopping leaves no half-started process
    // behind.
    stop();
    return false;
}

void NginxRtmpServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits so the process is NotRunning before a later start() launches it again on the same
    // port.
    m_process.waitForFinished(5000);
}

void NginxRtmpServer::pause()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void NginxRtmpServer::resume()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void NginxRtmpServer::stop()
{
    bltest::stopProcess(m_process, std::chrono::seconds(5));
}

bool NginxRtmpServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

bool NginxRtmpServer::waitUntilClientsLeft()
{
    // Lines of this run only: a killed earlier run never logged its disconnects.
    const QString self = QStringLiteral(" %1#").arg(m_process.processId());
    return bltest::waitUntil([&] {
        // Each poll rereads the whole log and counts from zero; with no client connected yet, 0 >=
        // 0 ends the wait at once.
        int connected = 0;
        int left = 0;
        for (const QString& line : errorLog().split(QLatin1Char('\n'))) {
            if (!line.contains(self))
                continue;
            connected += line.contains(QLatin1String("client connected")) ? 1 : 0;
            left += line.contains(QLatin1String(" disconnect,")) ? 1 : 0;
        }
        return left >= connected;
    });
}

QStringList NginxRtmpServer::recordings() const
{
    const QDir rec(m_dir.path() + QStringLiteral("/rec"));
    QStringList files;
    // Sorted by file name, which keeps the oldest recording first as the header states.
    for (const QFileInfo& info : rec.entryInfoList({QStringLiteral("*.flv")}, QDir::Files, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

QString NginxRtmpServer::errorLog() const
{
    QFile file(m_dir.path() + QStringLiteral("/logs/error.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

#pragma once
// Starts bemolive-devserver on an ephemeral loopback port and stops exactly
// that process again.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace devservertest {

class DevServerProcess {
public:
    DevServerProcess() = default;
    ~DevServerProcess();

    // The SMS code every phone signs in with under the default arguments.
    static constexpr const char* kSmsCode = "1234";
    // The secrets under the default arguments, so that tests can forge
    // real-time signatures and store receipts.
    static constexpr const char* kSignSecret = "test-sign-secret";
    static constexpr const char* kStoreSecret = "test-store-secret";
    // The outside payment service's, and the RTMP server's notice key.
    static constexpr const char* kPayNotifySecret = "test-pay-notify-secret";
    static constexpr const char* kRtmpSecret = "test-rtmp-secret";

    // The usual test set-up: demo data, the SMS code and secrets above,
    // development controls.
    static QStringList defaultArguments();

    // Starts the server with these arguments plus "--listen 127.0.0.1:0" and
    // "--data" (a fresh folder unless one is given) and waits for its first
    // line. False when it did not come up.
    bool start(const QStringList& arguments = defaultArguments(), const QString& dataDir = {});
    // The environment of the next start (empty: inherited).
    void setEnvironment(const QProcessEnvironment& environment) { m_environment = environment; }
    // The open-files limit of the next start (0: inherited).
    void setOpenFilesLimit(int limit) { m_openFilesLimit = limit; }
    // SIGTERM, then waits; the exit code (or -1 when it had to be killed).
    int stop();
    // Stops the server and starts it again with the same arguments on the
    // same data folder and port, as a service that went down and came back
    // (after staying down for downMs). False when it did not come up there.
    bool restart(int downMs = 0);

    QUrl baseUrl() const { return m_baseUrl; }
    QString dataDir() const { return m_dataDir; }
    QString firstLine() const { return m_firstLine; }
    QByteArray standardError() const;
    qint64 pid() const;

private:
    bool launch(const QStringList& arguments, const QString& dataDir, int port);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_dataDir;
    QString m_firstLine;
    QUrl m_baseUrl;
    QStringList m_arguments;
    int m_openFilesLimit = 0;
    QProcessEnvironment m_environment;
};

} // namespace devservertest

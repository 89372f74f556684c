#pragma once
// One bemolive client of an end-to-end test: started offscreen with its own
// profile folder (a fresh temporary one unless given), API root and audio
// devices, driven through its automation channel (a socket inside that
// profile), and stopped (exactly this process) when the test is done.
//
//   e2etest::ClientProcess client;
//   ASSERT_TRUE(client.start({.apiRoot = world.apiRoot()})) << client.transcript();
//   EXPECT_EQ(client.call("top").value("screen").toString(), "BLLoginViewController");
#include "support/AutomationClient.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace e2etest {

using namespace std::chrono_literals;

struct ClientOptions {
    QString apiRoot;                      // BL_API_ROOT; empty leaves it unset
    QString realtimeServer;               // BL_RT_SERVER; empty leaves it unset
    QString audioIn = QStringLiteral("silence");
    QString audioOut = QStringLiteral("none");
    QString screen;                       // BL_SCREEN; empty: the default
    QString profile;                      // empty: a fresh temporary folder
    QStringList arguments;                // more command-line arguments
    QString timeZone;                     // TZ; empty: the test's own
    QString program;                      // empty: the bemolive of this build
};

class ClientProcess {
public:
    static constexpr auto kStartTimeout = 20s;
    static constexpr const char* kSocketName = "automation.sock";

    explicit ClientProcess(QString name = QStringLiteral("client"));
    ~ClientProcess();

    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Starts the client with its channel on and connects to it.
    bool start(const ClientOptions& options = {});
    // Starts the client with exactly these arguments (after the profile's)
    // and no channel: for start-up checks.
    bool launch(const ClientOptions& options);

    // The channel: one request, its answer.
    QJsonObject call(const QString& command, const QJsonObject& arguments = {},
                     std::chrono::milliseconds timeout = bltest::AutomationClient::kDefaultWait);
    bltest::AutomationClient& channel() { return m_channel; }
    // The channel's "wait" for one condition; whether it came in time.
    bool waitFor(const QJsonObject& until, int timeoutMs = 15000);
    // Signs in on the login screen with the phone number and SMS code and
    // waits for the home tab; whether it got there.
    bool signInByPhone(const QString& mobile, const QString& code);

    // SIGTERM to this process.
    void terminate();
    // SIGKILL to this process, as a crash, and waits until it is gone.
    void kill();
    // The exit code once it has ended, or nothing when it did not end in
    // time or crashed.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 20s);
    bool isRunning() const;
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

    QString profileDir() const { return m_profile; }
    QString socketPath() const;
    QString standardError();
    // What it printed, for failure messages.
    std::string transcript();

private:
    bool startProcess(const ClientOptions& options, const QStringList& arguments);
    void collectOutput();
    // Adds the threads' call stacks to the output the first time a call
    // goes unanswered while the client runs.
    void noteUnanswered();

    QString m_name;
    std::unique_ptr<QTemporaryDir> m_ownProfile;
    QString m_profile;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    bool m_stacksTaken = false;
    bltest::AutomationClient m_channel;
};

} // namespace e2etest

#pragma once
// An nginx with the RTMP module for one test: its own prefix, config, logs
// and record folder in a temporary folder, listening on an ephemeral
// loopback port, run in the foreground as one process, which is the only
// process it ever stops. Every publish is recorded to its own .flv file.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class NginxRtmpServer {
public:
    NginxRtmpServer();
    ~NginxRtmpServer();

    // Empty when nginx and its RTMP module are installed.
    static QString missingReason();

    // Picks the port start() will use, so that a peer can be told of it
    // before nginx runs (a port taken by then fails start()).
    int reservePort();
    // The stand-in service nginx asks whether a publish may start
    // ("on_publish", so only a room's own stream key publishes) and tells of
    // each finished recording ("on_record_done"), both with the service's
    // RTMP key; neither unless set before start().
    void setService(const QString& baseUrl, const QString& key);
    QString recordFolder() const;

    bool start();   // on a fresh port the first time, on the same port again later
    void kill();    // SIGKILL, as a crash would
    // SIGSTOP and SIGCONT: a server that stops reading, so that its
    // clients' sockets fill up, and goes on where it was.
    void pause();
    void resume();
    void stop();    // SIGTERM and wait
    // nginx drops what is still unread in a socket when it is stopped, so a
    // test that reads recordings first waits until this run of nginx has
    // seen every client it accepted disconnect.
    bool waitUntilClientsLeft();
    bool isRunning() const;
    int port() const { return m_port; }
    QString url(const QString& app, const QString& stream) const;
    QStringList recordings() const; // oldest first (names carry the publish time)
    QString errorLog() const;

private:
    bool launch();
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_notices;
};

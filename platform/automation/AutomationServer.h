#pragma once
// The automation channel: a test peer of the client, not a feature. With
// --automation PATH the client listens on a private local socket at PATH
// (inside the profile folder, mode 0600, peers of the same user only) for
// JSON requests, one a line, that read and drive its screens; see
// PROTOCOL.md beside this file for the wire form.
//
//   if (!platform::AutomationServer::openFromArguments(app.arguments()))
//       return 2;
//
// The server lives as long as the application and removes its socket
// file when it goes. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace platform {

class AutomationServer : public QObject {
    Q_OBJECT
public:
    // Opens the channel when the arguments ask for it (--automation PATH or
    // --automation=PATH). False, after one line on stderr, when they ask
    // for it wrongly; the caller then ends with exit code 2.
    static bool openFromArguments(const QStringList& arguments);

    // Listens at the path, which must lie inside the profile folder; null
    // with the reason in `error` otherwise.
    static AutomationServer* listen(const QString& path, QString* error, QObject* parent = nullptr);
    ~AutomationServer() override;

    QString path() const { return m_path; }

private:
    AutomationServer(const QString& path, QObject* parent);
    void acceptConnections();

    QString m_path;
    quint64 m_inode = 0;
    QLocalServer* m_server = nullptr;
};

} // namespace platform

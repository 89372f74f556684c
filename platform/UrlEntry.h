#pragma once
// The application's URL entry: the one way a URL reaches the application
// delegate, whether it comes from the command line (--open-url), from a
// second start of the client on the same profile, or in-process from a
// stand-in of an outside service handing back its return URL.
//
// Single instance: the first client on a profile listens on a local socket
// (same user only); a later start on that profile connects, hands over its
// URL (or asks for the window to be raised), and ends. A socket left behind
// by a client that died is cleaned up at start.
//
// Wire form, one request per connection: the URL's bytes and a newline (an
// empty line asks only to raise the window), at most kMaxUrlBytes before
// the newline; the answer is "1\n" when the URL was handled, else "0\n".
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace platform {

class UrlEntry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QUrl& url)>;

    static constexpr int kMaxUrlBytes = 64 * 1024;
    static constexpr int kHandOverTimeoutMs = 5000;

    enum class Claim {
        Primary,    // this process listens: it is the profile's client
        HandedOver, // another client runs on the profile and took the request
        Failed,     // neither: no socket could be made
    };

    static UrlEntry& shared();

    // The application delegate's URL handler.
    void setHandler(Handler handler);
    // Hands the URL to the handler; junk (empty, not a valid URL with a
    // scheme, longer than kMaxUrlBytes) answers false without asking it.
    bool openURL(const QUrl& url);
    bool openURL(const QString& text);

    // The socket of the profile folder (a short path under the temporary
    // folder when the profile's path is too long for a socket).
    static QString socketPathForProfile(const QString& profileDirectory);
    // Becomes the profile's client, or hands `url` (empty: a raise) to the
    // client already running on it.
    Claim claim(const QString& socketPath, const QString& url);
    // Stops listening and removes the socket.
    void close();

signals:
    // A second start asked for the window without a URL.
    void raiseRequested();

private:
    UrlEntry() = default;
    bool listen(const QString& socketPath);
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    Handler m_handler;
    QPointer<QLocalServer> m_server;
};

} // namespace platform

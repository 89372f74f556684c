#pragma once
// The return path of a stand-in bridge, as the real bridges answer: the
// answer to a request is a URL of the bridge's own scheme (a prefix and
// the configured app id, e.g. "wb1234567890") that goes to the
// application's URL entry, which hands it back to the bridge's
// handleOpenURL through the application delegate and the social registry.
//
//     wb1234567890://response?id=<one-time request id>&status=<code>
//
// The URL carries nothing but the request id and the status: whatever else
// the answer holds (tokens, user ids, error texts) stays with the bridge,
// under the request id. A request id is claimed once; a URL of another
// scheme, host or form, with an unknown or already claimed id, or with a
// status that is not a small integer, is not claimed.
//
// Main thread only.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace sdk::social {

class ReturnChannel {
public:
    // Where return URLs go; by default, the application's URL entry at the
    // next turn of the main queue.
    using Sink = std::function<void(const QUrl& url)>;

    struct Answer {
        QString requestId;
        int status = 0;
    };

    // Requests waiting for their answer at most; beyond it the oldest is
    // forgotten (its answer is then not claimed).
    static constexpr int kMaxOpenRequests = 64;
    static constexpr int kMaxStatus = 1000000;

    explicit ReturnChannel(QString schemePrefix);

    // An app id of letters and digits (at most 64) makes the scheme; any
    // other leaves the channel without one, and nothing is claimed.
    void setAppId(const QString& appId);
    QString scheme() const { return m_scheme; }

    // A new one-time request id.
    QString open();
    // Forgets a request that will not be answered.
    void close(const QString& requestId);
    bool isOpen(const QString& requestId) const { return m_open.contains(requestId); }
    QUrl returnUrl(const QString& requestId, int status) const;
    // The answer of a URL of this channel whose request is still open; the
    // request is closed by it.
    std::optional<Answer> claim(const QUrl& url);

    void setSink(Sink sink) { m_sink = std::move(sink); }
    // Sends the URL on its way back.
    void deliver(const QUrl& url) const;

private:
    QString m_prefix;
    QString m_scheme;
    QStringList m_open; // oldest first
    Sink m_sink;
};

} // namespace sdk::social

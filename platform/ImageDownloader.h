#pragma once
// Downloads images for the image loader: http and https addresses only
// (anything else is answered at once with an error), answers of a bounded
// size. It hands over the bytes; decoding is the loader's, off the main
// thread and at the size the view needs. Several requests for one address
// share one download. Every request is answered exactly once on the main
// thread, unless it was cancelled or the application quit first: at its
// quit the downloads under way stop unanswered and the network manager
// goes, while the application still exists (Qt frees an exchange still on
// its network thread only then). Main thread only.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/ApplicationNetwork.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class BoundedReply;

class ImageDownloader {
public:
    using Token = quint64;
    // The downloaded bytes (empty on failure) and an error text (empty on
    // success).
    using Completion = std::function<void(const QByteArray& data, const QString& error)>;

    static constexpr qint64 kMaxBytes = 10LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kTimeout{15000};

    static ImageDownloader& shared();
    ImageDownloader();
    ~ImageDownloader();

    static bool isAllowedUrl(const QUrl& url);

    // 0 when answered at once (a refused address).
    Token download(const QUrl& url, Completion completion);
    // The request is never answered.
    void cancel(Token token);
    int runningCount() const { return int(m_downloads.size()); }

private:
    struct Waiter {
        Token token;
        Completion completion;
    };
    struct Download {
        QPointer<QNetworkReply> reply;
        QList<Waiter> waiters;
        // The answer read as it comes, within kMaxBytes; the reply's child.
        QPointer<BoundedReply> answer;
        QMetaObject::Connection finishWatch;
    };
    QNetworkAccessManager& network();
    void finished(const QString& key);
    // Aborts the reply, unheard: only our own connections to it go, as
    // Qt's carry the abort to the network thread.
    static void abandon(const Download& download);
    void stopAll();

    // Owned by the application object, so that the shared downloader never
    // outlives it with a live network manager.
    ApplicationNetwork m_network;
    QMetaObject::Connection m_quitWatch;
    QHash<QString, Download> m_downloads;
    Token m_lastToken = 0;
};

} // namespace platform

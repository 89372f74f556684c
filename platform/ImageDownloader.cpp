/*
 * Downloads images for the loader, sharing one network exchange among requests for the same
 * address. download() refuses any address that is not http or https at once; otherwise it files
 * the request by its fully encoded address, and a later request for that key joins the existing
 * waiters. Each reply gets a BoundedReply, whose finished signal leads to finished(). That removes
 * the download, settles on an error or the body, and answers the waiters. cancel() drops one
 * waiter and abandons the reply once none are left, and stopAll() abandons everything at the quit
 * or the destruction.
 */
#include "platform/ImageDownloader.h"

#include "platform/BoundedReply.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace platform {

ImageDownloader& ImageDownloader::shared()
{
    static ImageDownloader downloader;
    return downloader;
}

ImageDownloader::ImageDownloader() = default;

ImageDownloader::~ImageDownloader()
{
    // Cut first so that a later quit signal never reaches a destroyed downloader through the
    // captured this.
    QObject::disconnect(m_quitWatch);
    stopAll();
}

bool ImageDownloader::isAllowedUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

ImageDownloader::Token ImageDownloader::download(const QUrl& url, Completion completion)
{
    if (!isAllowedUrl(url)) {
        if (completion)
            completion(QByteArray(), QStringLiteral("unsupported address"));
        return 0;
    }
    // Tokens start at 1, so 0 stays the answer for a refused address.
    const Token token = ++m_lastToken;
    const QString key = url.toString(QUrl::FullyEncoded);
    auto it = m_downloads.find(key);
    if (it != m_downloads.end()) {
        it->waiters.append({token, std::move(completion)});
        return token;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(kTimeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network().get(request);
    Download download;
    download.reply = reply;
    BoundedReply* answer = BoundedReply::attach(reply, kMaxBytes);
    download.answer = answer;
    download.waiters.append({token, std::move(completion)});
    // The reply is the connection's context, so the connection goes when the reply is deleted; the
    // key is captured instead of an iterator, because the hash may rehash.
    download.finishWatch = QObject::connect(answer, &BoundedReply::finished, reply, [this, key] { finished(key); });
    m_downloads.insert(key, download);
    return token;
}

QNetworkAccessManager& ImageDownloader::network()
{
    // The downloads' callbacks go at the quit too, with the manager.
    QCoreApplication* application = QCoreApplication::instance();
    // Connected once, on first use of the network, and only when an application object exists.
    if (application && !m_quitWatch)
        m_quitWatch = QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this] { stopAll(); });
    return m_network.manager();
}

void ImageDownloader::abandon(const Download& download)
{
    QObject::disconnect(download.finishWatch);
    if (download.reply) {
        download.reply->abort();
        download.reply->deleteLater();
    }
}

void ImageDownloader::stopAll()
{
    // The map is emptied before any abort, so a finished() or cancel() reached during an abort
    // finds nothing.
    const QHash<QString, Download> downloads = std::exchange(m_downloads, {});
    for (const Download& download : downloads)
        abandon(download);
    // With its replies.
    m_network.release();
}

void ImageDownloader::cancel(Token token)
{
    for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it) {
        for (int i = 0; i < it->waiters.size(); ++i) {
            if (it->waiters[i].token != token)
                continue;
            it->waiters.removeAt(i);
            if (it->waiters.isEmpty()) {
                // Copied before erase, which invalidates the iterator.
                const Download download = *it;
                m_downloads.erase(it);
                // An aborted reply still finishes: nobody is left to hear it.
                abandon(download);
            }
            // Tokens are unique, so the first match is the only one.
            return;
        }
    }
}

void ImageDownloader::finished(const QString& key)
{
    auto it = m_downloads.find(key);
    if (it == m_downloads.end())
        return;
    // The download leaves the map before any completion runs, so a completion that requests the
    // same address starts a fresh download.
    Download download = *it;
    m_downloads.erase(it);
    QNetworkReply* reply = download.reply;
    if (!reply)
        return;
    reply->deleteLater();
    QByteArray data;
    QString error;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked first, so an oversized answer is reported as too large, whatever else the reply
    // says.
    if (download.answer && download.answer->tooLarge()) {
        error = QStringLiteral("image too large");
    } else if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else if (status < 200 || status >= 300) {
        error = QStringLiteral("HTTP %1").arg(status);
    } else if (download.answer) {
        data = download.answer->body();
        if (data.isEmpty())
            error = QStringLiteral("not an image");
    }
    // On any error the waiters get empty bytes.
    if (!error.isEmpty())
        data.clear();
    for (const Waiter& waiter : download.waiters) {
        if (waiter.completion)
            waiter.completion(data, error);
    }
}

} // namespace platform

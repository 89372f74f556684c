/*
 * Loads pages into a QTextBrowser from http(s) or the bundled asset directory and reports start,
 * finish and failure to a delegate. start is the one entry for both loadRequest and clicked links:
 * it asks the delegate, cancels the current load through stopLoading, then either posts a file
 * read or a refusal to the main queue, or sends a network GET capped by a BoundedReply. Every load
 * ends in show or fail, and stale callbacks check m_reply, m_loadingFile or m_url before acting.
 */
#include "platform/ui/WebView.h"

#include "platform/Assets.h"
#include "platform/BoundedReply.h"
#include "platform/DeviceFacts.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScroller>
#include <QStringDecoder>
#include <QTextDocument>

namespace platform {

namespace {

// canonicalFilePath resolves symlinks and ".." and is empty for a path that does not exist, so a
// missing file or a missing asset directory never counts as bundled. The trailing slash keeps
// siblings out: with root /app/assets, /app/assets2/x.html fails and /app/assets/x.html passes,
// and the directory itself does not count.
bool isBundledFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString root = QFileInfo(Assets::directory()).canonicalFilePath();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

QString decodePage(const QByteArray& page)
{
    // The encoding comes from a byte-order mark or a meta charset, and is UTF-8 when neither is
    // found; if the declared encoding fails to decode, the bytes are read as UTF-8 instead.
    QStringDecoder decoder(QStringConverter::encodingForHtml(page).value_or(QStringConverter::Utf8));
    QString text = decoder.decode(page);
    return decoder.hasError() ? QString::fromUtf8(page) : text;
}

} // namespace

WebView::WebView(QWidget* parent)
    : QTextBrowser(parent)
{
    // With the browser's own navigation off, every click goes through anchorClicked, then
    // linkClicked, and so reaches the delegate.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // A phone page has no scroll bar: it moves under the finger.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { linkClicked(link); });
}

WebView::~WebView()
{
    stopLoading();
}

bool WebView::isAllowedUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    return isBundledFile(url);
}

bool WebView::isLoading() const
{
    return m_reply != nullptr || m_loadingFile;
}

QString WebView::documentTitle() const
{
    return document()->metaInformation(QTextDocument::DocumentTitle);
}

QString WebView::stringByEvaluatingJavaScriptFromString(const QString& script) const
{
    if (script.trimmed() == QLatin1String("document.title"))
        return documentTitle();
    if (script.trimmed() == QLatin1String("navigator.userAgent"))
        return DeviceFacts::webUserAgent();
    return QString();
}

void WebView::loadRequest(const Request& request)
{
    start(request, WebViewDelegate::NavigationType::Other);
}

void WebView::stopLoading()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // The page is answered by the reply's reader: neither says more.
        reply->disconnect(this);
        if (auto* answer = reply->findChild<BoundedReply*>())
            answer->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Clearing the flag makes a file read or a refusal that is already posted to the main queue do
    // nothing.
    m_loadingFile = false;
}

void WebView::start(const Request& request, WebViewDelegate::NavigationType type)
{
    // A refusal from the delegate returns before stopLoading, so the shown page and any load in
    // flight stay as they were.
    if (auto* d = m_delegate.get(); d && !d->webViewShouldStartLoadWithRequest(this, request.url, type))
        return;
    stopLoading();
    m_url = request.url;
    if (auto* d = m_delegate.get())
        d->webViewDidStartLoad(this);
    if (!isAllowedUrl(request.url)) {
        // Answered on the next turn, like every load.
        m_loadingFile = true;
        QPointer<WebView> self(this);
        const QString scheme = request.url.scheme();
        dispatch::mainAsync([self, scheme] {
            if (self && self->m_loadingFile) {
                self->m_loadingFile = false;
                self->fail(QStringLiteral("unsupported address (scheme \"%1\")").arg(scheme));
            }
        });
        return;
    }
    if (request.url.isLocalFile()) {
        m_loadingFile = true;
        QPointer<WebView> self(this);
        const QUrl url = request.url;
        dispatch::mainAsync([self, url] {
            // A later load or a stop in between makes this read stale; comparing the address as
            // well as the flag tells the two apart.
            if (!self || !self->m_loadingFile || self->m_url != url)
                return;
            self->m_loadingFile = false;
            QFile file(url.toLocalFile());
            if (!file.open(QIODevice::ReadOnly)) {
                self->fail(file.errorString());
                return;
            }
            self->show(file.read(kMaxPageBytes), url);
        });
        return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest networkRequest(request.url);
    // The request fails after this many milliseconds pass with no data moving: 60000 unless the
    // caller sets it.
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, DeviceFacts::webUserAgent());
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.ignoreLocalCache) {
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setRawHeader("Cache-Control", "no-cache");
    }
    QNetworkReply* reply = m_network->get(networkRequest);
    m_reply = reply;
    // BoundedReply caps the body at kMaxPageBytes, and its finished signal, not the reply's, ends
    // the load.
    BoundedReply* answer = BoundedReply::attach(reply, kMaxPageBytes);
    connect(answer, &BoundedReply::finished, this, [this, reply, answer] {
        // A reply that a newer load replaced, or that stopLoading cleared, is ignored here.
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The checks run in order: size, then transport error, then status, so a 404 that arrived
        // intact fails as "HTTP 404".
        if (answer->tooLarge()) {
            fail(QStringLiteral("page too large"));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(reply->errorString());
            return;
        }
        if (status < 200 || status >= 300) {
            fail(QStringLiteral("HTTP %1").arg(status));
            return;
        }
        // reply->url() is the address after redirects, so relative links and resources resolve
        // against where the page really came from.
        show(answer->body(), reply->url());
    });
}

void WebView::show(const QByteArray& page, const QUrl& url)
{
    m_url = url;
    document()->setBaseUrl(url);
    setHtml(decodePage(page));
    if (auto* d = m_delegate.get())
        d->webViewDidFinishLoad(this);
}

void WebView::fail(const QString& error)
{
    if (auto* d = m_delegate.get())
        d->webViewDidFailLoadWithError(this, error);
}

void WebView::linkClicked(const QUrl& link)
{
    const QUrl resolved = m_url.resolved(link);
    // A fragment-only link scrolls within the current page without asking the delegate or loading
    // anything.
    if (link.toString().startsWith(QLatin1Char('#'))) {
        scrollToAnchor(link.fragment());
        return;
    }
    Request request;
    request.url = resolved;
    start(request, WebViewDelegate::NavigationType::LinkClicked);
}

QVariant WebView::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets of bundled pages only: the network is never
    // asked from inside a page.
    const QUrl resolved = m_url.resolved(name);
    // Names resolve against the page's address, so an http page never passes isBundledFile, and
    // the empty QVariant leaves the resource out.
    if (isBundledFile(resolved))
        return QTextBrowser::loadResource(type, resolved);
    return QVariant();
}

} // namespace platform

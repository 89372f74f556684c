/*
 * Shows one address in a web view placed below the navigation bar's height. viewDidLoad builds the
 * view and starts the single load, and the delegate callbacks show and hide the progress
 * indicator. When a load finishes, the page's document.title becomes the screen's title.
 */
#include "BLUI/Common/BLWebViewController.h"
#include "BLUI/Common/BLMetrics.h"

#include "BLCore/BLToast.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/View.h"

#include <QFileInfo>

#include <spdlog/spdlog.h>

BLWebViewController::BLWebViewController() = default;
BLWebViewController::~BLWebViewController() = default;

QUrl BLWebViewController::urlFromString(const QString& urlString)
{
    // Whitespace is trimmed first so that a leading space does not defeat the slash test. For
    // example, " /a/b.html" becomes a local file URL for /a/b.html.
    const QString trimmed = urlString.trimmed();
    // The agreement page comes as a plain file path.
    if (trimmed.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(trimmed);
    // Anything that does not start with a slash goes through the tolerant parser, with or without
    // a scheme.
    return QUrl(trimmed, QUrl::TolerantMode);
}

void BLWebViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    auto* webView = new platform::WebView;
    webView->setObjectName(QStringLiteral("webView"));
    webView->setDelegate(this);
    platform::addSubview(view(), webView);
    m_webView = webView;
    // The load starts as soon as the web view exists, before it is constrained. Called earlier,
    // setupRequest finds no web view and loads nothing.
    setupRequest();
    // The top is offset by the bar height so the page starts just under the bar that addNavigation
    // adds next.
    platform::Constraints::make(webView).top(BLMetrics::kNavigationBarHeight).left(0).right(0).bottom(0);
    addNavigation();
}

void BLWebViewController::setupRequest()
{
    // Before viewDidLoad there is no web view and nothing loads. The address set by then is used
    // at the next call.
    if (!m_webView)
        return;
    platform::WebView::Request request;
    request.url = urlFromString(m_urlString);
    request.timeout = std::chrono::milliseconds(kTimeoutMs);
    request.ignoreLocalCache = true;
    m_webView->loadRequest(request);
}

bool BLWebViewController::webViewShouldStartLoadWithRequest(platform::WebView*, const QUrl&, NavigationType)
{
    // Every navigation inside the page is allowed, whatever its type.
    return true;
}

void BLWebViewController::webViewDidStartLoad(platform::WebView* webView)
{
    // The indicator shows over the web view itself, with no text.
    BLToast::showProgress(QString(), webView);
}

void BLWebViewController::webViewDidFinishLoad(platform::WebView* webView)
{
    // The title is set from the page's script value after each finished load, whatever that value
    // is.
    setTitle(webView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.title")));
    BLToast::hideProgressInView(webView);
}

void BLWebViewController::webViewDidFailLoadWithError(platform::WebView* webView, const QString& error)
{
    spdlog::info("【网页】加载失败: {}", error.toStdString());
    // A failure only logs and hides the indicator. The title stays as it was and no retry is made.
    BLToast::hideProgressInView(webView);
}

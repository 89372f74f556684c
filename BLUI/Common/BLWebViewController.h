#pragma once
// The screen that shows one web page under the screen's own navigation
// bar, titled with the page's own title. The address is set before the
// view loads and loaded once (10 s time-out, never from a local cache);
// an address without a scheme that names a file is taken as a local file
// (the bundled agreement page). The progress indicator shows over the page
// while it loads.
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/WebView.h"

#include <QPointer>
#include <QUrl>

class BLWebViewController : public BLViewController, public platform::WebViewDelegate {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;

    BLWebViewController();
    ~BLWebViewController() override;

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString& urlString) { m_urlString = urlString; }
    platform::WebView* webView() const { return m_webView; }

    // The address as a URL: what is legal in an address is kept as it is
    // (an escape stays one escape), what is not is escaped.
    static QUrl urlFromString(const QString& urlString);

    void viewDidLoad() override;
    void setupRequest();

    bool webViewShouldStartLoadWithRequest(platform::WebView* webView, const QUrl& url, NavigationType type) override;
    void webViewDidStartLoad(platform::WebView* webView) override;
    void webViewDidFinishLoad(platform::WebView* webView) override;
    void webViewDidFailLoadWithError(platform::WebView* webView, const QString& error) override;

private:
    QString m_urlString;
    QPointer<platform::WebView> m_webView;
};

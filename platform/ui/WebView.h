#pragma once
// The platform's web view, as far as the client needs one: a page fetched
// over http or https with Qt Network (or read from the bundled resources)
// and shown in a QTextBrowser without scroll bars (it scrolls under the
// finger), with the page's <title> as the document title. Any other
// scheme, and files outside the bundled resources, are refused: the load
// fails. Links in the page load the same way, asking the delegate first.
// Scripts do not run; only "document.title" is answered.
// Main thread only.
#include "platform/WeakDelegate.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class WebView;

class WebViewDelegate {
public:
    enum class NavigationType { LinkClicked = 0, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(WebView* webView, const QUrl& url, NavigationType type)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView* webView) {}
    virtual void webViewDidFinishLoad(WebView* webView) {}
    virtual void webViewDidFailLoadWithError(WebView* webView, const QString& error) {}
};

class WebView : public QTextBrowser {
    Q_OBJECT
public:
    struct Request {
        QUrl url;
        std::chrono::milliseconds timeout{60000};
        // Always from the network, never from a local cache.
        bool ignoreLocalCache = false;
    };

    static constexpr qint64 kMaxPageBytes = 5LL * 1024 * 1024;

    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    WebViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WebViewDelegate* delegate) { m_delegate.reset(delegate); }

    // http, https, or a file among the bundled resources.
    static bool isAllowedUrl(const QUrl& url);

    void loadRequest(const Request& request);
    void stopLoading();
    bool isLoading() const;
    QUrl url() const { return m_url; }
    QString documentTitle() const;
    // "document.title" gives the title and "navigator.userAgent" the user
    // agent its requests carry; anything else gives nothing.
    QString stringByEvaluatingJavaScriptFromString(const QString& script) const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void start(const Request& request, WebViewDelegate::NavigationType type);
    void show(const QByteArray& page, const QUrl& url);
    void fail(const QString& error);
    void linkClicked(const QUrl& link);

    WeakDelegate<WebViewDelegate> m_delegate;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_loadingFile = false;
    QUrl m_url;
};

} // namespace platform

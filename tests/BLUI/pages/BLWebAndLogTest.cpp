/*
 * Drives the web screen and the log screen through the screen harness and a routed loopback HTTP
 * server. WebScreens registers two HTML routes in its constructor. Each web test calls open() to
 * set the address and show the screen, then finishedLoading() to wait for the web view, step the
 * manual clock and flush events before it checks the bar title, progress HUD, frames and scroll
 * bars. Escaping checks the controller's string-to-URL conversion on fixed inputs. LogPages
 * presents the log page modally over a root controller in its own window and waits until the
 * loading placeholder is replaced before it checks the header, version label, log text and close
 * button.
 */
#include "BLCore/BLHttpSettings.h"
#include "BLCore/BLLogUtil.h"
#include "BLUI/Common/BLLogViewController.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLWebViewController.h"
#include "platform/Hud.h"
#include "platform/ManualTime.h"
#include "platform/Profile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include "support/RoutedHttpServer.h"
#include "support/ScreenHarness.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order, so the time reference binds to the harness built just
// before it. The controller is allocated here but shown only when open() runs, so a test can
// configure it first.
struct WebScreens : ::testing::Test {
    bltest::ScreenHarness harness;
    platform::ManualTime& time = harness.time;
    bltest::RoutedHttpServer server;
    BLWebViewController* screen = new BLWebViewController;

    WebScreens()
    {
        // The first route serves a UTF-8 page with a title and the second a page with no title
        // element. Tests build their addresses with server.url().
        server.route("/banner", {200, "text/html; charset=utf-8",
                                 QStringLiteral("<html><head><title>春季活动</title></head><body>内容</body></html>").toUtf8()});
        server.route("/untitled", {200, "text/html", "<html><body>no title</body></html>"});
    }
    // Sets the address before showing, so a test can check the progress indicator as soon as open
    // returns.
    void open(const QString& address)
    {
        screen->setUrlString(address);
        harness.showScreen(screen);
    }
    QString barTitle() const { return screen->navigationBar()->titleLabel()->text(); }
    // Returns whether loading stopped within waitUntil's limit. The extra second on the manual
    // clock and the event flush let work that follows the load run before the caller checks the
    // title and the HUD.
    bool finishedLoading()
    {
        const bool done = bltest::waitUntil([&] { return !screen->webView()->isLoading(); });
        time.advance(1s);
        bltest::processEvents();
        return done;
    }
    // A HUD attached to the web view is how these tests see the loading indicator.
    bool progressShown() const { return platform::Hud::shared()->hudForView(screen->webView()) != nullptr; }
};

} // namespace

TEST_F(WebScreens, ThePagesTitleBecomesTheScreensTitle)
{
    open(server.url("/banner"));
    EXPECT_TRUE(progressShown()) << "the indicator shows while the page loads";
    ASSERT_TRUE(finishedLoading());
    EXPECT_EQ(barTitle(), QStringLiteral("春季活动"));
    EXPECT_FALSE(progressShown());
    // The web view sits at y 64 and runs down to the harness content view's bottom.
    EXPECT_EQ(platform::frame(screen->webView()).top(), 64);
    EXPECT_EQ(platform::frame(screen->webView()).bottom(), harness.contentView()->height());
    // Takes a named screenshot; the test checks only that it is not empty.
    EXPECT_FALSE(harness.grab(QStringLiteral("web-page")).isEmpty());
}

TEST_F(WebScreens, APageWithoutTitleLeavesTheTitleEmpty)
{
    open(server.url("/untitled"));
    ASSERT_TRUE(finishedLoading());
    EXPECT_EQ(barTitle(), QString());
}

TEST_F(WebScreens, OtherSchemesAreRefusedAndTheTitleStaysEmpty)
{
    // Same host, port and path as the banner route, but with the ftp scheme. A request count of
    // zero shows the screen refused the address without contacting the server.
    open(QStringLiteral("ftp://127.0.0.1:%1/banner").arg(server.port()));
    ASSERT_TRUE(finishedLoading());
    EXPECT_EQ(barTitle(), QString());
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(server.requestCount("/banner"), 0);
}

TEST_F(WebScreens, TheBundledAgreementPageOpensFromItsPath)
{
    QTemporaryDir assets;
    QFile page(QDir(assets.path()).filePath(QStringLiteral("protocol_config.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>用户协议</title></head><body>条款</body></html>");
    page.close();
    // Points BL_ASSETS_DIR at the temporary directory for this scope. The page is then opened by
    // its bare file path, not by a URL.
    const bltest::ScopedEnv assetsDir("BL_ASSETS_DIR", assets.path().toUtf8());
    open(page.fileName());
    ASSERT_TRUE(finishedLoading());
    EXPECT_EQ(barTitle(), QStringLiteral("用户协议"));
}

TEST_F(WebScreens, ALongPageScrollsUnderTheFingerWithoutAScrollBar)
{
    QTemporaryDir assets;
    QFile page(QDir(assets.path()).filePath(QStringLiteral("protocol_config.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>用户协议</title></head><body>");
    // Sixty paragraphs make the document taller than the screen, which the maximum check below
    // confirms.
    for (int i = 1; i <= 60; ++i)
        page.write(QStringLiteral("<p>第%1条 条款</p>").arg(i).toUtf8());
    page.write("</body></html>");
    page.close();
    const bltest::ScopedEnv assetsDir("BL_ASSETS_DIR", assets.path().toUtf8());
    open(page.fileName());
    ASSERT_TRUE(finishedLoading());
    platform::WebView* web = screen->webView();
    QScrollBar* bar = web->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is longer than the screen";
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(web->horizontalScrollBar()->isVisible());
    // Equal widths show that no scroll bar takes space beside the viewport.
    EXPECT_EQ(web->viewport()->width(), web->width()) << "no bar takes room from the page";

    // A finger moving up drags the page along.
    QWidget* surface = web->viewport();
    // Starts 100 below the centre and moves up 20 per step for ten steps. That is 200 in total,
    // ending 100 above the centre. qWait spaces the moves out in real time.
    QPoint at = surface->rect().center() + QPoint(0, 100);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    for (int step = 0; step < 10; ++step) {
        at -= QPoint(0, 20);
        QTest::qWait(20);
        // Each move has Qt::NoButton as its triggering button and LeftButton in the held set, as
        // during a real drag.
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    // A positive value after release shows the drag scrolled the page, and the bar must still stay
    // hidden.
    EXPECT_TRUE(bltest::waitUntil([&] { return bar->value() > 0; })) << "the page scrolled";
    EXPECT_FALSE(bar->isVisible());
}

// One escaping case: name becomes the test-name suffix, given is the input and sent is the
// expected encoded form.
struct EscapeCase {
    const char* name;
    const char* given;
    const char* sent;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, OnlyWhatIsIllegalIsEscaped)
{
    // toEncoded gives the percent-encoded bytes, so comparing them as Latin-1 checks the exact
    // escaping.
    const QUrl url = BLWebViewController::urlFromString(QString::fromUtf8(GetParam().given));
    EXPECT_EQ(QString::fromLatin1(url.toEncoded()), QString::fromLatin1(GetParam().sent));
}

// The cases are a plain URL, a space becoming %20, existing escapes kept rather than encoded
// twice, non-ASCII path characters as UTF-8 percent escapes, and an absolute path turned into a
// file URL.
INSTANTIATE_TEST_SUITE_P(
    BLWebViewController, Escaping,
    ::testing::Values(EscapeCase{"Plain", "https://m.example.com/a?b=1", "https://m.example.com/a?b=1"},
                      EscapeCase{"Space", "https://m.example.com/a b", "https://m.example.com/a%20b"},
                      EscapeCase{"AlreadyEscaped", "https://m.example.com/a%20b?q=%E4%B8%AD",
                                 "https://m.example.com/a%20b?q=%E4%B8%AD"},
                      EscapeCase{"Chinese", "https://m.example.com/活动", "https://m.example.com/%E6%B4%BB%E5%8A%A8"},
                      EscapeCase{"FilePath", "/opt/app/protocol_config.html", "file:///opt/app/protocol_config.html"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Unlike WebScreens, this fixture builds its own window and root controller, and present() shows
// the page modally over root.
struct LogPages : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    platform::ViewController* root = new platform::ViewController;
    BLLogViewController* page = new BLLogViewController;

    LogPages()
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    // Advances the clock one second for the presentation, then waits until the text view exists
    // and no longer shows the loading placeholder. An ASSERT inside a void helper returns only
    // from the helper, so the test carries on after a failure.
    void present()
    {
        root->presentViewController(page, true);
        time.advance(1s);
        ASSERT_TRUE(bltest::waitUntil([&] {
            return page->textView() && page->textView()->text() != QStringLiteral("正在加载日志");
        }));
    }
    // The expected first lines of the log text are environment, build kind and the API root,
    // followed by a blank line.
    QString header() const
    {
        return QStringLiteral("环境：正式\n版本：发布版本\n地址：%1\n\n").arg(BLHttpSettings::apiRoot());
    }
};

} // namespace

TEST_F(LogPages, WithoutALogFileOnlyTheHeaderLinesShow)
{
    present();
    EXPECT_EQ(page->textView()->text(), header());
    EXPECT_EQ(page->navigationBar()->titleLabel()->text(), QStringLiteral("日志"));
    EXPECT_EQ(page->versionLabel()->text(),
              QStringLiteral("V%1_%2").arg(BLHttpSettings::bundleShortVersion(), BLHttpSettings::bundleVersion()));
    // The label joins the short version and the build number with an underscore. The two must
    // differ so the check proves that both appear.
    EXPECT_NE(BLHttpSettings::bundleShortVersion(), BLHttpSettings::bundleVersion()) << "the release and the build";
    EXPECT_EQ(platform::frame(page->versionLabel()).top(), 64);
    EXPECT_FALSE(page->textView()->isEditable());
    EXPECT_EQ(page->textView()->backgroundColor(), QColor(255, 255, 0));
    // The log page has no back button; CloseDismissesThePage finds closeButton instead.
    EXPECT_EQ(page->view()->findChild<platform::Button*>(QStringLiteral("backButton")), nullptr);
}

TEST_F(LogPages, TheOldestKeptLogFileFollowsTheHeader)
{
    // The flushed message goes to the current log file, which the page must not show.
    BLLogUtil::setupLog();
    spdlog::info("【日志】最新的一条");
    spdlog::default_logger()->flush();
    // A file the rotation kept from earlier: the oldest one.
    QFile older(QDir(platform::Profile::logsPath()).filePath(QStringLiteral("bemolive.2.log")));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write(QStringLiteral("【日志】最旧的一份\n").toUtf8());
    older.close();
    present();
    const QString text = page->textView()->text();
    EXPECT_TRUE(text.startsWith(header()));
    EXPECT_TRUE(text.contains(QStringLiteral("【日志】最旧的一份")));
    EXPECT_FALSE(text.contains(QStringLiteral("最新的一条")));
    // Everything after the header must equal what logMessage returns, or an empty string when it
    // returns none.
    EXPECT_EQ(text.mid(header().size()), BLLogUtil::logMessage().value_or(QString()));
    EXPECT_FALSE(bltest::grabToPng(&window, QStringLiteral("log-viewer")).isEmpty());
}

TEST_F(LogPages, CloseDismissesThePage)
{
    present();
    auto* close = page->view()->findChild<platform::Button*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->currentTitle(), QStringLiteral("关闭"));
    EXPECT_EQ(close->currentTitleColor(), QColor(Qt::black));
    EXPECT_EQ(platform::frame(close).size(), QSizeF(44, 44));
    // The QPointer turns null when the page object is destroyed, so the last check proves
    // dismissal also deletes the page.
    QPointer<BLLogViewController> weak(page);
    close->click();
    time.advance(1s);
    bltest::processEvents();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(weak.isNull());
}

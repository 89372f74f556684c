/*
 * Tests of the media side of the platform layer: the image picker with an injected chooser, the
 * web view loading pages from a loopback HTTP server and refusing other schemes, and the image
 * manager, cache and downloader that fetch a picture once and keep it in memory and on disk. Each
 * fixture builds its world (a window under manual time, a routed server with fixed answers, a
 * cache in a temporary folder) and each test drives the public calls, then turns the event loop
 * with waitUntil until the answer arrives. Delegates and callbacks write into logs or counters
 * that the tests compare afterwards. Unfinished downloads are checked to leave no objects behind,
 * and image views and buttons to show their placeholder until a picture arrives.
 */
#include "platform/ImageCache.h"
#include "platform/ImageDownloader.h"
#include "platform/ImageManager.h"
#include "platform/ManualTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include "support/LiveObjects.h"
#include "support/RoutedHttpServer.h"
#include "support/ScreenGrab.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The same colour is expected to give the same bytes, since the shared-download test compares what
// arrives with a second call of this.
QByteArray pngBytes(QColor colour)
{
    return bltest::solidPng(QSize(8, 8), colour);
}

// Records each delegate call as a word, in order, and keeps the last picked info, so a test can
// require exactly one "picked" and no "cancelled".
struct PickLog : platform::ImagePickerControllerDelegate {
    QStringList log;
    platform::ImagePickerInfo info;
    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController*,
                                                            const platform::ImagePickerInfo& picked) override
    {
        log << "picked";
        info = picked;
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController*) override { log << "cancelled"; }
};

// The destructor resets the chooser and camera availability, which are static settings of
// ImagePickerController and would otherwise carry over into the tests that run after this one.
struct Picking : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    platform::ViewController* root = new platform::ViewController;
    PickLog log;
    Picking()
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    ~Picking() override
    {
        platform::ImagePickerController::resetChooser();
        platform::ImagePickerController::setCameraAvailable(false);
    }
    // The delegate is set before presenting so that no callback is missed; advancing manual time
    // by 500ms and turning the loop lets the animated presentation and the chooser run, so the log
    // is complete by the time this returns.
    void present(platform::ImagePickerController* picker)
    {
        picker->setDelegate(&log);
        root->presentViewController(picker, true);
        time.advance(500ms);
        bltest::processEvents();
    }
};

} // namespace

// Camera stays unavailable unless a test turns it on, and the fixture turns it off again in its
// destructor.
TEST_F(Picking, TheCameraIsNotAvailableHere)
{
    EXPECT_FALSE(platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerController::SourceType::Camera));
    EXPECT_TRUE(platform::ImagePickerController::isSourceTypeAvailable(
        platform::ImagePickerController::SourceType::PhotoLibrary));
}

// From a 40x20 original the square edit is expected to be 20x20, a side as long as the shorter
// edge. No source type is set, so the chooser records the default, PhotoLibrary.
TEST_F(Picking, AnInjectedImageComesBackWithItsSquareEdit)
{
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    platform::ImagePickerController::SourceType asked{};
    platform::ImagePickerController::setChooser([&](platform::ImagePickerController::SourceType source) {
        asked = source;
        return std::optional<QImage>(wide);
    });
    auto* picker = new platform::ImagePickerController;
    picker->setAllowsEditing(true);
    present(picker);
    EXPECT_EQ(asked, platform::ImagePickerController::SourceType::PhotoLibrary);
    ASSERT_EQ(log.log, QStringList{"picked"});
    EXPECT_EQ(log.info.originalImage.size(), QSize(40, 20));
    EXPECT_EQ(log.info.editedImage.size(), QSize(20, 20));
    EXPECT_EQ(log.info.mediaType, QStringLiteral("public.image"));
}

// A chooser returning an empty optional must end in the delegate's cancel call alone.
TEST_F(Picking, NothingChosenIsACancel)
{
    platform::ImagePickerController::setChooser([](auto) { return std::optional<QImage>(); });
    present(new platform::ImagePickerController);
    EXPECT_EQ(log.log, QStringList{"cancelled"});
}

namespace {

// The "should" line carries the URL and the navigation type as an int, so the link test can match
// "should <full url> 0".
struct PageLog : platform::WebViewDelegate {
    QStringList log;
    bool webViewShouldStartLoadWithRequest(platform::WebView*, const QUrl& url, NavigationType type) override
    {
        log << QStringLiteral("should %1 %2").arg(url.toString()).arg(int(type));
        return true;
    }
    void webViewDidStartLoad(platform::WebView*) override { log << "start"; }
    void webViewDidFinishLoad(platform::WebView*) override { log << "finish"; }
    void webViewDidFailLoadWithError(platform::WebView*, const QString&) override { log << "fail"; }
};

// Three routes: a UTF-8 page with a title, a paragraph and a relative link to /next; a plain page;
// and a 500 answer that still has a body.
struct Pages : ::testing::Test {
    bltest::RoutedHttpServer server;
    PageLog log;
    platform::WebView web;
    Pages()
    {
        web.setDelegate(&log);
        server.route("/about", {200, "text/html; charset=utf-8",
                                QStringLiteral("<html><head><title>关于我们</title></head><body><p>正文</p>"
                                               "<a href=\"/next\">下一页</a></body></html>")
                                    .toUtf8()});
        server.route("/next", {200, "text/html", "<html><head><title>Next</title></head></html>"});
        server.route("/gone", {500, "text/html", "<title>error</title>"});
    }
    // Returns false only if the view is still loading when waitUntil gives up, which the tests
    // assert against.
    bool load(const QString& url)
    {
        web.loadRequest({QUrl(url), 10s, true});
        return bltest::waitUntil([&] { return !web.isLoading(); });
    }
};

} // namespace

TEST_F(Pages, APageOverHttpShowsWithItsTitle)
{
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(load(server.url("/about")));
    // mid(1) drops the first entry, the "should" line of the initial request, so only start and
    // finish are compared.
    EXPECT_EQ(log.log.mid(1), (QStringList{"start", "finish"}));
    EXPECT_EQ(web.documentTitle(), QStringLiteral("关于我们"));
    EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString(QStringLiteral("document.title")), QStringLiteral("关于我们"));
    EXPECT_TRUE(web.toPlainText().contains(QStringLiteral("正文")));
    // An alert is expected to give back an empty string rather than block.
    EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString(QStringLiteral("alert(1)")), QString());
    const QString userAgent = web.stringByEvaluatingJavaScriptFromString(QStringLiteral("navigator.userAgent"));
    // The user agent seen by the page must begin with a fixed prefix, and the request to the
    // server must carry the same value in its header.
    EXPECT_TRUE(userAgent.startsWith(QStringLiteral("Mozilla/5.0 (Linux; "))) << userAgent.toStdString();
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().header("User-Agent"), userAgent.toUtf8()) << "the page is asked for with it";
}

TEST_F(Pages, ALinkLoadsThroughTheDelegate)
{
    ASSERT_TRUE(load(server.url("/about")));
    // Emitting the signal directly acts as a link activation without any layout; the relative
    // /next is logged in full against the server, so it was resolved against the current page.
    emit web.anchorClicked(QUrl(QStringLiteral("/next")));
    ASSERT_TRUE(bltest::waitUntil([&] { return web.documentTitle() == QLatin1String("Next"); }));
    EXPECT_TRUE(log.log.contains(QStringLiteral("should %1 0").arg(server.url("/next"))));
}

// The view is sized and shown so the document is laid out and cursorRect gives real positions for
// the click.
TEST_F(Pages, ATapOnALinkLoadsIt)
{
    web.resize(320, 480);
    web.QWidget::show();
    ASSERT_TRUE(load(server.url("/about")));
    const QTextCursor link = web.document()->find(QStringLiteral("下一页"));
    ASSERT_FALSE(link.isNull());
    // The cursor is moved one character into the link text so the click lands inside the anchor
    // rather than on its edge.
    QTextCursor middle(link);
    middle.setPosition(link.selectionStart() + 1);
    const QPoint at = web.cursorRect(middle).center();
    QTest::mouseClick(web.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(bltest::waitUntil([&] { return web.documentTitle() == QLatin1String("Next"); }));
}

TEST_F(Pages, AnErrorAnswerFails)
{
    // A 500 answer counts as a failure even though a body with a title came back.
    ASSERT_TRUE(load(server.url("/gone")));
    EXPECT_EQ(log.log.last(), QStringLiteral("fail"));
}

struct RefusedCase {
    const char* name;
    const char* url;
};

// Reuses the Pages fixture; each case's name becomes the suffix of its test name.
class RefusedPages : public Pages, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPages, OtherSchemesNeverLoad)
{
    ASSERT_TRUE(load(QString::fromLatin1(GetParam().url)));
    // The start call still comes before the failure, so a refused address goes through the
    // delegate just as a failing one does.
    EXPECT_EQ(log.log.mid(1), (QStringList{"start", "fail"}));
    EXPECT_EQ(web.documentTitle(), QString());
    EXPECT_FALSE(platform::WebView::isAllowedUrl(QUrl(QString::fromLatin1(GetParam().url))));
}

INSTANTIATE_TEST_SUITE_P(WebView, RefusedPages,
                         ::testing::Values(RefusedCase{"Ftp", "ftp://127.0.0.1/page.html"},
                                           RefusedCase{"Script", "javascript:alert(1)"},
                                           RefusedCase{"FileOutsideTheBundle", "file:///etc/hostname"},
                                           RefusedCase{"Data", "data:text/html,<title>x</title>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file URL is accepted when it lies under the folder named by BL_ASSETS_DIR, while the refused
// case above reads a file outside it.
TEST_F(Pages, BundledPagesLoadFromTheResources)
{
    QTemporaryDir assets;
    QFile page(QDir(assets.path()).filePath(QStringLiteral("protocol_config.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>用户协议</title></head><body>条款</body></html>");
    page.close();
    const bltest::ScopedEnv assetsDir("BL_ASSETS_DIR", assets.path().toUtf8());
    ASSERT_TRUE(load(QUrl::fromLocalFile(page.fileName()).toString()));
    EXPECT_EQ(web.documentTitle(), QStringLiteral("用户协议"));
}

namespace {

// Declaration order matters: folder is built before cache, which opens on its path, and cache and
// downloader before manager, which takes both.
struct Loading : ::testing::Test {
    bltest::RoutedHttpServer server;
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    platform::ImageManager manager{cache, downloader};
    Loading()
    {
        server.route("/avatar.png", {200, "image/png", pngBytes(Qt::blue)});
        server.route("/broken.png", {200, "image/png", "not a picture"});
        server.route("/missing.png", {404, "text/plain", "no"});
    }
    struct Answer {
        QImage image;
        platform::ImageManager::CacheType type{};
        QString error;
        int count = 0;
    };
    // The answer lives in a shared_ptr so a callback arriving after waitUntil gives up writes to
    // live memory, not to this returned frame; count shows a doubled answer.
    Answer load(const QString& path)
    {
        auto answer = std::make_shared<Answer>();
        manager.loadImage(QUrl(server.url(path)), [answer](const QImage& image, const QByteArray&, const QString& error,
                                                           platform::ImageManager::CacheType type, bool) {
            answer->image = image;
            answer->type = type;
            answer->error = error;
            ++answer->count;
        });
        bltest::waitUntil([answer] { return answer->count > 0; });
        bltest::processEvents();
        return *answer;
    }
};

} // namespace

// The first load is a fresh download (None), the second comes from memory, and after clearMemory
// the third comes from disk, all for one request to the server.
TEST_F(Loading, ADownloadIsKeptInMemoryAndOnDiskByDigest)
{
    Answer first = load("/avatar.png");
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(first.type, platform::ImageManager::CacheType::None);
    const QString key = server.url("/avatar.png");
    EXPECT_TRUE(cache.diskImageExists(key));
    EXPECT_EQ(QFileInfo(cache.defaultCachePathForKey(key)).fileName(), platform::ImageCache::cacheFileName(key));
    // The cache file name, derived from the key alone, is expected to be 32 characters long.
    EXPECT_EQ(platform::ImageCache::cacheFileName(key).size(), 32);
    EXPECT_EQ(load("/avatar.png").type, platform::ImageManager::CacheType::Memory);
    cache.clearMemory();
    EXPECT_EQ(load("/avatar.png").type, platform::ImageManager::CacheType::Disk);
    EXPECT_EQ(server.requestCount("/avatar.png"), 1);
}

TEST_F(Loading, AFailedDownloadIsAnsweredOnceAndKeptNowhere)
{
    // A body that is no picture and a 404 both give one answer with a null image and an error, and
    // leave nothing in memory or on disk.
    for (const char* path : {"/broken.png", "/missing.png"}) {
        Answer answer = load(path);
        EXPECT_EQ(answer.count, 1) << path;
        EXPECT_TRUE(answer.image.isNull()) << path;
        EXPECT_FALSE(answer.error.isEmpty()) << path;
        EXPECT_FALSE(cache.diskImageExists(server.url(path))) << path;
        EXPECT_TRUE(cache.imageFromMemoryCache(server.url(path)).isNull()) << path;
    }
    // Failures are not remembered: a second load of /missing.png asks the server again, making the
    // count 2.
    load("/missing.png");
    EXPECT_EQ(server.requestCount("/missing.png"), 2) << "a failure is asked again next time";
}

TEST_F(Loading, OnlyHttpAndHttpsAreFetched)
{
    int answers = 0;
    // Four addresses that are not http or https, the empty one among them.
    for (const char* url : {"ftp://127.0.0.1/a.png", "file:///etc/passwd", "", "javascript:x"}) {
        manager.loadImage(QUrl(QString::fromLatin1(url)), [&](const QImage& image, const QByteArray&, const QString& error,
                                                             platform::ImageManager::CacheType, bool) {
            EXPECT_TRUE(image.isNull());
            EXPECT_FALSE(error.isEmpty());
            ++answers;
        });
    }
    // No waiting before this check: each refusal is answered within its loadImage call.
    EXPECT_EQ(answers, 4);
}

// The bytes of a download live on while the picture is decoded: they hold
// no room for the largest answer allowed.
TEST_F(Loading, ADownloadHoldsNoMoreRoomThanItsBytes)
{
    const QByteArray bytes(300 * 1024, 'x');
    server.route("/large.bin", {200, "application/octet-stream", bytes});
    QByteArray received;
    int answers = 0;
    downloader.download(QUrl(server.url("/large.bin")), [&](const QByteArray& data, const QString& error) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        received = data;
        ++answers;
    });
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(received, bytes);
    // With implicit sharing the received copy shares the downloader's buffer, so its capacity
    // shows what the download reserved; for 300 KiB it must stay under 600 KiB.
    EXPECT_LT(received.capacity(), 2 * bytes.size());
}

// Three waiting callbacks get the same bytes from one request; a fourth, cancelled before the
// answer, must never be called.
TEST_F(Loading, RequestsForOneAddressShareOneDownload)
{
    int answers = 0;
    for (int i = 0; i < 3; ++i) {
        downloader.download(QUrl(server.url("/avatar.png")), [&](const QByteArray& data, const QString& error) {
            EXPECT_EQ(data, pngBytes(Qt::blue));
            EXPECT_TRUE(error.isEmpty());
            ++answers;
        });
    }
    const auto cancelled = downloader.download(QUrl(server.url("/avatar.png")), [&](auto&&...) { ADD_FAILURE(); });
    downloader.cancel(cancelled);
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == 3; }));
    EXPECT_EQ(server.requestCount("/avatar.png"), 1);
}

namespace {

enum class Unfinished { Cancelled, ApplicationQuits };

class UnfinishedDownload : public ::testing::TestWithParam<Unfinished> {};

} // namespace

// A download still on its way when it is cancelled, or when the application
// quits, ends on the network thread too: nothing made for it outlives it,
// and at quit this happens while the application still exists (Qt leaves
// an exchange under way behind when its manager goes with the
// application).
TEST_P(UnfinishedDownload, LeavesNoObjectBehind)
{
    // Only /slow.png hangs, so that download stays on the wire until it is cancelled or the quit
    // comes.
    bltest::LoopbackHttpServer server;
    server.setHandler([](const bltest::RecordedRequest& request) {
        bltest::CannedReply reply;
        reply.hang = request.path == QLatin1String("/slow.png");
        reply.body = pngBytes(Qt::blue);
        return reply;
    });
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    platform::ImageDownloader downloader;
    // The network manager and its thread, made for the first download,
    // are not counted.
    int answers = 0;
    // This first download makes the network manager and its thread before the count starts, so
    // they are not counted.
    downloader.download(QUrl(root + "/fast.png"), [&](auto&&...) { ++answers; });
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == 1; }));
    bltest::processEvents();

    bltest::LiveObjects objects;
    const auto token = downloader.download(QUrl(root + "/slow.png"), [&](auto&&...) { ++answers; });
    // Waits until the server holds the slow request, so the download is truly in flight when it is
    // ended.
    ASSERT_TRUE(bltest::waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_GT(objects.count(), 0);
    if (GetParam() == Unfinished::Cancelled)
        downloader.cancel(token);
    else
        ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    bltest::waitUntil([&] { return objects.count() == 0; }, 3s);
    EXPECT_EQ(objects.count(), 0) << objects.classNames().join(QStringLiteral(", ")).toStdString();
    // Still only the fast answer: neither the cancel nor the quit may call the slow download's
    // callback.
    EXPECT_EQ(answers, 1);
}

INSTANTIATE_TEST_SUITE_P(Loading, UnfinishedDownload, ::testing::Values(Unfinished::Cancelled, Unfinished::ApplicationQuits),
                         [](const auto& info) {
                             return info.param == Unfinished::Cancelled ? "Cancelled" : "ApplicationQuits";
                         });

TEST_F(Loading, AnImageViewShowsThePlaceholderThenThePicture)
{
    platform::ImageView view;
    const QString url = server.url("/avatar.png");
    // The placeholder shows at once and the URL is recorded; once the picture arrives the view's
    // image name becomes the URL.
    platform::setImageWithURL(&view, url, platform::Image::named(QStringLiteral("pic_default")));
    EXPECT_EQ(view.imageName(), QStringLiteral("pic_default"));
    EXPECT_EQ(platform::imageURL(&view), url);
    ASSERT_TRUE(bltest::waitUntil([&] { return view.imageName() == url; }));

    platform::Button button;
    // A 404 for a button's image leaves the placeholder in place.
    platform::setImageWithURL(&button, server.url("/missing.png"), platform::Button::Normal,
                              platform::Image::named(QStringLiteral("pic_default")));
    bltest::waitUntil([&] { return server.requestCount("/missing.png") > 0; });
    bltest::processEvents();
    EXPECT_EQ(button.imageName(platform::Button::Normal), QStringLiteral("pic_default"));
}

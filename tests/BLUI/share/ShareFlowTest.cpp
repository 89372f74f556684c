// Sharing a room from a screen in one process over the local stand-ins:
// each target's button reaches its stand-in with the right content, and
// the scripted answer returns through the application's URL entry to the
// right toast. The automation hooks script and read the same stand-ins.
#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLCore/BLClick.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Share/BLShareView.h"
#include "BLUI/Share/BLSocialStandIns.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/ImageCache.h"
#include "platform/ImageManager.h"
#include "platform/UrlEntry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"
#include "sdk/social/FakeQQBridge.h"
#include "sdk/social/FakeWechatBridge.h"
#include "sdk/social/FakeWeiboBridge.h"

#include "BLUI/login/LoginTestSupport.h"
#include "support/CraftedPictures.h"
#include "support/RoutedHttpServer.h"
#include "support/ScopedEnv.h"
#include "support/ScreenHarness.h"

#include <QBuffer>

using namespace std::chrono_literals;

namespace {

// Encodes a solid square of the given side as PNG; the avatar (300) and the default picture (200)
// are told apart by the counts of requests to their paths.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ShareFlow : public ::testing::Test {
protected:
    ShareFlow()
    {
        // The shared registry is made once per process, over the local
        // stand-ins (a Weibo share asks no service).
        BLSocialManager::setDefaultBridges(sdk::social::makeLocalSocialBridges(QUrl(QStringLiteral("http://127.0.0.1:9/api/"))));
        BLSocialStandIns::installAutomationHooks();
        BLSocialManager& manager = BLSocialManager::sharedInstance();
        manager.registerAllSocialConfigurations();
        // Scripted answers come back as URLs, and this handler passes them to the manager, which
        // then shows the toast.
        platform::UrlEntry::shared().setHandler([](const QUrl& url) {
            return BLSocialManager::sharedInstance().handleOpenURL(url);
        });
        // Routes the two picture paths; any other path, such as /missing.png, has no route.
        server.route(QStringLiteral("/avatar.png"), {200, "image/png", png(300)});
        server.route(QStringLiteral("/default.png"), {200, "image/png", png(200)});
        page = h.show<BLViewController>();
        // Clears recorded clicks so each test sees only the events it causes.
        BLClick::client().clear();
    }
    // Drops the handler so the URL entry does not keep calling into the manager after this test.
    ~ShareFlow() override { platform::UrlEntry::shared().setHandler({}); }

    static const sdk::social::SocialBridges& bridges() { return BLSocialManager::sharedInstance().bridges(); }

    std::shared_ptr<BLSocialPageMessage> roomMessage(const QString& avatar)
    {
        // Room 4242 shows up in the shared address as the web root plus /room/4242.
        return BLSocialPageMessage::pageMessageWithImageURL(avatar, QStringLiteral("今晚聊聊"), QStringLiteral("简介"), 4242);
    }

    // Opens the sheet for the message over the page and taps the target
    // (as often as asked, quickly).
    void tapTarget(BLViewController* on, int tag, std::shared_ptr<BLSocialPageMessage> message, int taps = 1)
    {
        // Clears earlier toasts so callers see only what this share produces.
        hud.toasts.clear();
        on->showSocialViewWithMessage(std::move(message));
        h.settle();
        auto* sheet = h.child<BLShareView>(QStringLiteral("shareView"));
        ASSERT_TRUE(sheet);
        // Looks up the sheet's buttons again before each tap; with taps greater than 1 the extra
        // taps land while the sheet is still open.
        for (int i = 0; i < taps; ++i)
            h.tap(sheet->itemButtons().at(tag));
    }

    // Opens the sheet for the message and taps the target; waits for the
    // outcome's toast.
    void shareTo(int tag, std::shared_ptr<BLSocialPageMessage> message)
    {
        tapTarget(page, tag, std::move(message));
        // The first toast marks the end of the share; the settle after it lets the sheet finish
        // closing before the next share.
        ASSERT_TRUE(bltest::waitUntil([&] { return !hud.toasts.isEmpty(); }));
        h.settle();
    }

    // The shares a stand-in was asked for.
    static int shareCount(const sdk::social::BridgeRecorder& recorder)
    {
        int count = 0;
        // Counts only share requests and skips the recorded answers.
        for (const sdk::social::BridgeRecord& record : recorder.records())
            count += record.operation == QLatin1String("share") ? 1 : 0;
        return count;
    }

    // The last request a stand-in recorded before its answer.
    static sdk::social::BridgeRecord lastRequest(const sdk::social::BridgeRecorder& recorder)
    {
        // Each share records its request and then its answer, so the request is second from last;
        // this needs at least two records.
        const auto records = recorder.records();
        return records.at(records.size() - 2);
    }

    // Its value is the web root seen in every shared address.
    bltest::ScopedEnv webRoot{"BL_SHARE_WEB_ROOT", "https://share.bemolive.example"};
    bltest::RoutedHttpServer server;
    // Declared after server, since members are built in declaration order and this one reads the
    // server's URL.
    bltest::ScopedEnv defaultPicture{"BL_SHARE_DEFAULT_PICTURE", server.url(QStringLiteral("/default.png")).toUtf8()};
    logintest::RecordingHud hud;
    bltest::ScreenHarness h{QStringLiteral("375x667@2")};
    BLViewController* page = nullptr;
};

// An avatar far larger than the thumbnail, whose first answer waits until
// the test lets it go; later ones come at once.
struct HeldAvatar {
    // Serves the same large JPEG for every request, with only the first held back.
    HeldAvatar()
    {
        server.setHandler([this](const bltest::RecordedRequest&) {
            bltest::CannedReply reply;
            reply.headers = {{"Content-Type", "image/jpeg"}};
            reply.body = bytes;
            // While release is empty, the reply's answer callback is stored in release instead of
            // being sent; once release is set, replies go out at once.
            if (!release)
                reply.heldBack = [this](std::function<void()> answer) { release = std::move(answer); };
            return reply;
        });
    }
    // Points at the loopback server's own port, so these requests never reach the fixture's routed
    // server.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/large.jpg").arg(server.port()); }

    // 1600x1200 is far larger than the 120x120 thumbnail, which makes a decode at full size show
    // up in the memory cost.
    const QByteArray bytes = bltest::encoded(QSize(1600, 1200), "JPEG");
    std::function<void()> release;
    // Declared last, so it is destroyed first, before the bytes and release that its handler uses
    // through this.
    bltest::LoopbackHttpServer server;
};

} // namespace

TEST_F(ShareFlow, WeiboGetsTheFixedTextAndTheAddressWithoutAPicture)
{
    const struct {
        int status;
        const char* toast;
    } cases[] = {{0, "分享成功"}, {-1, "用户取消发送"}, {-3, "分享失败"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        sdk::social::LocalWeiboBridge::Answer answer;
        answer.status = c.status;
        bridges().weibo->scriptNextAnswer(answer);
        // An avatar is given, yet the Weibo share loads no picture, as the request count checks
        // after the loop.
        shareTo(0, roomMessage(server.url(QStringLiteral("/avatar.png"))));
        const sdk::social::BridgeRecord request = lastRequest(bridges().weibo->recorder());
        EXPECT_EQ(request.operation, QStringLiteral("share"));
        // The text is the fixed phrase followed by the web root plus /room/4242.
        EXPECT_EQ(request.fields.value(QStringLiteral("text")).toString(),
                  QStringLiteral("#声屿Live#你的好友正在和某大咖0距离交流中，羡慕不如点击加入！@声屿Live "
                                 "https://share.bemolive.example/room/4242"));
        EXPECT_FALSE(request.fields.value(QStringLiteral("hasImage")).toBool());
        EXPECT_EQ(hud.toasts, QStringList{QString::fromUtf8(c.toast)});
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("/avatar.png")), 0) << "no picture loaded for Weibo";
    // Each of the three cases records one Weibo click.
    EXPECT_EQ(BLClick::client().events(), QList<QString>(3, QStringLiteral("click_share_weibo")));
}

TEST_F(ShareFlow, WechatChatAndTimelineGetThePageWithTheAvatarAsThumbnail)
{
    const struct {
        int tag;
        int scene;
        const char* event;
        int errCode;
        const char* toast;
    } cases[] = {
        {1, 0, "click_share_wechatfriends", 0, "分享成功"},
        {2, 1, "click_share_wechatcircle", -2, "已取消分享"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        bridges().wechat->scriptNextAnswer({c.errCode, {}});
        shareTo(c.tag, roomMessage(server.url(QStringLiteral("/avatar.png"))));
        const sdk::social::BridgeRecord request = lastRequest(bridges().wechat->recorder());
        EXPECT_EQ(request.fields.value(QStringLiteral("scene")).toInt(), c.scene);
        EXPECT_EQ(request.fields.value(QStringLiteral("mediaKind")).toString(), QStringLiteral("webpage"));
        EXPECT_EQ(request.fields.value(QStringLiteral("title")).toString(), QStringLiteral("今晚聊聊"));
        EXPECT_EQ(request.fields.value(QStringLiteral("description")).toString(),
                  QStringLiteral("#声屿Live#你的好友正在和某大咖0距离交流中，羡慕不如点击加入！"));
        EXPECT_EQ(request.fields.value(QStringLiteral("url")).toString(),
                  QStringLiteral("https://share.bemolive.example/room/4242"));
        const QImage thumb = QImage::fromData(request.bytes.value(QStringLiteral("thumbData")), "JPEG");
        // The 300-pixel avatar arrives as a 120x120 JPEG thumbnail.
        EXPECT_EQ(thumb.size(), QSize(120, 120));
        EXPECT_EQ(hud.toasts, QStringList{QString::fromUtf8(c.toast)});
        // Clicks build up across the loop, so only the last one is checked.
        EXPECT_EQ(BLClick::client().events().last(), QString::fromLatin1(c.event));
    }
    // With an avatar present, the default picture is never fetched.
    EXPECT_EQ(server.requestCount(QStringLiteral("/default.png")), 0);
}

TEST_F(ShareFlow, QQGetsTheNewsWithFlagFourAndItsAnswerBecomesTheToast)
{
    // The answer code is 0, yet the user-gave-up text makes the toast the cancel one, so the
    // answer's text decides the toast here.
    bridges().qq->scriptNextAnswer({0, QString::fromLatin1(sdk::social::LocalQQBridge::kUserGaveUp)});
    shareTo(3, roomMessage(server.url(QStringLiteral("/avatar.png"))));
    const sdk::social::BridgeRecord request = lastRequest(bridges().qq->recorder());
    EXPECT_EQ(request.fields.value(QStringLiteral("kind")).toString(), QStringLiteral("news"));
    EXPECT_EQ(request.fields.value(QStringLiteral("cflag")).toInt(), 4);
    EXPECT_EQ(request.fields.value(QStringLiteral("url")).toString(), QStringLiteral("https://share.bemolive.example/room/4242"));
    EXPECT_EQ(QImage::fromData(request.bytes.value(QStringLiteral("previewData")), "JPEG").size(), QSize(120, 120));
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("已取消分享")});
    EXPECT_EQ(BLClick::client().events(), QList<QString>{QStringLiteral("click_share_QQfriends")});

    // A second scripted answer with code 1 and no text; this time the failure toast is shown.
    bridges().qq->scriptNextAnswer({1, std::nullopt});
    shareTo(3, roomMessage(server.url(QStringLiteral("/avatar.png"))));
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享失败")}) << "QQ missing: at once, once";
}

TEST_F(ShareFlow, WithoutAvatarTheDefaultPictureElseTheLogo)
{
    // With no avatar, the default picture is fetched once and the share succeeds.
    shareTo(2, roomMessage(QString()));
    EXPECT_EQ(server.requestCount(QStringLiteral("/default.png")), 1);
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享成功")});

    // Points the default at an unrouted path for the rest of this test, so the app falls back to
    // its logo.
    bltest::ScopedEnv missing("BL_SHARE_DEFAULT_PICTURE", server.url(QStringLiteral("/missing.png")).toUtf8());
    shareTo(1, roomMessage(QString()));
    const QByteArray thumb = lastRequest(bridges().wechat->recorder()).bytes.value(QStringLiteral("thumbData"));
    const QImage logo = platform::Image::named(QStringLiteral("logo")).image();
    ASSERT_FALSE(logo.isNull());
    // The expected thumbnail is the logo scaled to 120x120 at medium quality and then encoded as
    // JPEG at quality 65, and it is compared byte for byte.
    const QImage expected = BLImage::resizedImage(logo, QSizeF(120, 120), BLImage::InterpolationQuality::Medium);
    EXPECT_EQ(thumb, BLImage::jpegData(expected, 65)) << "the logo picture";

    // This path has no route, so it returns no picture, and the share still succeeds.
    shareTo(3, roomMessage(server.url(QStringLiteral("/not-a-picture.png"))));
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享成功")}) << "a broken avatar shares the logo";
}

TEST_F(ShareFlow, AutomationHooksScriptTheNextAnswerAndReadTheRecords)
{
    using platform::AutomationHooks;
    // Clears the records first, so the list read later holds only this share's two entries.
    AutomationHooks::call(QStringLiteral("socialRecords"), {{QStringLiteral("clear"), true}});
    const auto scripted = AutomationHooks::call(
        QStringLiteral("socialScript"), {{QStringLiteral("service"), QStringLiteral("wechat")}, {QStringLiteral("errCode"), -4}});
    ASSERT_TRUE(scripted);
    // A reply without an error key means the script was accepted.
    EXPECT_FALSE(scripted->contains(QStringLiteral("error")));
    shareTo(1, roomMessage(server.url(QStringLiteral("/avatar.png"))));
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享失败")});

    const auto records = AutomationHooks::call(QStringLiteral("socialRecords"), {{QStringLiteral("service"), QStringLiteral("wechat")}});
    ASSERT_TRUE(records);
    const QJsonArray list = records->value(QStringLiteral("records")).toArray();
    // The share request comes first, then the scripted answer.
    ASSERT_EQ(list.size(), 2);
    const QJsonObject share = list[0].toObject();
    EXPECT_EQ(share.value(QStringLiteral("operation")).toString(), QStringLiteral("share"));
    EXPECT_EQ(share.value(QStringLiteral("scene")).toInt(), 0);
    // Through the hook the thumbnail is described by its width instead of being given as raw
    // bytes.
    EXPECT_EQ(share.value(QStringLiteral("thumbData")).toObject().value(QStringLiteral("width")).toInt(), 120);
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("errCode")).toInt(), -4);

    // An unknown service is refused with an error in the reply.
    const auto refused = AutomationHooks::call(QStringLiteral("socialScript"), {{QStringLiteral("service"), QStringLiteral("x")}});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QStringLiteral("error")));
}

TEST_F(ShareFlow, AFailureWithoutMessageShowsNoToast)
{
    bridges().wechat->scriptNextAnswer({-6, {}});
    // Counted before the share, because records from earlier tests may still be there.
    const int before = int(bridges().wechat->recorder().records().size());
    hud.toasts.clear();
    page->showSocialViewWithMessage(roomMessage(server.url(QStringLiteral("/avatar.png"))));
    h.settle();
    h.tap(h.child<BLShareView>(QStringLiteral("shareView"))->itemButtons().at(2));
    // No toast appears here, so the wait is for two new records: the request and its response.
    ASSERT_TRUE(bltest::waitUntil([&] { return bridges().wechat->recorder().records().size() == before + 2; }));
    h.settle();
    EXPECT_EQ(bridges().wechat->recorder().records().last().operation, QStringLiteral("response"));
    // On failure, the message shows any toasts joined by bars.
    EXPECT_TRUE(hud.toasts.isEmpty()) << hud.toasts.join(QLatin1Char('|')).toStdString();
}

// The avatar is decoded by the image loader, on its threads, at no more
// than the thumbnail needs, while the tap has long returned; the share
// goes out with its thumbnail once it is there. A second quick tap shares
// nothing more.
TEST_F(ShareFlow, TheAvatarIsDecodedByTheImageLoaderAtTheThumbnailsSize)
{
    platform::ImageManager& loader = platform::ImageManager::shared();
    platform::ImageCache& cache = platform::ImageCache::shared();
    // Clears memory, so the cost measured at the end counts this decode alone; the other counts
    // are baselines because the loader is shared.
    cache.clearMemory();
    const int decodes = loader.decodeCount();
    const int waiting = loader.pendingCount();
    const int shares = shareCount(bridges().wechat->recorder());
    HeldAvatar avatar;

    tapTarget(page, 1, roomMessage(avatar.url()), 2);
    // Release is set only once the server has the request and is holding it, so the load is in
    // flight.
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(avatar.release); }));
    // Two taps still leave just one pending request.
    EXPECT_EQ(loader.pendingCount(), waiting + 1) << "the loader has the thumbnail's one request";
    EXPECT_TRUE(hud.toasts.isEmpty());

    avatar.release();
    ASSERT_TRUE(bltest::waitUntil([&] { return !hud.toasts.isEmpty(); }));
    h.settle();
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享成功")});
    EXPECT_EQ(loader.decodeCount(), decodes + 1) << "decoded on the loader's threads";
    EXPECT_EQ(loader.pendingCount(), waiting);
    EXPECT_EQ(shareCount(bridges().wechat->recorder()), shares + 1);
    const QImage thumb = QImage::fromData(lastRequest(bridges().wechat->recorder()).bytes.value(QStringLiteral("thumbData")), "JPEG");
    EXPECT_EQ(thumb.size(), QSize(120, 120));
    // What a decode covering the thumbnail holds at most, never the whole
    // picture; the disk keeps the bytes as they came.
    EXPECT_LE(cache.memoryCost(), qint64(platform::ImageDecodeSize::kMaxCoverExcess) * 120 * 120 * 4);
    // The disk cache keeps the original JPEG bytes unchanged.
    EXPECT_EQ(cache.dataFromDiskCache(avatar.url()), avatar.bytes) << "kept as downloaded, not encoded again";
}

// The page goes while its thumbnail loads: the load stops, and its late
// answer shares nothing; the next share of the same avatar goes out.
TEST_F(ShareFlow, APageThatGoesWhileItsThumbnailLoadsSharesNothing)
{
    platform::ImageManager& loader = platform::ImageManager::shared();
    const int waiting = loader.pendingCount();
    const int shares = shareCount(bridges().wechat->recorder());
    HeldAvatar avatar;

    // A separate page is pushed, and a QPointer shows when it has been deleted.
    QPointer<BLViewController> going = h.show<BLViewController>();
    tapTarget(going, 1, roomMessage(avatar.url()));
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(avatar.release); }));
    // Popped without animation while the thumbnail is still held.
    h.navigationController()->popViewController(false);
    ASSERT_TRUE(bltest::waitUntil([&] {
        // Settles in 10 ms steps until the popped page is deleted.
        h.settle(std::chrono::milliseconds(10));
        return going.isNull();
    }));
    EXPECT_EQ(loader.pendingCount(), waiting) << "its load stopped with it";

    // The held reply is sent only after the page is gone; the next request gets its reply at once
    // because release is now set.
    avatar.release();
    shareTo(1, roomMessage(avatar.url()));
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("分享成功")});
    // Only the second share went out.
    EXPECT_EQ(shareCount(bridges().wechat->recorder()), shares + 1) << "the late answer shared nothing";
}

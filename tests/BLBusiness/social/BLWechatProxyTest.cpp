// The WeChat proxy over the in-process stand-in: scenes, text and media
// requests, thumbnails, and results by error code.
#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLBusiness/Social/BLSocialTextMessage.h"
#include "BLBusiness/Social/BLWechatProxy.h"
#include "BLCore/UIImage+BL.h"

#include "BLBusiness/social/SocialTestSupport.h"

using namespace socialtest;
using sdk::social::LocalWechatBridge;

namespace {

// Fixture that gives each test the WeChat bridge, a helper that runs one scripted share, and a
// picture maker.
class WechatProxy : public SocialTest {
protected:
    LocalWechatBridge& wechat() { return *bridges.wechat; }

    // Shares the message and answers with the code; the recorded request.
    sdk::social::BridgeRecord share(std::shared_ptr<BLSocialMessage> message, int errCode = 0,
                                    BLSocialResult* result = nullptr)
    {
        // Scripts the bridge's error code, shares, waits for the answer and copies the first
        // result if one came. The returned record is the entry before the last one.
        wechat().scriptNextAnswer({errCode, {}});
        ShareAnswers answers;
        manager.share(std::move(message), BLSocialManager::Wechat, answers.block());
        EXPECT_TRUE(answers.waitForOne());
        if (result && !answers.results.isEmpty())
            *result = answers.results.first();
        const auto records = wechat().recorder().records();
        return records.at(records.size() - 2);
    }

    // Square solid picture whose device pixel ratio is set to scale.
    static QImage picture(int side, double scale)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.setDevicePixelRatio(scale);
        return image;
    }
};

} // namespace

// Only the integers 0, 1 and 2 are used as the scene, and a qint64 zero counts as well. Anything
// else, whether out of range, negative, a string, a double or a bool, falls back to 1.
TEST_F(WechatProxy, TheSceneIsTheIntegerOptionFromZeroToTwoElseTheTimeline)
{
    const struct {
        const char* name;
        QVariant option;
        int scene;
    } cases[] = {
        {"absent", QVariant(), 1},
        {"chat", QVariant(0), 0},
        {"timeline", QVariant(1), 1},
        {"favourites", QVariant(2), 2},
        {"too large", QVariant(3), 1},
        {"negative", QVariant(-1), 1},
        {"a text", QVariant(QStringLiteral("0")), 1},
        {"a fraction", QVariant(0.0), 1},
        {"a flag", QVariant(false), 1},
        {"a long", QVariant(qint64(0)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = std::make_shared<BLSocialPageMessage>();
        if (c.option.isValid())
            message->userInfo.insert(QString::fromLatin1(BLWechatProxy::kSceneTypeKey), c.option);
        EXPECT_EQ(share(message).fields.value(QStringLiteral("scene")).toInt(), c.scene);
    }
}

// A text message sets bText and text and has no mediaKind. A page sets mediaKind "webpage" with
// title, description and URL, and sends no thumbnail when it has no picture.
TEST_F(WechatProxy, ATextMessageIsATextRequestAndAPageAWebPage)
{
    auto text = std::make_shared<BLSocialTextMessage>();
    text->text = QStringLiteral("一段文字");
    sdk::social::BridgeRecord request = share(text);
    EXPECT_TRUE(request.fields.value(QStringLiteral("bText")).toBool());
    EXPECT_EQ(request.fields.value(QStringLiteral("text")).toString(), QStringLiteral("一段文字"));
    EXPECT_FALSE(request.fields.contains(QStringLiteral("mediaKind")));

    auto page = BLSocialPageMessage::pageMessageWithImageURL({}, QStringLiteral("房间"), {}, 7);
    request = share(page);
    EXPECT_FALSE(request.fields.value(QStringLiteral("bText")).toBool());
    EXPECT_TRUE(request.fields.value(QStringLiteral("text")).toString().isEmpty());
    EXPECT_EQ(request.fields.value(QStringLiteral("mediaKind")).toString(), QStringLiteral("webpage"));
    EXPECT_EQ(request.fields.value(QStringLiteral("title")).toString(), QStringLiteral("房间"));
    EXPECT_EQ(request.fields.value(QStringLiteral("description")).toString(), page->desc);
    EXPECT_EQ(request.fields.value(QStringLiteral("url")).toString(), page->webPageUrl);
    EXPECT_FALSE(request.bytes.contains(QStringLiteral("thumbData"))) << "no picture, no thumbnail";
}

// The thumbnail side is 120 points for a page and 240 for an image, multiplied by the picture's
// scale. So a page at 3× gives 360 pixels and an image at 2× gives 480, from a 1080-pixel source.
// The bytes must equal a medium-quality resize encoded as JPEG at quality 65.
TEST_F(WechatProxy, ThumbnailsAreSquaresAtThePicturesScaleAsJpeg)
{
    const struct {
        const char* name;
        bool image;
        double scale;
        int pixels;
    } cases[] = {
        {"page at 1x", false, 1, 120},
        {"page at 2x", false, 2, 240},
        {"page at 3x", false, 3, 360},
        {"picture at 2x", true, 2, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BLSocialMediaMessage> message;
        if (c.image)
            message = std::make_shared<BLSocialImageMessage>();
        else
            message = std::make_shared<BLSocialPageMessage>();
        message->thumbImage = picture(1080, c.scale);
        const sdk::social::BridgeRecord request = share(message);
        const QByteArray thumb = request.bytes.value(QStringLiteral("thumbData"));
        const QImage decoded = QImage::fromData(thumb, "JPEG");
        EXPECT_EQ(decoded.size(), QSize(c.pixels, c.pixels));
        // The side is in points; the expected image is built from the same scaled picture, so the
        // pixel size follows its scale.
        const double side = c.image ? 240 : 120;
        const QImage expected =
            BLImage::resizedImage(message->thumbImage, QSizeF(side, side), BLImage::InterpolationQuality::Medium);
        EXPECT_EQ(thumb, BLImage::jpegData(expected, 65)) << "quality 0.65";
    }
}

// Codes 0, -6 and 5 give an empty message, -2 gives the cancel text, and -1, -3, -4 and -5 give
// the failure text. Only 0 counts as success, and the code passes through unchanged.
TEST_F(WechatProxy, ErrorCodesGiveTheirTexts)
{
    const struct {
        int code;
        const char* message;
    } cases[] = {{0, ""}, {-1, "分享失败"}, {-2, "已取消分享"}, {-3, "分享失败"}, {-4, "分享失败"},
                 {-5, "分享失败"}, {-6, ""}, {5, ""}};
    for (const auto& c : cases) {
        BLSocialResult result;
        share(std::make_shared<BLSocialPageMessage>(), c.code, &result);
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(result.message(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(result.isSucceeded(), c.code == 0);
    }
}

TEST_F(WechatProxy, WithoutWechatTheShareFailsAtOnce)
{
    // With WeChat not installed, isInstalled reports false and share answers synchronously with -3
    // and the failure text.
    wechat().setInstalled(false);
    EXPECT_FALSE(manager.isInstalled(BLSocialManager::Wechat));
    ShareAnswers answers;
    manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::Wechat, answers.block());
    ASSERT_EQ(answers.results.size(), 1) << "answered before returning";
    EXPECT_EQ(answers.results.first().code(), -3);
    EXPECT_EQ(answers.results.first().message(), QStringLiteral("分享失败"));
}

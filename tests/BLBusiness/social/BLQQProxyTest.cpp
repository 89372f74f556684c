// The QQ proxy over the in-process stand-in: send codes, share responses,
// content flags and the QQ-space scene.
#include "BLBusiness/Social/BLQQProxy.h"
#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLBusiness/Social/BLSocialTextMessage.h"

#include "BLBusiness/social/SocialTestSupport.h"

using namespace socialtest;
using sdk::social::LocalQQBridge;

namespace {

// Fixture that gives each test the QQ bridge from the bridges SocialTest sets up, next to its
// manager.
class QQProxy : public SocialTest {
protected:
    LocalQQBridge& qq() { return *bridges.qq; }
};

} // namespace

// Every non-zero send code must make share answer synchronously, exactly once, with code 3 and the
// failure text.
TEST_F(QQProxy, ASendFailureAnswersOnceAtOnceWithCodeThree)
{
    for (int sendCode : {-1, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(sendCode);
        // The scripted answer is the send code with no response description.
        qq().scriptNextAnswer({sendCode, std::nullopt});
        ShareAnswers answers;
        manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::QQ, answers.block());
        // The size is checked as soon as share returns, which proves the answer was synchronous.
        ASSERT_EQ(answers.results.size(), 1);
        EXPECT_EQ(answers.results.first().code(), 3);
        EXPECT_EQ(answers.results.first().message(), QStringLiteral("分享失败"));
        // A stray response afterwards must not answer the same share again.
        static_cast<BLQQProxy*>(manager.proxyForType(BLSocialManager::QQ))->onResp({QStringLiteral("0"), {}, false});
        // Still one answer after the stray response, so the failed share is not answered twice.
        EXPECT_EQ(answers.results.size(), 1);
    }
    // When QQ is not installed, the share fails synchronously with code 3 as well.
    qq().setInstalled(false);
    ShareAnswers missing;
    manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::QQ, missing.block());
    ASSERT_EQ(missing.results.size(), 1);
    EXPECT_EQ(missing.results.first().code(), 3);
}

// handleQQSendResult maps each failing send code to its text; codes 3, 4 and 5 share one text.
// Code 0 and any code outside the table, such as 7 or -2, give no text.
TEST_F(QQProxy, SendTextsFollowTheirCodes)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{-1, "发送失败"}, {1, "未安装手机 QQ"}, {2, "API 接口不支持"}, {3, "发送参数错误"},
                 {4, "发送参数错误"}, {5, "发送参数错误"}, {6, "App 未注册"}};
    for (const auto& c : cases)
        EXPECT_EQ(BLQQProxy::handleQQSendResult(c.code), QString::fromUtf8(c.text)) << c.code;
    for (int code : {0, 7, -2})
        EXPECT_FALSE(BLQQProxy::handleQQSendResult(code)) << code;
}

// With send code 0 nothing is answered synchronously; the answer comes later through the response.
// The description chooses the result: the bridge's give-up text gives code 6 with the cancel text,
// any other text, even an empty one, gives code 6 with the failure text, and no description gives
// code 0 with an empty message.
TEST_F(QQProxy, ResponsesGiveCancelledFailedOrSuccess)
{
    const struct {
        const char* name;
        std::optional<QString> description;
        int code;
        const char* message;
    } cases[] = {
        {"backed out", QString::fromLatin1(LocalQQBridge::kUserGaveUp), 6, "已取消分享"},
        {"another error", QStringLiteral("network down"), 6, "分享失败"},
        {"an empty error", QString(), 6, "分享失败"},
        {"success", std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qq().scriptNextAnswer({0, c.description});
        ShareAnswers answers;
        manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::QQ, answers.block());
        EXPECT_TRUE(answers.results.isEmpty()) << "the answer comes through the return URL";
        ASSERT_TRUE(answers.waitForOne());
        EXPECT_EQ(answers.results.first().code(), c.code);
        EXPECT_EQ(answers.results.first().message(), QString::fromUtf8(c.message));
    }
}

// Only the integer scene 2 changes the request: text and images keep target "qq" but use flag 1,
// and a page goes to "qzone" with flag 0. No scene, the string "2" or another integer all count as
// a chat: target "qq", flag 4.
TEST_F(QQProxy, FlagsAndTargetsFollowTheKindAndTheScene)
{
    auto text = std::make_shared<BLSocialTextMessage>();
    text->text = QStringLiteral("文字");
    auto image = std::make_shared<BLSocialImageMessage>();
    image->imageData = QByteArray("picture");
    auto page = BLSocialPageMessage::pageMessageWithImageURL({}, QStringLiteral("房间"), {}, 9);
    const struct {
        const char* name;
        std::shared_ptr<BLSocialMessage> message;
        QVariant scene;
        const char* target;
        const char* kind;
        int flag;
    } cases[] = {
        {"page to a chat", page, QVariant(), "qq", "news", 4},
        {"text to a chat", text, QVariant(), "qq", "text", 4},
        {"text to QQ space", text, QVariant(2), "qq", "text", 1},
        {"picture to QQ space", image, QVariant(2), "qq", "image", 1},
        {"page to QQ space", page, QVariant(2), "qzone", "news", 0},
        {"scene as a text", page, QVariant(QStringLiteral("2")), "qq", "news", 4},
        {"another scene", page, QVariant(1), "qq", "news", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text and page messages are reused across cases, so userInfo is cleared before each
        // case sets its own scene.
        c.message->userInfo.clear();
        if (c.scene.isValid())
            c.message->userInfo.insert(QString::fromLatin1(BLQQProxy::kSceneTypeKey), c.scene);
        ShareAnswers answers;
        manager.share(c.message, BLSocialManager::QQ, answers.block());
        ASSERT_TRUE(answers.waitForOne());
        const auto records = qq().recorder().records();
        // The share request is taken as the entry before the last one in the bridge's records.
        const sdk::social::BridgeRecord request = records.at(records.size() - 2);
        EXPECT_EQ(request.fields.value(QStringLiteral("target")).toString(), QString::fromLatin1(c.target));
        EXPECT_EQ(request.fields.value(QStringLiteral("kind")).toString(), QString::fromLatin1(c.kind));
        EXPECT_EQ(request.fields.value(QStringLiteral("cflag")).toInt(), c.flag);
    }
    const auto records = qq().recorder().records();
    // The last case in the table is a page, so the request after the loop holds the page's web
    // address as "url".
    EXPECT_EQ(records.at(records.size() - 2).fields.value(QStringLiteral("url")).toString(), page->webPageUrl);
}

// A plain media message has no QQ form and fails synchronously with code 3. A null message also
// gets one synchronous answer, which brings the count to 2.
TEST_F(QQProxy, AMessageWithoutAQQFormFailsAtOnce)
{
    ShareAnswers answers;
    manager.share(std::make_shared<BLSocialMediaMessage>(), BLSocialManager::QQ, answers.block());
    ASSERT_EQ(answers.results.size(), 1);
    EXPECT_EQ(answers.results.first().code(), 3);
    manager.share(nullptr, BLSocialManager::QQ, answers.block());
    ASSERT_EQ(answers.results.size(), 2);
}

// The share messages: the room's page message and each kind's form for
// Weibo, WeChat and QQ.
#include "BLBusiness/Social/BLSocialAudioMessage.h"
#include "BLBusiness/Social/BLSocialImageMessage.h"
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLBusiness/Social/BLSocialTextMessage.h"
#include "BLBusiness/Social/BLSocialVideoMessage.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

// For each description, including an empty one and one with %1 %2 placeholders, desc stays the
// same fixed text. The address is the web root, then "/room/", then the room id. The full digits
// of 9007199254740993 (2^53 + 1, which a double cannot hold) show that the id stays exact.
TEST(BLSocialMessage, ThePageMessageHasTheFixedDescriptionAndTheRoomsAddress)
{
    bltest::ScopedEnv root("BL_SHARE_WEB_ROOT", "https://share.bemolive.example");
    for (const char* desc : {"主播的简介", "", "%1 %2"}) {
        const auto message = BLSocialPageMessage::pageMessageWithImageURL(
            QStringLiteral("http://127.0.0.1:9/avatar.png"), QStringLiteral("房间标题"), QString::fromUtf8(desc),
            9007199254740993LL);
        EXPECT_EQ(message->desc, QStringLiteral("#声屿Live#你的好友正在和某大咖0距离交流中，羡慕不如点击加入！")) << desc;
        EXPECT_EQ(message->webPageUrl, QStringLiteral("https://share.bemolive.example/room/9007199254740993"));
        EXPECT_EQ(message->imageURL, QStringLiteral("http://127.0.0.1:9/avatar.png"));
        EXPECT_EQ(message->title, QStringLiteral("房间标题"));
        EXPECT_TRUE(message->thumbImage.isNull());
        EXPECT_TRUE(message->userInfo.isEmpty());
    }
}

// Weibo text by kind: a text message gives its text, audio, video and page give the description, a
// space and their URL, an image gives only the description plus the image bytes, and the base
// message gives empty text.
TEST(BLSocialMessage, EachKindHasItsWeiboText)
{
    auto text = std::make_shared<BLSocialTextMessage>();
    text->text = QStringLiteral("文字");
    auto audio = std::make_shared<BLSocialAudioMessage>();
    audio->audioUrl = QStringLiteral("https://a.example/m.mp3");
    auto video = std::make_shared<BLSocialVideoMessage>();
    video->videoUrl = QStringLiteral("https://a.example/v.mp4");
    auto page = std::make_shared<BLSocialPageMessage>();
    page->webPageUrl = QStringLiteral("https://a.example/room/1");
    auto image = std::make_shared<BLSocialImageMessage>();
    image->imageData = QByteArray("bytes");
    const struct {
        std::shared_ptr<BLSocialMessage> message;
        const char* text;
        bool image;
    } cases[] = {
        {text, "文字", false},
        {audio, "描述 https://a.example/m.mp3", false},
        {video, "描述 https://a.example/v.mp4", false},
        {page, "描述 https://a.example/room/1", false},
        {image, "描述", true},
        {std::make_shared<BLSocialMessage>(), "", false},
    };
    for (const auto& c : cases) {
        // The description is set on every case that is a media message, so each expected text
        // above includes it.
        if (auto* media = dynamic_cast<BLSocialMediaMessage*>(c.message.get()))
            media->desc = QStringLiteral("描述");
        const sdk::social::WeiboMessage weibo = c.message->weiboMessage();
        EXPECT_EQ(weibo.text, QString::fromUtf8(c.text));
        EXPECT_EQ(!weibo.imageData.isEmpty(), c.image) << c.text;
    }
}

TEST(BLSocialMessage, DescriptionsNameTheirFields)
{
    // The base message has no fields, so it reports the fixed "No custom property." text.
    EXPECT_EQ(BLSocialMessage().description(), QStringLiteral("No custom property."));
    BLSocialTextMessage text;
    text.text = QStringLiteral("%1");
    // "%1" comes out literally, so the text is not used as a format argument.
    EXPECT_EQ(text.description(), QStringLiteral("text: %1 \n"));
    BLSocialPageMessage page;
    page.messageId = QStringLiteral("m");
    page.title = QStringLiteral("t");
    page.desc = QStringLiteral("d");
    page.webPageUrl = QStringLiteral("u");
    // A page with no thumbnail prints "(null)" for the thumb data.
    EXPECT_EQ(page.description().toStdString(),
              std::string("message Id: m \n title: t \n desc: d \n thumb data: (null) \nweb page url: u"));
}

/*
 * Extends the media message's forms with the video: its address is appended to the Weibo text, and
 * it replaces the WeChat kind and addresses. QQ gets a news content that links to videoUrl.
 */
#include "BLBusiness/Social/BLSocialVideoMessage.h"

QString BLSocialVideoMessage::description() const
{
    return mediaDescription() + QStringLiteral("video url: %1 \n video data url: %2 \n").arg(videoUrl, videoDataUrl);
}

sdk::social::WeiboMessage BLSocialVideoMessage::weiboMessage() const
{
    sdk::social::WeiboMessage message = BLSocialMediaMessage::weiboMessage();
    // The base text and the address are joined by one space, e.g. "Look" and U give "Look U"; an
    // empty base text leaves a leading space.
    message.text = QStringLiteral("%1 %2").arg(message.text, videoUrl);
    return message;
}

std::optional<sdk::social::WechatMediaMessage> BLSocialVideoMessage::wechatMessage() const
{
    std::optional<sdk::social::WechatMediaMessage> message = BLSocialMediaMessage::wechatMessage();
    message->kind = sdk::social::WechatMediaMessage::Kind::Video;
    message->url = videoUrl;
    message->dataUrl = videoDataUrl;
    return message;
}

std::optional<sdk::social::QQContent> BLSocialVideoMessage::qqMessage() const
{
    return newsContent(videoUrl);
}

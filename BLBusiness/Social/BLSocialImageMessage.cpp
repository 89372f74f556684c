/*
 * Turns a picture share into each service's form, sending the picture's own bytes to every service
 * rather than only a thumbnail.
 */
#include "BLBusiness/Social/BLSocialImageMessage.h"

QString BLSocialImageMessage::description() const
{
    return mediaDescription()
        + QStringLiteral("image data: %1 \n").arg(imageData.isEmpty() ? QStringLiteral("(null)")
                                                                      : QStringLiteral("<%1 bytes>").arg(imageData.size()));
}

sdk::social::WeiboMessage BLSocialImageMessage::weiboMessage() const
{
    // Unlike the base, Weibo gets the full picture bytes and not a JPEG of the thumbnail. The
    // title is not sent.
    sdk::social::WeiboMessage message;
    message.text = desc;
    message.imageData = imageData;
    return message;
}

std::optional<sdk::social::WechatMediaMessage> BLSocialImageMessage::wechatMessage() const
{
    sdk::social::WechatMediaMessage message;
    message.title = title;
    message.description = desc;
    // WeChat's thumbnail uses the 240 side, while QQ's preview below takes the default side of
    // 120.
    message.thumbData = thumbnailImageData(kImageThumbnailSide);
    message.kind = sdk::social::WechatMediaMessage::Kind::Image;
    message.imageData = imageData;
    return message;
}

std::optional<sdk::social::QQContent> BLSocialImageMessage::qqMessage() const
{
    sdk::social::QQContent content;
    content.kind = sdk::social::QQContent::Kind::Image;
    content.data = imageData;
    content.previewData = thumbnailImageData();
    content.title = title;
    content.description = desc;
    return content;
}

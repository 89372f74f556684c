/*
 * Builds the parts every media share has in common: the log text, the JPEG thumbnail bytes, the
 * thumbnail's decode size, and the base Weibo, WeChat and QQ-news forms that subclasses extend.
 */
#include "BLBusiness/Social/BLSocialMediaMessage.h"

#include "BLCore/UIImage+BL.h"

namespace {

QString imageText(const QImage& image)
{
    // A missing thumbnail is logged as "(null)" rather than as a size.
    return image.isNull() ? QStringLiteral("(null)")
                          : QStringLiteral("<image %1 x %2>").arg(image.width()).arg(image.height());
}

} // namespace

QString BLSocialMediaMessage::mediaDescription() const
{
    return QStringLiteral("message Id: %1 \n title: %2 \n desc: %3 \n thumb data: %4 \n")
        .arg(messageId, title, desc, imageText(thumbImage));
}

QString BLSocialMediaMessage::description() const
{
    return mediaDescription();
}

QByteArray BLSocialMediaMessage::thumbnailImageData(double side) const
{
    const QImage scaled = BLImage::resizedImage(thumbImage, QSizeF(side, side), BLImage::InterpolationQuality::Medium);
    // kThumbnailQuality is 65, so every thumbnail goes out at the same JPEG quality whatever its
    // side.
    return BLImage::jpegData(scaled, kThumbnailQuality);
}

platform::ImageDecodeSize BLSocialMediaMessage::thumbnailDecodeSize()
{
    const int side = int(kThumbnailSide);
    // With Qt::KeepAspectRatioByExpanding the decoded picture covers the 120 by 120 square: for
    // example, an 800 by 600 picture becomes 160 by 120.
    return {QSize(side, side), Qt::KeepAspectRatioByExpanding};
}

sdk::social::WeiboMessage BLSocialMediaMessage::weiboMessage() const
{
    sdk::social::WeiboMessage message;
    message.text = desc;
    // Without a thumbnail the message carries text only. With one, the whole picture is sent at
    // quality 75, not scaled.
    if (!thumbImage.isNull())
        message.imageData = BLImage::jpegData(thumbImage, kWeiboImageQuality);
    return message;
}

std::optional<sdk::social::WechatMediaMessage> BLSocialMediaMessage::wechatMessage() const
{
    sdk::social::WechatMediaMessage message;
    message.title = title;
    message.description = desc;
    message.thumbData = thumbnailImageData();
    return message;
}

// Shared by the audio, video and page kinds, which differ only in the address they pass.
sdk::social::QQContent BLSocialMediaMessage::newsContent(const QString& url) const
{
    sdk::social::QQContent content;
    content.kind = sdk::social::QQContent::Kind::News;
    content.url = url;
    content.title = title;
    content.description = desc;
    content.previewData = thumbnailImageData();
    return content;
}

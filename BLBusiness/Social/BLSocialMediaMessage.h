#pragma once
// A share with a title, a description and a thumbnail picture. The
// thumbnail goes to WeChat and QQ as a square JPEG of 120 points (240 for
// pictures) at the picture's own scale, quality 0.65; to Weibo whole, as a
// JPEG of quality 0.75. A thumbnail loaded by address is decoded at
// thumbnailDecodeSize(), never whole.
#include "BLBusiness/Social/BLSocialMessage.h"
#include "platform/ImageDecoder.h"

#include <QImage>

class BLSocialMediaMessage : public BLSocialMessage {
public:
    static constexpr double kThumbnailSide = 120;
    static constexpr int kThumbnailQuality = 65;
    static constexpr int kWeiboImageQuality = 75;

    QString messageId;
    QString title;
    QString desc;
    QImage thumbImage;
    QString imageURL; // the address the thumbnail is loaded from

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::WechatMediaMessage> wechatMessage() const override;

    // The thumbnail scaled to a square of the side (points) as JPEG; empty
    // without a thumbnail.
    QByteArray thumbnailImageData(double side = kThumbnailSide) const;

    // The decode a page's thumbnail is made from: the picture just covering
    // the square of kThumbnailSide (decodes are of scale 1), so that no
    // more of it than the thumbnail shows is ever in memory.
    static platform::ImageDecodeSize thumbnailDecodeSize();

protected:
    QString mediaDescription() const;
    // QQ's news object of the address: title, description, thumbnail.
    sdk::social::QQContent newsContent(const QString& url) const;
};

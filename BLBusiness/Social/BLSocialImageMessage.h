#pragma once
// A share of a picture: its bytes, with the media fields.
#include "BLBusiness/Social/BLSocialMediaMessage.h"

#include <QByteArray>

class BLSocialImageMessage : public BLSocialMediaMessage {
public:
    static constexpr double kImageThumbnailSide = 240;

    QByteArray imageData;

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::WechatMediaMessage> wechatMessage() const override;
    std::optional<sdk::social::QQContent> qqMessage() const override;
};

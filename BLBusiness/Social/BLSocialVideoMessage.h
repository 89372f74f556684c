#pragma once
// A share of a video: its address and its low-band address.
#include "BLBusiness/Social/BLSocialMediaMessage.h"

class BLSocialVideoMessage : public BLSocialMediaMessage {
public:
    QString videoUrl;
    QString videoDataUrl; // the low-band address

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::WechatMediaMessage> wechatMessage() const override;
    std::optional<sdk::social::QQContent> qqMessage() const override;
};

#pragma once
// A share of a piece of music: its page address and its data address.
#include "BLBusiness/Social/BLSocialMediaMessage.h"

class BLSocialAudioMessage : public BLSocialMediaMessage {
public:
    QString audioUrl;
    QString audioDataUrl;

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::WechatMediaMessage> wechatMessage() const override;
    std::optional<sdk::social::QQContent> qqMessage() const override;
};

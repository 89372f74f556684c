/*
 * Each of the three overrides reads only text, so an empty text gives empty payloads.
 */
#pragma once
// A share of plain text.
#include "BLBusiness/Social/BLSocialMessage.h"

class BLSocialTextMessage : public BLSocialMessage {
public:
    QString text;

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::QQContent> qqMessage() const override;
};

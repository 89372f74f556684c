#pragma once
// A share of a web page. The live room pages share the room's page
// through pageMessageWithImageURL: its description is always the fixed
// invitation text, and its address the room's page on the service's web
// address (BLSocialSettings::webRoot() + "/room/<id>").
#include "BLBusiness/Social/BLSocialMediaMessage.h"

#include <memory>

class BLSocialPageMessage : public BLSocialMediaMessage {
public:
    static constexpr const char* kPageDescription = "#声屿Live#你的好友正在和某大咖0距离交流中，羡慕不如点击加入！";
    static constexpr const char* kRoomPagePath = "/room/%1";

    // A page message of the room: the picture address and title as given,
    // the fixed description (`desc` is not used), the room's page address.
    static std::shared_ptr<BLSocialPageMessage> pageMessageWithImageURL(const QString& imageURL, const QString& title,
                                                                        const QString& desc, qint64 roomID);
    static QString roomPageUrl(qint64 roomID);

    QString webPageUrl;

    QString description() const override;
    sdk::social::WeiboMessage weiboMessage() const override;
    std::optional<sdk::social::WechatMediaMessage> wechatMessage() const override;
    std::optional<sdk::social::QQContent> qqMessage() const override;
};

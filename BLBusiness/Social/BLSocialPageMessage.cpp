/*
 * Builds page shares and their forms per service. Room pages get the fixed localised description
 * and an address made from the configured web root. Weibo gets the description followed by the
 * address, WeChat a web-page object, and QQ a news object.
 */
#include "BLBusiness/Social/BLSocialPageMessage.h"

#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLCore/BLLocalization.h"

std::shared_ptr<BLSocialPageMessage> BLSocialPageMessage::pageMessageWithImageURL(const QString& imageURL,
                                                                                  const QString& title,
                                                                                  const QString& /*desc*/,
                                                                                  qint64 roomID)
{
    auto message = std::make_shared<BLSocialPageMessage>();
    message->imageURL = imageURL;
    message->title = title;
    // The caller's description is ignored, so every room share carries the same localised text.
    message->desc = BLLocalizedString(QString::fromUtf8(kPageDescription));
    message->webPageUrl = roomPageUrl(roomID);
    return message;
}

QString BLSocialPageMessage::roomPageUrl(qint64 roomID)
{
    // For example, room 42 gives webRoot() followed by "/room/42". webRoot() never ends in "/", so
    // no double slash appears.
    return BLSocialSettings::webRoot() + QString::fromLatin1(kRoomPagePath).arg(roomID);
}

QString BLSocialPageMessage::description() const
{
    return mediaDescription() + QStringLiteral("web page url: %1").arg(webPageUrl);
}

sdk::social::WeiboMessage BLSocialPageMessage::weiboMessage() const
{
    sdk::social::WeiboMessage message = BLSocialMediaMessage::weiboMessage();
    // The text is the description, a space, then the address. An empty description leaves a
    // leading space.
    message.text = QStringLiteral("%1 %2").arg(message.text, webPageUrl);
    return message;
}

std::optional<sdk::social::WechatMediaMessage> BLSocialPageMessage::wechatMessage() const
{
    // The base always returns a value, so setting the kind and address through the optional holds.
    std::optional<sdk::social::WechatMediaMessage> message = BLSocialMediaMessage::wechatMessage();
    message->kind = sdk::social::WechatMediaMessage::Kind::WebPage;
    message->url = webPageUrl;
    return message;
}

std::optional<sdk::social::QQContent> BLSocialPageMessage::qqMessage() const
{
    return newsContent(webPageUrl);
}

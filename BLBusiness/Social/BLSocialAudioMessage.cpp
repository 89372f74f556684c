/*
 * Turns a music share into each service's form. Weibo gets the description followed by the page
 * address, WeChat a music object carrying both addresses, and QQ a news object of the page
 * address.
 */
#include "BLBusiness/Social/BLSocialAudioMessage.h"

QString BLSocialAudioMessage::description() const
{
    return mediaDescription() + QStringLiteral("audio url: %1 \n audio data url: %2 \n").arg(audioUrl, audioDataUrl);
}

sdk::social::WeiboMessage BLSocialAudioMessage::weiboMessage() const
{
    sdk::social::WeiboMessage message = BLSocialMediaMessage::weiboMessage();
    message.text = QStringLiteral("%1 %2").arg(message.text, audioUrl);
    return message;
}

std::optional<sdk::social::WechatMediaMessage> BLSocialAudioMessage::wechatMessage() const
{
    // The base always returns a value, so the dereferences below hold. Only the kind and the two
    // addresses are added to its title, description and thumbnail.
    std::optional<sdk::social::WechatMediaMessage> message = BLSocialMediaMessage::wechatMessage();
    message->kind = sdk::social::WechatMediaMessage::Kind::Music;
    message->url = audioUrl;
    message->dataUrl = audioDataUrl;
    return message;
}

std::optional<sdk::social::QQContent> BLSocialAudioMessage::qqMessage() const
{
    return newsContent(audioUrl);
}

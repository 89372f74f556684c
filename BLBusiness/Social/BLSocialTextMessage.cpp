/*
 * Each override builds the platform's payload from the one text field: Weibo gets it as the post
 * text and QQ gets a text-kind content.
 */
#include "BLBusiness/Social/BLSocialTextMessage.h"

QString BLSocialTextMessage::description() const
{
    return QStringLiteral("text: %1 \n").arg(text);
}

sdk::social::WeiboMessage BLSocialTextMessage::weiboMessage() const
{
    sdk::social::WeiboMessage message;
    message.text = text;
    return message;
}

std::optional<sdk::social::QQContent> BLSocialTextMessage::qqMessage() const
{
    sdk::social::QQContent content;
    content.kind = sdk::social::QQContent::Kind::Text;
    content.text = text;
    // Every text message has a QQ form, so the optional always holds a value.
    return content;
}

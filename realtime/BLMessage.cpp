/*
 * Fills a decoded room message from its JSON object: sender name, id, avatar, type code and object
 * content, leaving a field empty when its value is of another kind.
 */
#include "realtime/BLMessage.h"

#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSObject+BL.h"

namespace {
QString stringOrNull(const QJsonValue& value)
{
    // A number, null or missing key gives a null QString.
    return BLObject::isString(value) ? value.toString() : QString();
}
} // namespace

BLMessage::BLMessage(const QJsonObject& dic)
{
    senderName = stringOrNull(dic.value(QLatin1String(kKeyName)));
    senderID = BLDictionary::textForm(dic.value(QLatin1String(kKeyUid)));
    headImageUrl = stringOrNull(dic.value(QLatin1String(kKeyAvatar)));
    type = BLDictionary::longlongForKey(dic, QLatin1String(kKeyType));
    const QJsonValue content = dic.value(QLatin1String(kKeyContent));
    // A non-object content leaves contentDic unset.
    if (BLObject::isDictionary(content))
        contentDic = content.toObject();
}

#include "realtime/BLMessage.h"

#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSObject+BL.h"

namespace {
constexpr const char* kKeyName = "n";
constexpr const char* kKeyUid = "u";
constexpr const char* kKeyAvatar = "a";
constexpr const char* kKeyType = "t";
constexpr const char* kKeyContent = "c";

QString stringOrNull(const QJsonValue& value)
{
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
    if (BLObject::isDictionary(content))
        contentDic = content.toObject();
}

/*
 * Maps an ad's JSON keys to its fields and reads its params text as JSON. When params holds a
 * valid string that parses to an object, that object gives the linked room, or a user carrying
 * only a uid.
 */
#include "BLBusiness/Models/BLAd.h"

#include "BLCore/NSObject+BL.h"
#include "BLCore/NSString+BL.h"

std::span<const BLModelField<BLAd>> BLAd::keyTable()
{
    // Each entry binds a JSON key to a member; for example, "picUrl" fills m_imageURL.
    static const BLModelField<BLAd> table[] = {
        blField<&BLAd::m_ID>("id"),
        blField<&BLAd::m_adID>("advId"),
        blField<&BLAd::m_imageURL>("picUrl"),
        blField<&BLAd::m_linkURL>("link"),
        blField<&BLAd::m_linkType>("linkType"),
        blField<&BLAd::m_params>("params"),
    };
    return table;
}

std::optional<QJsonObject> BLAd::paramsObject() const
{
    if (!BLObject::isValidString(m_params))
        return std::nullopt;
    const std::optional<QJsonValue> parsed = BLString::dictionary(m_params);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    return parsed->toObject();
}

std::optional<BLRoom> BLAd::room() const
{
    const std::optional<QJsonObject> object = paramsObject();
    if (!object)
        return std::nullopt;
    return BLRoom::parse(*object);
}

BLUser BLAd::user() const
{
    BLUser user;
    if (const std::optional<QJsonObject> object = paramsObject()) {
        const QJsonValue uid = object->value(QLatin1String("uid"));
        // If params is missing, does not parse, or has a uid that is not an integer, the user
        // keeps its default uid.
        if (const std::optional<qint64> id = BLModelMapper::detail::integerValue(uid))
            user.setUid(*id);
    }
    return user;
}

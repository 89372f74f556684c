/*
 * Converts a user between the service's JSON and the model in two ways: a key table for the shared
 * mapper, and a hand-written parse() and toDictionary() pair using the same key names. The
 * hand-written pair covers only the profile fields; follow status, live entry time, praise count,
 * selection and avatar data keep their defaults in parse() and are never written. Statistics
 * travel as a nested dictionary through the mapper in both directions.
 */
#include "BLBusiness/Models/BLUser.h"

#include "BLCore/NSDictionary+BL.h"

namespace {

constexpr const char* kId = "id";
constexpr const char* kOuterId = "outerId";
constexpr const char* kNickname = "nickname";
constexpr const char* kHeadPortraitUrl = "headPortraitUrl";
constexpr const char* kThirdNickname = "thirdNickname";
constexpr const char* kThirdHeadPortraitUrl = "thirdHeadPortraitUrl";
constexpr const char* kIntroduction = "introduction";
constexpr const char* kCellphone = "cellphone";
constexpr const char* kTxSign = "txSign";
constexpr const char* kSource = "source";
constexpr const char* kGender = "gender";
constexpr const char* kStatus = "status";
constexpr const char* kIsAnchor = "isAnchor";
constexpr const char* kIsFollowed = "isFollowed";
constexpr const char* kStatisticInfo = "statisticInfo";

// The keys are ASCII, so Latin-1 conversion is exact.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

std::span<const BLModelField<BLUser>> BLUser::keyTable()
{
    // Also maps followStatus, enterLiveTime, praiseCount and selected, which parse() and
    // toDictionary() leave out.
    static const BLModelField<BLUser> table[] = {
        blField<&BLUser::m_statisticInfo>(kStatisticInfo),
        blField<&BLUser::m_uid>(kId),
        blField<&BLUser::m_phone>(kCellphone),
        blField<&BLUser::m_headImageURL>(kHeadPortraitUrl),
        blField<&BLUser::m_introduction>(kIntroduction),
        blField<&BLUser::m_name>(kNickname),
        blField<&BLUser::m_sex>(kGender),
        blField<&BLUser::m_loginType>(kSource),
        blField<&BLUser::m_sinaUid>(kOuterId),
        blField<&BLUser::m_sinaNickname>(kThirdNickname),
        blField<&BLUser::m_sinaHeadImageURL>(kThirdHeadPortraitUrl),
        blField<&BLUser::m_tencentSDKSign>(kTxSign),
        blField<&BLUser::m_anchor>(kIsAnchor),
        blField<&BLUser::m_status>(kStatus),
        blField<&BLUser::m_followed>(kIsFollowed),
        blField<&BLUser::m_followStatus>("followStatus"),
        blField<&BLUser::m_enterLiveTime>("enterLiveTime"),
        blField<&BLUser::m_praiseCount>("praiseCount"),
        blField<&BLUser::m_selected>("selected"),
    };
    return table;
}

BLUser BLUser::parse(const QJsonValue& dictionary)
{
    BLUser user;
    // A non-object value returns the field defaults, which include default statistics rather than
    // none, sinaUid "0" and loginType -1.
    if (!dictionary.isObject())
        return user;
    const QJsonObject dict = dictionary.toObject();
    // Every listed field is overwritten, so defaults such as sinaUid "0" and loginType -1 are
    // replaced by whatever the helpers return for a missing key.
    user.m_uid = BLDictionary::longlongForKey(dict, key(kId));
    user.m_sinaUid = BLDictionary::stringForKey(dict, key(kOuterId));
    user.m_name = BLDictionary::stringForKey(dict, key(kNickname));
    user.m_headImageURL = BLDictionary::stringForKey(dict, key(kHeadPortraitUrl));
    user.m_sinaNickname = BLDictionary::stringForKey(dict, key(kThirdNickname));
    user.m_sinaHeadImageURL = BLDictionary::stringForKey(dict, key(kThirdHeadPortraitUrl));
    user.m_introduction = BLDictionary::stringForKey(dict, key(kIntroduction));
    user.m_phone = BLDictionary::stringForKey(dict, key(kCellphone));
    user.m_tencentSDKSign = BLDictionary::stringForKey(dict, key(kTxSign));
    // source and gender come through intForKey and widen into the 64-bit fields.
    user.m_loginType = BLDictionary::intForKey(dict, key(kSource));
    user.m_sex = BLDictionary::intForKey(dict, key(kGender));
    user.m_status = BLDictionary::boolForKey(dict, key(kStatus));
    user.m_anchor = BLDictionary::boolForKey(dict, key(kIsAnchor));
    user.m_followed = BLDictionary::boolForKey(dict, key(kIsFollowed));
    // Replaces the default statistics, so a dictionary without usable statistics leaves the user
    // with none.
    user.m_statisticInfo = BLModelMapper::objectIfDictionary<BLStatisticInfo>(dict.value(key(kStatisticInfo)));
    return user;
}

QJsonObject BLUser::toDictionary() const
{
    QJsonObject dict;
    // The uid is always written, even when 0.
    dict.insert(key(kId), m_uid);
    const auto putText = [&dict](const char* name, const QString& value) {
        // Null strings are skipped but empty ones are written, so a field holding "" appears as an
        // empty value and comes back as "".
        if (!value.isNull())
            dict.insert(key(name), value);
    };
    putText(kOuterId, m_sinaUid);
    putText(kNickname, m_name);
    putText(kHeadPortraitUrl, m_headImageURL);
    putText(kThirdNickname, m_sinaNickname);
    putText(kThirdHeadPortraitUrl, m_sinaHeadImageURL);
    putText(kIntroduction, m_introduction);
    putText(kCellphone, m_phone);
    putText(kTxSign, m_tencentSDKSign);
    // Numbers and flags are always written, so loginType -1 is kept as -1.
    dict.insert(key(kSource), m_loginType);
    dict.insert(key(kGender), m_sex);
    dict.insert(key(kStatus), m_status);
    dict.insert(key(kIsFollowed), m_followed);
    dict.insert(key(kIsAnchor), m_anchor);
    // Absent statistics leave the key out entirely.
    if (m_statisticInfo)
        dict.insert(key(kStatisticInfo), BLModelMapper::dictionary(*m_statisticInfo));
    return dict;
}

QList<BLUser> BLUser::parseWithUserDictArray(const QJsonArray& array)
{
    // Delegates to the mapper rather than calling parse() for each element.
    return BLModelMapper::objectArray<BLUser>(array);
}

QJsonArray BLUser::parseWithUserModelArray(const QList<BLUser>& users)
{
    return BLModelMapper::dictionaryArray(users);
}

QString BLUser::idForShow() const
{
    // Plain decimal uid; "0" for the default user.
    return QString::number(m_uid);
}

/*
 * Maps room fields to the service's JSON keys and derives display values from them: price text, a
 * shortened introduction, the host check and the live's length. Each helper reads only the room's
 * own fields, except isAnthor, which compares with the signed-in user's id.
 */
#include "BLBusiness/Models/BLRoom.h"

#include <cmath>

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/NSObject+BL.h"

namespace {
constexpr qsizetype kDescLength = 20;
}

std::span<const BLModelField<BLRoom>> BLRoom::keyTable()
{
    static const BLModelField<BLRoom> table[] = {
        blField<&BLRoom::m_roomID>("roomId"),
        blField<&BLRoom::m_shortRoomID>("shortRoomId"),
        blField<&BLRoom::m_anthorUID>("uid"),
        blField<&BLRoom::m_title>("title"),
        blField<&BLRoom::m_introduce>("introduce"),
        blField<&BLRoom::m_price>("price"),
        blField<&BLRoom::m_liveStartTime>("liveStartTime"),
        blField<&BLRoom::m_liveRealStartTime>("actualTime"),
        blField<&BLRoom::m_liveEndTime>("liveEndTime"),
        blField<&BLRoom::m_backgroundImageURLString>("backPic"),
        blField<&BLRoom::m_thumbImageURLString>("backPicSmall"),
        blField<&BLRoom::m_liveTimeString>("costTime"),
        blField<&BLRoom::m_roomState>("status"),
        blField<&BLRoom::m_boughtUserCount>("payNumber"),
        blField<&BLRoom::m_diamonds>("diamonds"),
        blField<&BLRoom::m_joinedUserCount>("watchNumber"),
        blField<&BLRoom::m_paid>("paid"),
        blField<&BLRoom::m_videoUrl>("videoUrl"),
        blField<&BLRoom::m_pushFlow>("pushFlow"),
        blField<&BLRoom::m_praiseCount>("likeCount"),
        blField<&BLRoom::m_startNow>("isImmeStart"),
        blField<&BLRoom::m_onlineUserCount>("onlineNumber"),
    };
    return table;
}

bool BLRoom::isFree() const
{
    // Exact comparison with zero, so a price such as 0.001 counts as paid.
    return m_price == 0;
}

QString BLRoom::priceString() const
{
    return isFree() ? QStringLiteral("0") : dealPrice(m_price);
}

QString BLRoom::dealPrice(double price)
{
    // The test runs in single precision, so 9.9 * 10 counts as whole.
    if (std::fmod(float(price), 1.0f) == 0.0f)
        return QString::asprintf("%.0f", price);
    // Prices with more than two decimals are rounded to two by the last format.
    if (std::fmod(float(price * 10), 1.0f) == 0.0f)
        return QString::asprintf("%.1f", price);
    return QString::asprintf("%.2f", price);
}

bool BLRoom::isAnthor() const
{
    // Reads the session uid on every call, so the answer follows a change of signed-in user.
    return m_anthorUID == BLUserInfo::uid();
}

QString BLRoom::desc() const
{
    // Anything isValidString rejects, and any text of 20 units or fewer, comes back as is.
    if (!BLObject::isValidString(m_introduce) || m_introduce.size() <= kDescLength)
        return m_introduce;
    qsizetype cut = kDescLength;
    // If unit 19 starts a surrogate pair whose second half is unit 20, cutting at 20 would split
    // the character, so the cut moves to 19 and a character straddling the limit is dropped whole.
    if (m_introduce.at(cut - 1).isHighSurrogate() && m_introduce.at(cut).isLowSurrogate())
        --cut;
    return m_introduce.left(cut);
}

QString BLRoom::anthorUIDString() const
{
    // A zero uid gives an empty string rather than "0".
    return m_anthorUID == 0 ? QStringLiteral("") : QString::number(m_anthorUID);
}

double BLRoom::livingTime() const
{
    // Before the end time is set it is 0, so a started live gives a negative length.
    return double(m_liveEndTime - m_liveRealStartTime);
}

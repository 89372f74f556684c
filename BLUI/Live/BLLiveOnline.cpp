/*
 * Keeps the room's online count label and avatar strip filled from the messaging manager.
 * Membership events only raise m_needToReloadUser. The room's state timer calls reloadOnlinUsers
 * on each tick, and on every sixth tick a raised flag starts one fetch of both the count and the
 * member list, then drops. Answers come back on the main queue and write to the label or strip
 * only if they still exist, so setCountLabel and setupOnlineUserView may run before or after the
 * first fetch.
 */
#include "BLUI/Live/BLLiveOnline.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "realtime/BMMultiLiveManagerDelegate.h"
#include "realtime/BMSDKClient.h"

namespace {

// The look: sizes and gaps in points and the texts shown.
constexpr struct {
    const char* countFormat = "%@人";
    double stripLeft = 10;
    // The strip's middle is the middle of the counts' icons below the state
    // view: their top and side.
    double stripTop = 72;
    double countIconSide = 16;
    double stripLeftOfCounts = 170;
    double stripRight = 54;
} kLiveOnlineStyle;

// When the users are read again, apart from the look: the state timer's
// ticks between two reads.
constexpr struct {
    int ticksPerUserReload = 6;
} kLiveOnlineTiming;

// The stored setting that holds where the users' pictures lie.
constexpr struct {
    const char* picturePath = "picturePath";
} kLiveOnlineSettingKeys;

} // namespace

BLLiveOnline::BLLiveOnline(QObject* parent) : QObject(parent) {}

BLLiveOnlineUsers* BLLiveOnline::setupOnlineUserView(QWidget* parent)
{
    auto* strip = new BLLiveOnlineUsers;
    strip->setDelegate(this);
    platform::addSubview(parent, strip);
    // The strip's left edge is 10 + 170 = 180 points from the parent's left, beside the counts.
    const double left = kLiveOnlineStyle.stripLeft + kLiveOnlineStyle.stripLeftOfCounts;
    // Worked example: on a 375-point-wide screen, 375 − 180 − 54 = 141 points remain.
    // widthForWholeAvatars then narrows this so no avatar is cut.
    const double available = platform::mainScreenBounds().width() - left - kLiveOnlineStyle.stripRight;
    // The top is 72 − (30 − 16) / 2 = 65, so the 30-point strip is centred on the 16-point count
    // icons.
    platform::Constraints::make(strip)
        .left(left)
        .width(BLLiveOnlineUsers::widthForWholeAvatars(available))
        .top(kLiveOnlineStyle.stripTop - (BLLiveOnlineUsers::kAvatarSide - kLiveOnlineStyle.countIconSide) / 2)
        .height(BLLiveOnlineUsers::kAvatarSide);
    m_onlineUserView = strip;
    return strip;
}

void BLLiveOnline::reloadOnlinUsers()
{
    // The counter advances on every tick, pending or not. A flag raised before tick 6's check is
    // served at tick 6; one raised just after it waits until tick 12.
    ++m_timeCount;
    if (m_timeCount % kLiveOnlineTiming.ticksPerUserReload != 0 || !m_needToReloadUser)
        return;
    getOnlineUser();
    // The flag drops once the requests are issued, not when they answer. A fetch that fails is not
    // retried until the next membership event.
    m_needToReloadUser = false;
}

void BLLiveOnline::endpointsUpdateInfo(qint32 eventId)
{
    // Every other event id is ignored.
    if (eventId == bmendpoint::kMembersJoined || eventId == bmendpoint::kMembersLeft)
        m_needToReloadUser = true;
}

void BLLiveOnline::getOnlineUser()
{
    getOnlineNum();
    getMember();
}

// The count leaves out the host.
void BLLiveOnline::getOnlineNum()
{
    auto manager = BMSDKClient::sharedClient().imManager();
    // Without a manager nothing is fetched, and the label keeps its old text.
    if (!manager)
        return;
    manager->groupOnlineNumber(platform::dispatch::mainGuarded(this, [this](int count) {
        if (m_countLabel)
            m_countLabel->setText(onlineCountText(count));
    }));
}

QString BLLiveOnline::onlineCountText(int members)
{
    // Worked example: 5 members show as 4. Zero stays 0 rather than going to −1.
    const qint64 shown = members > 0 ? members - 1 : members;
    const QString count = BLString::stringWithCount(shown);
    return BLFormatText::filled(BLFormatText::localized(kLiveOnlineStyle.countFormat), {count});
}

void BLLiveOnline::getMember()
{
    auto manager = BMSDKClient::sharedClient().imManager();
    if (!manager)
        return;
    // The pictures' base path is read again on each fetch, so a changed setting applies from the
    // next reload.
    const QString key = QString::fromLatin1(kLiveOnlineSettingKeys.picturePath);
    const QString base = BLUserDefaultsUtil::getLocalDataString(key).toString();
    manager->getGroupMembers(
        0,
        platform::dispatch::mainGuarded(this, [this, base](quint64, const QList<sdk::im::MemberInfo>& members) {
            // The list is replaced whole, in the manager's order. The error callback does nothing,
            // so after a failed fetch the strip keeps its last list.
            m_onlineUserArray.clear();
            for (const sdk::im::MemberInfo& member : members)
                m_onlineUserArray.append(onlineUser(member, base));
            if (m_onlineUserView)
                m_onlineUserView->updateOnlineUsers(m_onlineUserArray);
        }),
        [](int, const QString&) {});
}

BLUser BLLiveOnline::onlineUser(const sdk::im::MemberInfo& member, const QString& picturePath)
{
    BLUser user;
    // QString::toLongLong yields 0 for an id that is not a number.
    user.setUid(member.member.toLongLong());
    user.setEnterLiveTime(member.joinTime);
    user.setName(member.nameCard);
    // An avatar's URL is the stored base path, then the member id, then ".png".
    user.setHeadImageURL(picturePath + member.member + QStringLiteral(".png"));
    return user;
}


void BLLiveOnline::clickHeadImageWithUser(const BLUser& user)
{
    emit userTapped(user);
}

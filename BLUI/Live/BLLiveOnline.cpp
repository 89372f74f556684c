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

constexpr int kTicksPerUserReload = 6;
constexpr const char* kCountFormat = "%@人";
constexpr const char* kPicturePathKey = "picturePath";

constexpr double kStripLeft = 10;
constexpr double kStripTop = 72;
constexpr double kStripLeftOfCounts = 170;
constexpr double kStripRight = 54;

} // namespace

BLLiveOnline::BLLiveOnline(QObject* parent) : QObject(parent) {}

BLLiveOnlineUsers* BLLiveOnline::setupOnlineUserView(QWidget* parent)
{
    auto* strip = new BLLiveOnlineUsers;
    strip->setDelegate(this);
    platform::addSubview(parent, strip);
    platform::Constraints::make(strip)
        .left(kStripLeft + kStripLeftOfCounts)
        .right(-kStripRight)
        .top(kStripTop - (BLLiveOnlineUsers::kAvatarSide - 16) / 2)
        .height(BLLiveOnlineUsers::kAvatarSide);
    m_onlineUserView = strip;
    return strip;
}

void BLLiveOnline::reloadOnlinUsers()
{
    ++m_timeCount;
    if (m_timeCount % kTicksPerUserReload != 0 || !m_needToReloadUser)
        return;
    getOnlineUser();
    m_needToReloadUser = false;
}

void BLLiveOnline::endpointsUpdateInfo(qint32 eventId)
{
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
    if (!manager)
        return;
    manager->groupOnlineNumber(platform::dispatch::mainGuarded(this, [this](int count) {
        if (m_countLabel)
            m_countLabel->setText(onlineCountText(count));
    }));
}

QString BLLiveOnline::onlineCountText(int members)
{
    const qint64 shown = members > 0 ? members - 1 : members;
    return BLFormatText::filled(BLFormatText::localized(kCountFormat), {BLString::stringWithCount(shown)});
}

void BLLiveOnline::getMember()
{
    auto manager = BMSDKClient::sharedClient().imManager();
    if (!manager)
        return;
    const QString base = BLUserDefaultsUtil::getLocalDataString(QString::fromLatin1(kPicturePathKey)).toString();
    manager->getGroupMembers(
        0,
        platform::dispatch::mainGuarded(this, [this, base](quint64, const QList<sdk::im::MemberInfo>& members) {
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
    user.setUid(member.member.toLongLong());
    user.setEnterLiveTime(member.joinTime);
    user.setName(member.nameCard);
    user.setHeadImageURL(picturePath + member.member + QStringLiteral(".png"));
    return user;
}


void BLLiveOnline::clickHeadImageWithUser(const BLUser& user)
{
    emit userTapped(user);
}

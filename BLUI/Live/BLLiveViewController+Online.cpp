// The state timer's work besides the comment list: the online users (the
// count in the state view, the avatars in the strip), reloaded after every
// entry and then every sixth tick after membership changed, and the
// speaking ring on the host's card.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveOnlineUsers.h"
#include "BLUI/Live/BLLiveStateView.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "realtime/BMMultiLiveManagerDelegate.h"
#include "realtime/BMSDKClient.h"

namespace {

constexpr int kTicksPerUserReload = 6;
constexpr double kSpeakingLevel = 35.0;
constexpr const char* kCountFormat = "%@人";
constexpr const char* kPicturePathKey = "picturePath";

constexpr double kStripLeft = 10;
constexpr double kStripTop = 72;
constexpr double kStripLeftOfCounts = 170;
constexpr double kStripRight = 54;

} // namespace

void BLLiveViewController::setupOnlineUserView(QWidget* parent)
{
    auto* strip = new BLLiveOnlineUsers;
    strip->setSuperVC(this);
    strip->setDelegate(this);
    platform::addSubview(parent, strip);
    platform::Constraints::make(strip)
        .left(kStripLeft + kStripLeftOfCounts)
        .right(-kStripRight)
        .top(kStripTop - (BLLiveOnlineUsers::kAvatarSide - 16) / 2)
        .height(BLLiveOnlineUsers::kAvatarSide);
    m_onlineUserView = strip;
}

void BLLiveViewController::timeToCheakState()
{
    reloadOnlinUsers();
    reloadCommentTableView();
    getAnchorSpeakingState();
}

void BLLiveViewController::reloadOnlinUsers()
{
    ++m_timeCount;
    if (m_timeCount % kTicksPerUserReload != 0 || !m_needToReloadUser)
        return;
    getOnlineUser();
    m_needToReloadUser = false;
}

// The chat group's membership changed.
void BLLiveViewController::endpointsUpdateInfo(qint32 eventId)
{
    if (eventId == bmendpoint::kMembersJoined || eventId == bmendpoint::kMembersLeft)
        m_needToReloadUser = true;
}

void BLLiveViewController::getOnlineUser()
{
    getOnlineNum();
    getMember();
}

// The count leaves out the host.
void BLLiveViewController::getOnlineNum()
{
    auto manager = BMSDKClient::sharedClient().imManager();
    if (!manager)
        return;
    manager->groupOnlineNumber(platform::dispatch::mainGuarded(this, [this](int count) {
        if (m_stateView)
            m_stateView->subTitleLabel()->setText(onlineCountText(count));
    }));
}

QString BLLiveViewController::onlineCountText(int members)
{
    const qint64 shown = members > 0 ? members - 1 : members;
    return BLFormatText::filled(BLFormatText::localized(kCountFormat), {BLString::stringWithCount(shown)});
}

bool BLLiveViewController::isSpeaking(double level)
{
    return level > kSpeakingLevel;
}

void BLLiveViewController::getMember()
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

BLUser BLLiveViewController::onlineUser(const sdk::im::MemberInfo& member, const QString& picturePath)
{
    BLUser user;
    user.setUid(member.member.toLongLong());
    user.setEnterLiveTime(member.joinTime);
    user.setName(member.nameCard);
    user.setHeadImageURL(picturePath + member.member + QStringLiteral(".png"));
    return user;
}

// Each read of a level resets it, so both are read on every tick.
void BLLiveViewController::getAnchorSpeakingState()
{
    if (!m_infoView || m_infoView->isHidden() || m_room.roomState() != BLRoom::Living)
        return;
    auto manager = BMSDKClient::sharedClient().multiLiveManager();
    const double speaker = manager ? manager->speakerDB() : 0;
    const double mic = manager ? manager->micDB() : 0;
    const double level = m_isAnchor ? mic : speaker;
    if (isSpeaking(level))
        m_infoView->startSpeakingAnimation();
    else
        m_infoView->stopSpeakingAnimation();
}


#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Services/BLLiveRoomBackend.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLToast.h"
#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLHeadFramesCache.h"
#include "BLUI/Live/BLLiveInfomationView.h"
#include "BLUI/Live/BLLiveRoomSender.h"
#include "platform/IdleTimer.h"
#include "platform/Timer.h"
#include "platform/ui/Application.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMSDKClient.h"

#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

// The relay publishes only to an RTMP address.
bool isPushAddress(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps");
}

QList<QPointer<BLLiveViewController>>& openScreens()
{
    static QList<QPointer<BLLiveViewController>> screens;
    return screens;
}

} // namespace

BLLiveViewController* BLLiveViewController::newest()
{
    auto& screens = openScreens();
    for (auto it = screens.crbegin(); it != screens.crend(); ++it)
        if (*it && !(*it)->isClosedDown())
            return *it;
    return nullptr;
}

BLLiveViewController::BLLiveViewController(const BLRoom& room, const std::optional<BLUser>& anchor)
    : m_room(room), m_anchor(anchor)
{
    if (m_room.isAnthor()) {
        m_isAnchor = true;
        m_isPush = true;
    }
    openScreens().removeAll(nullptr);
    openScreens().append(this);
    m_sender = std::make_unique<BLLiveRoomSender>([](const QByteArray& data) {
        if (auto manager = BMSDKClient::sharedClient().imManager())
            manager->sendCumtomMessage(data);
    });
}

BLLiveViewController::~BLLiveViewController()
{
    // Whatever way the screen goes, it goes out of its rooms and closes
    // down once.
    if (m_flow && !m_leftRooms) {
        if (m_isAnchor && m_room.roomState() == BLRoom::NotStarted)
            leaveKeepingChatGroup();
        else
            removeSDKDelegate();
    }
    liveVCWillClosed();
    m_sender.reset();
}

void BLLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLiveViewController"));
    // The speaking ring's frames are decoded meanwhile, off the main thread.
    BLHeadFramesCache::shared().preload();
    platform::IdleTimer::setDisabled(true);
    setStatusBarStyle(StatusBarStyle::LightContent);
    platform::setBackgroundColor(view(), BLColors::kText);

    m_liveService = new BLLiveService(this);
    m_likeNumber = m_room.praiseCount();
    m_diamondNumber = m_room.diamonds();

    BLLiveRoomFlow::Room flowRoom = BLLiveRoomBackend::flowRoom(m_room);
    if (!flowRoom.pushFlow.isEmpty() && !isPushAddress(flowRoom.pushFlow)) {
        spdlog::warn("【直播间】room {} has a push address that is not rtmp or rtmps; no relay", m_room.roomID());
        flowRoom.pushFlow.clear();
    }
    m_backend = std::make_unique<BLLiveRoomBackend>(*m_liveService);
    m_backend->setStartedRoomHandler([this](const BLRoom& room) { m_room = room; });
    m_flow = std::make_unique<BLLiveRoomFlow>(BMSDKClient::sharedClient(), *m_backend, *this, flowRoom);
    m_flow->setSender([this](qint32 type, const std::optional<QJsonValue>& content) { m_sender->send(type, content); });

    setupViews();
    startSignIn();
    setupPicturesAndFollow();

    if (!m_anchor) {
        auto* meService = new BLMeService(this);
        meService->fetchUserInfoWithUser(m_room.anthorUID(), [this](std::optional<BLUser> user, bool success,
                                                                    const QString& message) {
            if (success && user)
                m_anchor = *user;
            else
                BLToast::showToast(message);
        });
    }
    if (!m_isAnchor)
        getGifts();
    observeNotifications();
}

void BLLiveViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QStringLiteral("load_liveroom"));
}

void BLLiveViewController::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    m_activeObserver = platform::ObserverToken(center.addObserver(
        QString::fromUtf8(platform::Application::kDidBecomeActiveNotification),
        [this](const platform::Notification&) { applicationBecomeActive(); }));
    m_tokenErrorObserver = platform::ObserverToken(center.addObserver(
        QString::fromUtf8(BLAPICoreManager::kTokenErrorNotification),
        [this](const platform::Notification&) { tokenErrorAction(); }));
    // Gold bought on the charge page reaches the wallet after the page has
    // closed: the gift panel shows the balance that follows.
    if (!m_isAnchor) {
        m_goldChargedObserver = platform::ObserverToken(
            center.addObserver(QString::fromLatin1(BLPayManager::kGoldChargedNotification),
                               [this](const platform::Notification&) { fetchWalletBalance(); }));
    }
}

bool BLLiveViewController::isHostingOnAir() const
{
    return m_isAnchor && m_room.roomState() == BLRoom::Living;
}

bool BLLiveViewController::isStateTimerRunning() const
{
    return m_timer && m_timer->isValid();
}


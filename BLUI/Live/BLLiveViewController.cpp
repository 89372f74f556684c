/*
 * Builds and starts one live-room screen, for the host or a listener. The constructor records the
 * role and registers the screen in a process-wide list. viewDidLoad builds a backend and a room
 * flow over the live service, then creates the parts and connects their signals to the screen,
 * before the views are built and sign-in starts. The screen owns the backend, flow and parts, and
 * the parts hold the flow by reference, so the flow must exist before they are made. The
 * destructor leaves the rooms unless that already happened, then closes down.
 */
#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Models/BLRoomAnswer.h"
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
#include "platform/IdleTimer.h"
#include "platform/Timer.h"
#include "platform/ui/Application.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMSDKClient.h"

#include <spdlog/spdlog.h>

namespace {

// The analytics events the room reports.
constexpr struct {
    // The event name reported each time the screen is about to appear.
    const char* load = "load_liveroom";
} kLiveRoomEvents;

// Every constructed screen is appended here; an entry turns null once its screen is deleted, and
// null entries are pruned on each construction.
QList<QPointer<BLLiveViewController>>& openScreens()
{
    static QList<QPointer<BLLiveViewController>> screens;
    return screens;
}

} // namespace

BLLiveViewController* BLLiveViewController::newest()
{
    auto& screens = openScreens();
    // Walks from the newest entry backwards, so the most recently constructed screen that still
    // exists and has not closed down wins; returns null when none qualifies.
    for (auto it = screens.crbegin(); it != screens.crend(); ++it)
        if (*it && !(*it)->isClosedDown())
            return *it;
    return nullptr;
}

BLLiveViewController::BLLiveViewController(const BLRoom& room, const std::optional<BLUser>& anchor)
    : m_room(room), m_anchor(anchor)
{
    // A host screen defaults to leaving by popping to the root; setIsPush can still change that
    // afterwards.
    if (m_room.isAnthor()) {
        m_isAnchor = true;
        m_isPush = true;
    }
    // Dropping dead entries first keeps the list from growing with deleted screens.
    openScreens().removeAll(nullptr);
    openScreens().append(this);
}

BLLiveViewController::~BLLiveViewController()
{
    // Whatever way the screen goes, it goes out of its rooms and closes
    // down once.
    if (m_flow && !m_leftRooms) {
        // The flow exists only after viewDidLoad. A host whose live has not started keeps its chat
        // group; every other case leaves the audio room and the chat group.
        if (m_isAnchor && m_room.roomState() == BLRoom::NotStarted)
            leaveKeepingChatGroup();
        else
            removeSDKDelegate();
    }
    liveVCWillClosed();
}

void BLLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLiveViewController"));
    // The speaking ring's frames are decoded meanwhile, off the main thread.
    BLHeadFramesCache::shared().preload();
    // Keeps the device awake for as long as the room is shown.
    platform::IdleTimer::setDisabled(true);
    setStatusBarStyle(StatusBarStyle::LightContent);
    platform::setBackgroundColor(view(), BLColors::kText);

    m_liveService = new BLLiveService(this);

    const BLLiveRoomFlow::Room flowRoom = BLLiveRoomBackend::flowRoom(m_room);
    m_backend = std::make_unique<BLLiveRoomBackend>(*m_liveService);
    // When the backend reports a started room, the screen's room becomes what BLRoomAnswer::taken
    // makes of the current and the started room, so later state checks such as isHostingOnAir see
    // the new state.
    m_backend->setStartedRoomHandler([this](const BLRoom& room) { m_room = BLRoomAnswer::taken(m_room, room); });
    m_flow = std::make_unique<BLLiveRoomFlow>(BMSDKClient::sharedClient(), *m_backend, *this, flowRoom);
    // Must follow the flow's creation and precede setupViews, which asks each part for its views.
    makeParts();

    setupViews();
    startSignIn();
    setupPicturesAndFollow();

    // With no host passed in, the host is fetched; a failure only shows a toast and leaves
    // m_anchor empty.
    if (!m_anchor) {
        auto* meService = new BLMeService(this);
        meService->fetchUserInfoWithUser(m_room.anthorUID(), [this](const BLAnswer<BLUser>& answer) {
            if (answer.succeeded() && answer.value)
                m_anchor = *answer.value;
            else
                BLToast::showToast(answer.message);
        });
    }
    // Only a listener loads the gift list.
    if (!m_isAnchor)
        getGifts();
    observeNotifications();
}

// The parts that own their state; the screen routes the flow's news to
// them and answers what they cannot decide alone.
void BLLiveViewController::makeParts()
{
    m_comments = std::make_unique<BLLiveComments>(*m_flow);
    connect(m_comments.get(), &BLLiveComments::commentSent, this, &BLLiveViewController::resetSubviewState);
    connect(m_comments.get(), &BLLiveComments::nameTapped, this, &BLLiveViewController::commentCellDidSelectUser);
    m_likes = std::make_unique<BLLiveLikes>(*m_flow, m_isAnchor, m_room.praiseCount());
    connect(m_likes.get(), &BLLiveLikes::touched, this, &BLLiveViewController::resetSubviewState);
    m_gifts = std::make_unique<BLLiveGifts>(*this, *m_flow,
                                            BLLiveGifts::Room{m_room.roomID(), m_room.anthorUID(), m_room.diamonds()});
    // While the gift panel is shown, the listener's page stops scrolling; the page pointer may be
    // null.
    connect(m_gifts.get(), &BLLiveGifts::panelShown, this, [this] {
        if (m_scrollView)
            m_scrollView->setScrollEnabled(false);
    });
    // Gift lines from the gifts part appear in the comment list.
    connect(m_gifts.get(), &BLLiveGifts::giftLine, m_comments.get(), &BLLiveComments::addLine);
    m_pictures = std::make_unique<BLLivePictures>(*this, *m_flow, m_room, m_isAnchor);
    connect(m_pictures.get(), &BLLivePictures::pictureTapped, this, &BLLiveViewController::contentViewClick);
    m_online = std::make_unique<BLLiveOnline>();
    connect(m_online.get(), &BLLiveOnline::userTapped, this, &BLLiveViewController::clickUser);
}

void BLLiveViewController::viewWillAppear(bool animated)
{
    BLViewController::viewWillAppear(animated);
    BLClick::event(QString::fromLatin1(kLiveRoomEvents.load));
}

void BLLiveViewController::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // The returned tokens are kept as members, so each observation stays attached for as long as
    // the screen holds its token.
    m_activeObserver = platform::ObserverToken(center.addObserver(
        QString::fromUtf8(platform::Application::kDidBecomeActiveNotification),
        [this](const platform::Notification&) { applicationBecomeActive(); }));
    m_tokenErrorObserver = platform::ObserverToken(center.addObserver(
        QString::fromUtf8(BLAPICoreManager::kTokenErrorNotification),
        [this](const platform::Notification&) { tokenErrorAction(); }));
    // Only a listener watches for charges to its balance.
    if (!m_isAnchor)
        m_gifts->observeCharges();
}

bool BLLiveViewController::isHostingOnAir() const
{
    return m_isAnchor && m_room.roomState() == BLRoom::Living;
}

bool BLLiveViewController::isStateTimerRunning() const
{
    // A timer that was created but has since stopped counts as not running.
    return m_timer && m_timer->isValid();
}


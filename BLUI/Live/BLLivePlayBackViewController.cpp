#include "BLUI/Live/BLLivePlayBackViewController.h"

BLLivePlayBackViewController::BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user)
    : m_room(room)
    , m_user(user)
{
}

BLLivePlayBackViewController::~BLLivePlayBackViewController() = default;

void BLLivePlayBackViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLivePlayBackViewController"));
}

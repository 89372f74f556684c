#include "BLUI/Live/BLLiveViewController.h"

BLLiveViewController::BLLiveViewController(const BLRoom& room, const std::optional<BLUser>& anchor)
    : m_room(room)
    , m_anchor(anchor)
{
}

BLLiveViewController::~BLLiveViewController() = default;

void BLLiveViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLiveViewController"));
}

/*
 * Counts a listener's likes on a replay and shows the running count on the like label. A host's
 * taps are ignored on both paths, the screen touch and the like-area tap. Until roomQueried runs,
 * the count starts at zero and upload sends nothing. After it, the count starts from the room's
 * praise count, and upload sends the total.
 */
#include "BLUI/Live/BLLivePlayBackLikes.h"

#include "BLBusiness/Services/BLLiveService.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Live/BLClikLikeView.h"
#include "platform/ui/Label.h"

BLLivePlayBackLikes::BLLivePlayBackLikes(const Views& views, BLLiveService* liveService, const BLRoom& room,
                                         QObject* parent)
    : QObject(parent)
    , m_likeLabel(views.likeLabel)
    , m_likeArea(views.likeArea)
    , m_liveService(liveService)
    , m_room(room)
{
    // views.likeArea is used without a check, so it must not be null when this object is built.
    m_likeArea->setDelegate(this);
}

void BLLivePlayBackLikes::touch()
{
    // The host check reads m_room, which roomQueried replaces with the answered room.
    if (m_room.isAnthor())
        return;
    if (m_likeArea)
        m_likeArea->createALikeView();
    countLike();
}

void BLLivePlayBackLikes::likeViewCliked()
{
    if (!m_room.isAnthor())
        countLike();
}

void BLLivePlayBackLikes::roomQueried(const BLRoom& room)
{
    m_room = room;
    m_roomLoaded = true;
    // Taps before the answer are replaced by the room's count.
    m_likeNumber = room.praiseCount();
    if (m_likeLabel)
        m_likeLabel->setText(BLString::stringWithCount(room.praiseCount()));
}

void BLLivePlayBackLikes::upload(qint64 roomID)
{
    if (m_roomLoaded && m_liveService)
        m_liveService->uploadLikeNumberWithRoomID(roomID, m_likeNumber, [](const BLAnswer<>&) {});
}

void BLLivePlayBackLikes::countLike()
{
    ++m_likeNumber;
    if (m_likeLabel)
        m_likeLabel->setText(BLString::stringWithCount(m_likeNumber));
}

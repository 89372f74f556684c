#pragma once
// A listener's likes of a replay: each tap on the screen or on the like
// area raises a heart and counts one more on the like pill; the total is
// uploaded once, when the screen closes. The host's taps do nothing.
//
//     auto* likes = new BLLivePlayBackLikes({likeLabel, likeArea}, liveService, room, screen);
//     likes->roomQueried(room);      // the room's own count replaces the taps before it
//     likes->upload(room.roomID());  // on close
//
// Lifetime and threads: main thread; owned by the screen, as is the service
// it uploads with.
#include "BLBusiness/Models/BLRoom.h"
#include "BLUI/Live/BLClikLikeViewDelegate.h"

#include <QObject>
#include <QPointer>

class BLClikLikeView;
class BLLiveService;

namespace platform {
class Label;
} // namespace platform

class BLLivePlayBackLikes : public QObject, public BLClikLikeViewDelegate {
    Q_OBJECT
public:
    struct Views {
        platform::Label* likeLabel = nullptr;
        BLClikLikeView* likeArea = nullptr;
    };

    BLLivePlayBackLikes(const Views& views, BLLiveService* liveService, const BLRoom& room, QObject* parent);

    // A touch on the screen outside its controls: a heart and a like.
    void touch();
    // BLClikLikeViewDelegate: a tap on the like area, whose heart it raises.
    void likeViewCliked() override;

    void roomQueried(const BLRoom& room);
    // Only a total that started from the room's own count is uploaded.
    void upload(qint64 roomID);

    qint64 likeNumber() const { return m_likeNumber; }

private:
    void countLike();

    QPointer<platform::Label> m_likeLabel;
    QPointer<BLClikLikeView> m_likeArea;
    QPointer<BLLiveService> m_liveService;
    BLRoom m_room; // whose host makes no likes
    bool m_roomLoaded = false;
    qint64 m_likeNumber = 0;
};

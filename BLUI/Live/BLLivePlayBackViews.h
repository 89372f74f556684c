#pragma once
// The replay's room as its views show it: the room look-up with its
// progress indicator, the status pill ("回放", the listeners, the host's
// avatar that opens the host's page, the follow button), the diamonds, the
// share and introduction buttons, the close button and the alert of a
// recording not made yet. The screen hears of the looked-up room and of a
// close through the signals.
//
//     auto* views = new BLLivePlayBackViews(screen, layout, room, host);
//     connect(views, &BLLivePlayBackViews::closeRequested, screen, ...);
//     views->queryRoom();
//
// Lifetime and threads: main thread; owned by the screen. The room look-up
// and the follow belong to this part's services, which answer nothing once
// it went; their indicator is the screen's and goes with it.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLFollowButtonRequests.h"

#include <QObject>
#include <QPointer>

#include <optional>

class BLFriendService;
class BLLiveService;
class BLViewController;
struct BLLivePlayBackLayout;
class BLLiveStateView;

namespace platform {
class Label;
class ViewController;
} // namespace platform

class BLLivePlayBackViews : public QObject {
    Q_OBJECT
public:
    BLLivePlayBackViews(BLViewController* screen, const BLLivePlayBackLayout& layout, const BLRoom& room,
                        const std::optional<BLUser>& user);

    void queryRoom();
    // The follow button when the viewer, not the host, does not follow the host.
    void fetchFollowStatus();
    void showPendingRecordingAlert();

    bool viewerIsAnchor() const;
    // The host's page that the avatar opened, while it lives.
    platform::ViewController* hostPage() const { return m_hostPage; }

signals:
    void roomQueried(const BLRoom& room);
    void closeRequested();

private:
    void showRoom(const BLRoom& room);
    void followAnchor();
    void avatarTapped();
    void shareTapped();
    void introduceTapped();
    qint64 anchorUid() const;

    BLViewController* m_screen; // the parent
    // The room look-up and the follow calls: children of this part.
    BLLiveService* m_liveService;
    BLFriendService* m_friendService;
    BLFollowButtonRequests m_followRequests;
    QPointer<BLLiveStateView> m_stateView;
    QPointer<platform::Label> m_diamondLabel;
    QPointer<platform::ViewController> m_hostPage;
    BLRoom m_room;
    std::optional<BLUser> m_user;
};

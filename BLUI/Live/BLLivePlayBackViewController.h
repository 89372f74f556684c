#pragma once
// The replay of an ended live: its recording as sound through the
// platform's movie player, the host's pictures at the moments the host
// showed them, and around them the status pill ("回放", the listeners), the
// like and diamond totals, the progress bar, play/pause, share,
// introduction and close. A listener's taps on the screen are likes,
// uploaded as one total when the screen closes.
//
//     auto* screen = new BLLivePlayBackViewController(room, host);   // host may be absent
//     screen->setIsPush(true);              // leaving pops to the root, else dismisses
//     screen->setCloseBlock([] { ... });    // run on close instead of either
//
// The screen is a router between parts that each own their state and
// answer their own views (BLLivePlayBackLayout makes the views):
// BLLivePlayBackViews (the room look-up, the pill, follow, share,
// introduction, close), BLLivePlayBackPlayer (the player, the tick, the
// play button, the seek), BLLivePlayBackPictures (the records and the
// picture in step) and BLLivePlayBackLikes (the likes and their upload).
// The operations below the parts' readers forward to the part that owns them.
//
// It is a room screen to the router: only one room screen is open at a
// time, so opening another room leaves the replay (its player stops) and
// takes it off its stack.
//
// Lifetime and threads: main thread. The parts are made in viewDidLoad and
// go with the screen; the player part stops the tick and the player on
// close and whenever the screen goes (popped, or dropped with its root at
// the end of the login). A replay covered by another page pauses, but for
// the host's page it opened itself, under which it plays on.
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLLiveRoomScreen.h"

#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <functional>
#include <optional>

class BLLivePlayBackLikes;
class BLLivePlayBackPictures;
class BLLivePlayBackPlayer;
class BLLivePlayBackViews;

class BLLivePlayBackViewController : public BLViewController, public BLLiveRoomScreen {
    Q_OBJECT
public:
    BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // BLLiveRoomScreen: the replay is never on air; leaving it uploads the
    // likes and stops the player as its close does, without moving.
    qint64 liveRoomID() const override { return m_room.roomID(); }
    bool isHostingOnAir() const override { return false; }
    void leaveLiveRoom() override;
    // A touch outside the controls: a like.
    void touchesBegan(QMouseEvent* event) override;

    // The room and its host, given at creation; the room look-up replaces
    // the room with the fresh one. The parts are made with them when the
    // view loads, so the setters act before that only (after it they log
    // and change nothing, which keeps the likes on the room shown).
    const BLRoom& room() const { return m_room; }
    void setRoom(const BLRoom& room);
    const std::optional<BLUser>& user() const { return m_user; }
    void setUser(const std::optional<BLUser>& user);
    // Decides how the screen leaves when no close callback is set: pushed
    // (true from creation; the router sets it) pops the stack to its root,
    // else the presented stack is dismissed.
    bool isPush() const { return m_isPush; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    // Run on close instead of leaving the navigation stack.
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> closeBlock) { m_closeBlock = std::move(closeBlock); }

    // The parts, null before the view loads.
    BLLivePlayBackPlayer* player() const { return m_player; }
    BLLivePlayBackPictures* pictures() const { return m_pictures; }

    // The progress bar's drag, answered by the player.
    void beginDrag();
    void endDragWithCurrent(qint64 current);
    void valueChanged(double value);
    void playOrPauseButtonDidClicked();
    void playButtonState(bool showPlay);
    // The record fetch with the recording's length in minutes, and the
    // timeline step at a playback time in seconds.
    void fetchPlaybackData(double minutes);
    void showPlaybackData(double seconds);
    void setPPTImageReocrd(const BLRecord& record);
    void setpptImageViewShowAndUserInfoViewHide(bool show);

private:
    void roomQueried(const BLRoom& room);
    void close();
    // Uploads the likes and stops the player, once.
    bool stopOnce();

    BLRoom m_room;
    std::optional<BLUser> m_user;
    bool m_isPush = true;
    std::function<void()> m_closeBlock;
    bool m_closed = false;
    // Children of the screen, made with its view.
    BLLivePlayBackViews* m_views = nullptr;
    BLLivePlayBackPlayer* m_player = nullptr;
    BLLivePlayBackPictures* m_pictures = nullptr;
    BLLivePlayBackLikes* m_likes = nullptr;
};

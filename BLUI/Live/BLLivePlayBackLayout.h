#pragma once
// The replay's views, made in the order in which they stack, with nothing
// wired to them yet: each part of the playback screen takes the views it
// owns and answers them (BLLivePlayBackViews, BLLivePlayBackPlayer,
// BLLivePlayBackPictures, BLLivePlayBackLikes).
//
//     const BLLivePlayBackLayout layout = BLLivePlayBackLayout::build(view(), room, host);
//     new BLLivePlayBackPlayer({layout.progressView, layout.playButton, layout.loadingView}, this);
//
// The pointers are the view's children and live as long as it; the count
// labels are empty and the play button disabled until the room look-up
// answers. Main thread only.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <optional>

class QWidget;
class BLClikLikeView;
class BLLiveProgressView;
class BLLiveShowPictureView;
class BLLiveStateView;
class BLLoadingView;

namespace platform {
class Button;
class Label;
} // namespace platform

struct BLLivePlayBackLayout {
    BLLiveShowPictureView* pictureView = nullptr;
    QWidget* userInfoView = nullptr; // the host layer: ring, avatar, title, name
    BLLiveStateView* stateView = nullptr;
    platform::Label* likeLabel = nullptr;
    platform::Label* diamondLabel = nullptr;
    platform::Button* closeButton = nullptr;
    BLLiveProgressView* progressView = nullptr;
    BLClikLikeView* likeArea = nullptr;
    platform::Button* playButton = nullptr;
    platform::Button* shareButton = nullptr;
    platform::Button* introduceButton = nullptr;
    BLLoadingView* loadingView = nullptr;

    static BLLivePlayBackLayout build(QWidget* view, const BLRoom& room, const std::optional<BLUser>& user);

private:
    void addBackground(QWidget* view, const QString& avatar);
    void addPictureView(QWidget* view);
    void addUserInfoView(QWidget* view, const BLRoom& room, const std::optional<BLUser>& user);
    void addStateView(QWidget* view, const QString& avatar);
    void addCountPills(QWidget* view);
    void addCloseButton(QWidget* view);
    void addProgressAndLikeArea(QWidget* view, bool isAnchor);
    void addButtons(QWidget* view);
};

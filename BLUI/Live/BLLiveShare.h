#pragma once
// How the room's pages hand a room to the share sheet: the page message of
// a room (the host's avatar, the title, the introduction, the room id),
// shown over a screen by the presenter installed here. Until the sheet is
// wired in, the default presenter only logs that a share was asked for;
// tests install a recording presenter.
#include <QString>

#include <functional>

class BLViewController;

namespace BLLiveShare {

struct PageMessage {
    QString imageURL;
    QString title;
    QString desc;
    qint64 roomID = 0;
};

using Presenter = std::function<void(BLViewController* screen, const PageMessage& message)>;

// nullptr restores the default presenter.
void setPresenter(Presenter presenter);
void showSocialViewWithMessage(BLViewController* screen, const PageMessage& message);

} // namespace BLLiveShare

#pragma once
// The playback screen of an ended live. The router makes it with the room
// and its host and hands it the close callback; the player, the pictures in
// step and the controls come with the playback screens.
#include "BLUI/Common/BLViewController.h"

#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <functional>
#include <optional>

class BLLivePlayBackViewController : public BLViewController {
    Q_OBJECT
public:
    BLLivePlayBackViewController(const BLRoom& room, const std::optional<BLUser>& user);
    ~BLLivePlayBackViewController() override;

    void viewDidLoad() override;

    const BLRoom& room() const { return m_room; }
    const std::optional<BLUser>& user() const { return m_user; }

    // YES from the constructor; decides how the screen leaves when no close
    // callback is set.
    bool isPush() const { return m_isPush; }

    // Run on close instead of leaving the navigation stack.
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> closeBlock) { m_closeBlock = std::move(closeBlock); }

private:
    BLRoom m_room;
    std::optional<BLUser> m_user;
    bool m_isPush = true;
    std::function<void()> m_closeBlock;
};

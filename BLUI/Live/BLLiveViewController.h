#pragma once
// The live room screen of one room, for its host or a listener. The router
// makes it with the room and its host, marks it pushed and hands it the
// close callback; entering, the room's views and leaving come with the live
// room screens.
#include "BLUI/Common/BLViewController.h"

#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <functional>
#include <optional>

class BLLiveViewController : public BLViewController {
    Q_OBJECT
public:
    BLLiveViewController(const BLRoom& room, const std::optional<BLUser>& anchor);
    ~BLLiveViewController() override;

    void viewDidLoad() override;

    const BLRoom& room() const { return m_room; }
    const std::optional<BLUser>& anchor() const { return m_anchor; }

    bool isPush() const { return m_isPush; }
    void setIsPush(bool isPush) { m_isPush = isPush; }

    // Run on leaving instead of popping or dismissing.
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> closeBlock) { m_closeBlock = std::move(closeBlock); }

private:
    BLRoom m_room;
    std::optional<BLUser> m_anchor;
    bool m_isPush = false;
    std::function<void()> m_closeBlock;
};

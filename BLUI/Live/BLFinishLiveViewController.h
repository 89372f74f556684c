#pragma once
// The page after the end of a live, for the host ("直播结束") and listeners
// ("直播已结束"): the duration as the server wrote it, the host's avatar and
// name on a card with three figures (listeners, likes, diamonds), and two
// buttons: share the room, and back to the first page.
//
//     auto* finish = new BLFinishLiveViewController(liveEnd, room, anchor);
//     finish->setIsPush(isPush());   // false: leaving dismisses the presented stack
//     navigationController()->pushViewController(finish, true);
//
// At load it looks the room up again; a fresh room refills the figures, a
// failed look-up changes nothing.
#include "BLBusiness/Models/BLLiveEnd.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLInfoView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>

#include <functional>


class BLFinishLiveViewController : public BLViewController {
    Q_OBJECT
public:
    // Distances that change with the screen's height.
    struct Metrics {
        double titleAboveCard;
        double figuresAboveCardBottom;
        double buttonsBelowCard;
        double cardHeight;
        double titleFontSize;
    };
    static Metrics metricsForScreenHeight(double height);

    BLFinishLiveViewController(const BLLiveEnd& liveEnd, const BLRoom& room, const BLUser& user);
    ~BLFinishLiveViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    bool isPush() const { return m_isPush; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    const std::function<void()>& closeBlock() const { return m_closeBlock; }
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }

    const BLRoom& room() const { return m_room; }
    const BLLiveEnd& liveEnd() const { return m_liveEnd; }

    // Fills the texts from the figures and the room (on the main thread).
    void setupDataForView();

private:
    void setupViews();
    void queryRoom();
    void share();
    void closeWithBlock();

    bool m_isPush = true;
    std::function<void()> m_closeBlock;
    QPointer<platform::Label> m_liveEndTipLabel;
    QPointer<platform::Label> m_countTimeLabel;
    BLLiveEnd m_liveEnd;
    BLRoom m_room;
    BLUser m_user;
    QPointer<platform::ImageView> m_bgImageView;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::ImageView> m_headImageView;
    QPointer<BLInfoView> m_audienceView;
    QPointer<BLInfoView> m_praiseView;
    QPointer<BLInfoView> m_diamondsView;
};

#pragma once
// The received-gift strip of the live room: at most two rows of the
// latest gifts (BLReceiveGiftCell), fed from a queue. Every 3.0 s the
// oldest gift leaves; when none is left the strip hides itself.
//
//     auto* strip = new BLReceiveGiftView;   // hidden by its owner
//     strip->receiveGift(gift);              // shown; the drops start
//     strip->close();                        // the room closes down
//
// The drop timer starts with the first gift of a burst and is never
// restarted while it runs, so gifts leave strictly in arrival order, one
// per tick; a gift that arrives while two wait shows once they have left
// the first two places. Nothing limits the queue.
//
// The banner mode (showOneGift / stopOneGift) slides one gift at a time in
// from the left instead; the room does not use it.
//
// Lifetime and threads: main thread. The timer runs on the shared clock
// (tests drive it with a ManualTime) from the first gift until the queue
// is empty or close() is called, the last call the strip receives.
#include "BLBusiness/Models/BLGoods.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace platform {
class Timer;
}
class BLShowReceiveGiftView;

class BLReceiveGiftView : public platform::View,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kDropSeconds = 3.0;
    static constexpr double kRowHeight = 52;
    static constexpr double kTableHeight = 200;
    static constexpr int kVisibleRows = 2;
    static constexpr double kBannerWidth = 250;
    static constexpr double kBannerSeconds = 1.0;

    explicit BLReceiveGiftView(QWidget* parent = nullptr);
    ~BLReceiveGiftView() override;

    void receiveGift(const BLGoods& gift);
    void close();

    // Banner mode.
    void showOneGift();
    void stopOneGift(BLShowReceiveGiftView* banner);
    bool isShowing() const { return m_showing; }

    const QList<BLGoods>& giftArray() const { return m_giftArray; }
    platform::TableView* gitTableView() const { return m_gitTableView; }
    bool isTimerRunning() const;
    bool hasTimer() const { return m_timer != nullptr; }

    // Tells shownChanged when the strip appears or goes.
    void setVisible(bool visible) override;

    // TableViewDataSource
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    // TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

signals:
    // The first gift of a burst showed the strip, or the last one left.
    void shownChanged(bool shown);

private:
    void reloadGiftTableView();
    void reloadAndScroll();

    std::unique_ptr<platform::Timer> m_timer;
    QPointer<platform::TableView> m_gitTableView;
    QList<BLGoods> m_giftArray;
    bool m_showing = false;
};

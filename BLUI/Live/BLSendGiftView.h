#pragma once
// The listener's gift panel: over a transparent full-screen cover, a sheet
// 220 points high slides up from the bottom edge with a paged grid of the
// gifts on sale (eight to a page, two rows of four, read row by row), a
// page control, the charge button with the gold balance, and the send
// button. The panel places no order: it hands the selected gift to its
// delegate and asks it to open the charge page.
//
//     auto* panel = new BLSendGiftView;          // hidden, full screen
//     panel->setDelegate(screen);
//     platform::addSubview(screen->view(), panel);
//     panel->showWithBlock([=] { panel->updateGiftsWithArray(gifts); });
//     panel->updateWalletWith(gold);             // "充值：500金币"
//
// The selection is by identity: the panel keeps its own record of each
// gift handed in, so two equal gifts are still two slots. A new list, a
// hand-over to the delegate or a second tap on the selected gift clear it.
//
// Lifetime and threads: main thread. From creation until it is destroyed
// the panel observes "kBLLoginSuccessedNotificationKey" and asks for the
// wallet balance then; the answer may come on another thread and is
// applied on the main thread while the panel exists and its user is still
// the one signed in.
#include "BLUI/Live/BLSendGiftViewDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class BLGoods;

class BLSendGiftView : public platform::View,
                       public platform::CollectionViewDataSource,
                       public platform::CollectionViewDelegate {
    Q_OBJECT
public:
    // One slot of a page: a gift, or none for an empty place.
    using Entry = std::shared_ptr<const BLGoods>;
    using Page = QList<Entry>;

    static constexpr double kHeight = 220;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr int kItemsPerPage = 8;
    static constexpr int kPlaceholderCount = 10;
    static constexpr double kGridBottomGap = 50;
    static constexpr double kItemSpacing = 6;
    static constexpr double kSideInset = 12;
    static constexpr double kTopInset = 2;
    static constexpr const char* kChargeTitle = "充值";
    static constexpr const char* kWalletFormat = "充值：%@金币";
    static constexpr const char* kSendTitle = "发送";
    static constexpr const char* kNoGiftSelected = "请选择要送的礼物";
    static constexpr const char* kChargeIcon = "icon_bro_connect_guest_recharge_n";

    explicit BLSendGiftView(QWidget* parent = nullptr);
    ~BLSendGiftView() override;

    BLSendGiftViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(BLSendGiftViewDelegate* delegate) { m_delegate = delegate; }

    void showWithBlock(std::function<void()> completion = {});
    void hide();
    void updateGiftsWithArray(const QList<BLGoods>& gifts);
    void updateWalletWith(qint64 gold);
    // Asks the goods service for the balance and shows it.
    void updateWallet();
    static double viewHeight() { return kHeight; }

    // Slot k of a page holds page item k / 2 + (k % 2) * 4: the grid fills
    // a page column by column, so the page reads row by row.
    static QList<Page> sortData(const QList<Entry>& gifts);
    // The line spacing that makes a page one screen of this width wide.
    static double lineSpacing(double screenWidth);

    const QList<Page>& resultArray() const { return m_resultArray; }
    int section() const { return int(m_section); }
    // The selected gift, or null.
    const BLGoods* selectedGift() const { return m_gift.get(); }
    platform::CollectionView* collectionView() const { return m_collectionView; }
    platform::PageControl* pageControl() const { return m_pageControl; }
    platform::Button* purchaseButton() const { return m_purchaseButton; }
    platform::Button* sendButton() const { return m_sendButton; }
    platform::View* wrapperView() const { return m_wrapperView; }
    platform::Control* coverControl() const { return m_coverControl; }

    // CollectionViewDataSource
    int numberOfSectionsInCollectionView(platform::CollectionView* collectionView) override;
    int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
    platform::CollectionViewCell* cellForItemAtIndexPath(platform::CollectionView* collectionView,
                                                         const platform::IndexPath& indexPath) override;
    // CollectionViewDelegate
    void didSelectItemAtIndexPath(platform::CollectionView* collectionView,
                                  const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;

private:
    void setupViews();
    void setupGrid();
    void setupTabView();
    void setGiftEntries(const QList<Entry>& entries);
    Entry entryAt(const platform::IndexPath& indexPath) const;
    void sendButtonClicked();
    void purchaseButtonClicked();

    platform::WeakDelegate<BLSendGiftViewDelegate> m_delegate;
    QList<Entry> m_giftArray;
    QList<Page> m_resultArray;
    QPointer<platform::CollectionView> m_collectionView;
    QPointer<platform::View> m_tabView;
    QPointer<platform::PageControl> m_pageControl;
    double m_section = 0;
    Entry m_gift;
    QPointer<platform::Button> m_purchaseButton;
    QPointer<platform::Button> m_sendButton;
    QPointer<platform::View> m_wrapperView;
    QPointer<platform::Control> m_coverControl;
    platform::ObserverToken m_loginObserver;
};

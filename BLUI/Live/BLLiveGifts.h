#pragma once
// The live room's gifts: a listener's gift panel, the balance check, the
// order and its announcement (220), and on every screen the received-gift
// strip and the room's diamond count.
//
// Lifetime and threads: main thread; owned by the room screen, which it
// asks for its navigation and its view (toasts, the charge page). It is
// the delegate of its panel. Answers that may come after the room went
// hold the part in a QPointer.
#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLUI/Live/BLSendGiftViewDelegate.h"
#include "platform/NotificationCenter.h"
#include "realtime/BLRoomMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class BLLiveRoomFlow;
class BLReceiveGiftView;
class BLSendGiftView;
class BLViewController;
namespace platform {
class Label;
}

class BLLiveGifts final : public QObject, public BLSendGiftViewDelegate {
    Q_OBJECT
public:
    struct Room {
        qint64 roomID = 0;
        qint64 anchorUid = 0;
        qint64 diamonds = 0;
    };
    BLLiveGifts(BLViewController& screen, BLLiveRoomFlow& flow, Room room, QObject* parent = nullptr);

    // The strip sits above the comment list; the panel over the whole room.
    void setupReceiveGiftView(QWidget* parent, QWidget* commentList);
    void setupGiftView(QWidget* parent);
    void setCountLabel(platform::Label* label) { m_diamondCountLabel = label; }
    // Gold bought on the charge page reaches the wallet after the page has
    // closed: the panel shows the balance the charge brings (or reads it
    // again), and a read sent before the charge no longer moves it back.
    // Only the signed-in user's charges and balances reach it.
    void observeCharges();
    // The room closes down: the strip stops and no charge is observed.
    void close();

    void getGifts();
    void giftItemClicked();
    void showSendGiftView();
    void showeSendGiftViewWithRequest();
    // BLSendGiftViewDelegate
    void sendButtonClikedWithGift(const BLGoods& gift) override;
    void goToChargeView() override;
    // A gift announced in the room.
    void receivedGift(const BLRoomMessage::Verdict& verdict);
    void updateDimondNumber(qint64 count);

    const QList<BLGoods>& giftsArray() const { return m_giftsArray; }
    qint64 goldCount() const { return m_goldCount; }
    qint64 diamondNumber() const { return m_diamondNumber; }
    BLSendGiftView* giftView() const { return m_giftView; }
    BLReceiveGiftView* receiveGiftView() const { return m_receiveGiftView; }

signals:
    // The panel opened: the room's page stays put under it.
    void panelShown();
    // A gift was shown: its line for the comment list.
    void giftLine(const BLMessage& message, const QString& line);

private:
    void loadGifts(std::function<void()> then);
    void fetchWalletBalance();
    // The balance known, in the check and on the panel's charge button,
    // and the moment as of which it is known (BLBalanceAnswer).
    void showGold(qint64 gold, BLBalanceAnswer::Moment asOf);
    void showChargeAlert();
    void giftBought(BLGoods gift, const BLPayManager::GiftGold& answered);
    void takeGiftGold(qint64 price, const BLPayManager::GiftGold& answered);

    BLViewController& m_screen;
    BLLiveRoomFlow& m_flow;
    const Room m_room;
    QList<BLGoods> m_giftsArray;
    qint64 m_goldCount = 0;
    // The read the count comes from was sent then, or the order whose
    // answer brought it; a charge notice makes it its own moment.
    BLBalanceAnswer::Moment m_goldAsOf = 0;
    qint64 m_diamondNumber = 0;
    QPointer<BLSendGiftView> m_giftView;
    QPointer<BLReceiveGiftView> m_receiveGiftView;
    QPointer<platform::Label> m_diamondCountLabel;
    platform::ObserverToken m_goldChargedObserver;
};

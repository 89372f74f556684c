#include "BLUI/Live/BLLiveGifts.h"

#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Pay/BLPayManager.h"
#include "BLBusiness/Services/BLGoodsService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSString+BL.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLReceiveGiftView.h"
#include "BLUI/Live/BLSendGiftView.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Wallet/BLChargeViewController.h"
#include "BLUI/Wallet/BLWalletBalance.h"
#include "platform/Dispatch.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Label.h"
#include "realtime/BLLiveRoomFlow.h"

#include <QJsonObject>

#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>

namespace {

// The look: sizes and gaps in points and the texts shown.
constexpr struct {
    double stripLeft = 12;
    double stripWidth = 248;
    double stripHeight = 104;
    double stripAboveComments = 12;

    const char* alertTitle = "余额不足";
    const char* alertMessage = "当前余额不足，充值才能继续送礼，是否去充值？";
    const char* alertCancel = "取消";
    const char* alertCharge = "充值";
    // The charge button's place: the first is the cancel button.
    int chargeButtonIndex = 1;
    const char* giftLine = "我送了播主一个%@";
} kLiveGiftsStyle;

// The analytics events the gift panel reports.
constexpr struct {
    const char* gift = "click_liveroom_gift";
} kLiveGiftsEvents;

// The gift message's fields, apart from the look.
constexpr struct {
    const char* name = "name";
    const char* pic = "pic";
    const char* price = "price";
} kLiveGiftsFields;

// A price from the room: a whole number of gold coins, 0 when it is
// missing, not a number or negative.
qint64 giftPrice(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double price = value.toDouble();
    if (!std::isfinite(price) || price <= 0)
        return 0;
    if (price >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return value.toInteger(qint64(price));
}

// The room's diamond count only grows, and stops at the largest count.
qint64 addSaturating(qint64 count, qint64 more)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(count, more, &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

} // namespace

BLLiveGifts::BLLiveGifts(BLViewController& screen, BLLiveRoomFlow& flow, Room room, QObject* parent)
    : QObject(parent), m_screen(screen), m_flow(flow), m_room(room), m_diamondNumber(room.diamonds)
{
}

void BLLiveGifts::setupReceiveGiftView(QWidget* parent, QWidget* commentList)
{
    auto* strip = new BLReceiveGiftView;
    platform::setBackgroundColor(strip, Qt::transparent);
    // The rows only show; a tap on them belongs to what lies below (the
    // like area reaches under the strip on narrow screens).
    platform::setUserInteractionEnabled(strip, false);
    platform::addSubview(parent, strip);
    platform::Constraints::make(strip)
        .left(kLiveGiftsStyle.stripLeft)
        .bottom(platform::topOf(commentList), -kLiveGiftsStyle.stripAboveComments)
        .size(kLiveGiftsStyle.stripWidth, kLiveGiftsStyle.stripHeight);
    strip->hide();
    m_receiveGiftView = strip;
}

void BLLiveGifts::setupGiftView(QWidget* parent)
{
    auto* panel = new BLSendGiftView;
    panel->setDelegate(this);
    platform::addSubview(parent, panel);
    m_giftView = panel;
}

void BLLiveGifts::observeCharges()
{
    m_goldChargedObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLPayManager::kGoldChargedNotification), [this](const platform::Notification& charged) {
            if (!BLPayManager::isChargeOf(charged, BLUserInfo::uid()))
                return;
            // Newer than every gift order sent before it: the count it
            // brings may have their prices off already.
            const BLBalanceAnswer::Moment now = BLBalanceAnswer::readSent();
            if (const std::optional<qint64> gold = BLPayManager::chargedGold(charged)) {
                showGold(*gold, now);
            } else {
                m_goldAsOf = now;
                fetchWalletBalance();
            }
        }));
}

void BLLiveGifts::close()
{
    if (m_receiveGiftView)
        m_receiveGiftView->close();
    m_goldChargedObserver.reset();
}

// ---- The gift list and the balance ---------------------------------------------------

void BLLiveGifts::getGifts()
{
    loadGifts({});
}

// The gift list, forced past the service's version filter; a failure shows
// the service's message.
void BLLiveGifts::loadGifts(std::function<void()> then)
{
    QPointer<BLLiveGifts> self(this);
    BLGoodsService::fetchGiftDataWithForce(true, [self, then](const BLAnswer<QList<BLGoods>>& answer) {
        platform::dispatch::onMain([self, then, answer] {
            if (!self)
                return;
            if (!answer.succeeded())
                return BLToast::showToast(answer.message, self->m_screen.view());
            self->m_giftsArray = answer.value.value_or(QList<BLGoods>());
            if (then)
                then();
        });
    });
}

void BLLiveGifts::fetchWalletBalance()
{
    QPointer<BLLiveGifts> self(this);
    BLGoodsService::fetchWalletBalanceWithCallback([self](const BLAnswer<BLGoodsService::Balance>& answer) {
        // A failed answer leaves the last known balance.
        if (!answer.succeeded() || !answer.value)
            return;
        platform::dispatch::onMain([self, balance = *answer.value] {
            // Taken on the main thread, in order with the charge notices.
            if (const std::optional<qint64> gold = BLWalletBalance::goldToShow(balance); self && gold)
                self->showGold(*gold, balance.sent);
        });
    });
}

void BLLiveGifts::showGold(qint64 gold, BLBalanceAnswer::Moment asOf)
{
    m_goldCount = gold;
    m_goldAsOf = asOf;
    if (m_giftView)
        m_giftView->updateWalletWith(gold);
}

// ---- The panel ----------------------------------------------------------------------------

// The listener's tool bar entry.
void BLLiveGifts::giftItemClicked()
{
    BLClick::event(QString::fromLatin1(kLiveGiftsEvents.gift));
    showSendGiftView();
}

void BLLiveGifts::showSendGiftView()
{
    if (!m_giftView)
        return;
    if (m_giftsArray.isEmpty()) {
        showeSendGiftViewWithRequest();
    } else {
        QPointer<BLLiveGifts> self(this);
        m_giftView->showWithBlock([self] {
            if (!self || !self->m_giftView)
                return;
            self->m_giftView->updateGiftsWithArray(self->m_giftsArray);
            self->fetchWalletBalance();
        });
    }
    // The page stays put under the panel until a tap on the content.
    emit panelShown();
}

void BLLiveGifts::showeSendGiftViewWithRequest()
{
    QPointer<BLLiveGifts> self(this);
    m_giftView->showWithBlock([self] {
        if (!self)
            return;
        self->loadGifts([self] {
            if (self && self->m_giftView)
                self->m_giftView->updateGiftsWithArray(self->m_giftsArray);
        });
        self->fetchWalletBalance();
    });
}

// ---- Sending ---------------------------------------------------------------------------------

void BLLiveGifts::sendButtonClikedWithGift(const BLGoods& gift)
{
    // Before the first wallet answer the known balance is 0.
    if (m_goldCount < gift.price())
        return showChargeAlert();
    QPointer<BLLiveGifts> self(this);
    BLPayManager::sharedManager().buyGift(
        gift.ID(), m_room.roomID, m_room.anchorUid,
        [self, gift](bool succeeded, const std::optional<QString>&, const BLPayManager::GiftGold& answered) {
            platform::dispatch::onMain([self, gift, succeeded, answered] {
                if (!self)
                    return;
                if (succeeded)
                    return self->giftBought(gift, answered);
                // A failed order shows nothing here, but its answer may be
                // lost after the service took the gold: the count is read
                // again rather than left at one the service no longer holds.
                self->fetchWalletBalance();
            });
        });
}

void BLLiveGifts::showChargeAlert()
{
    auto* alert = new BLAlertView(BLFormatText::localized(kLiveGiftsStyle.alertTitle),
                                  BLFormatText::localized(kLiveGiftsStyle.alertMessage), nullptr,
                                  BLFormatText::localized(kLiveGiftsStyle.alertCancel),
                                  {BLFormatText::localized(kLiveGiftsStyle.alertCharge)});
    QPointer<BLLiveGifts> self(this);
    alert->setEventCallback([self](int kind, int buttonIndex) {
        if (self && kind == BLAlertView::kEventClicked && buttonIndex == kLiveGiftsStyle.chargeButtonIndex)
            self->goToChargeView();
    });
    alert->show();
}

// The order went through: the room hears of it when the gift can be shown.
// The balance drops in any case, also for a gift without a name or a
// picture that is not announced: the service has taken the gold, and a
// balance left as it was would let the next gift through the check only
// for the order to be refused.
void BLLiveGifts::giftBought(BLGoods gift, const BLPayManager::GiftGold& answered)
{
    gift.setSender(BLUserInfo::user());
    if (!gift.name().isEmpty() && !gift.pic().isEmpty()) {
        m_flow.sendMessage(BLRoomMessageTypeGift, QJsonObject{{QLatin1String(kLiveGiftsFields.name), gift.name()},
                                                          {QLatin1String(kLiveGiftsFields.pic), gift.pic()},
                                                          {QLatin1String(kLiveGiftsFields.price), gift.price()}});
    } else {
        spdlog::info("【直播间】gift {} has no name or picture; not announced", gift.ID());
    }
    takeGiftGold(gift.price(), answered);
}

// The order's answer is a read sent with the order: its balance shows
// while nothing else moved the buyer's gold since the order went out (a
// charge, another gift answered). Without a balance, the price comes off
// a count from before the order; a later count may have it off already
// (a read sent after the order, a charge notice), and is read again.
void BLLiveGifts::takeGiftGold(qint64 price, const BLPayManager::GiftGold& answered)
{
    const bool newest = BLBalanceAnswer::isCurrent(answered.sent, answered.buyer);
    // Newer than a balance read still on its way, which would give the gold
    // back.
    BLBalanceAnswer::goldSpent(answered.buyer);
    if (!BLWalletBalance::isSignedInUsers(answered.buyer))
        return;
    if (answered.gold && newest)
        showGold(*answered.gold, answered.sent);
    else if (!answered.gold && m_goldAsOf < answered.sent)
        showGold(m_goldCount - price, m_goldAsOf);
    else
        fetchWalletBalance();
}

void BLLiveGifts::goToChargeView()
{
    auto* navigation = m_screen.navigationController();
    if (!navigation)
        return;
    auto* charge = new BLChargeViewController;
    charge->setGoldCount(m_goldCount);
    navigation->pushViewController(charge, true);
}

// ---- A gift announced in the room ---------------------------------------------------------

void BLLiveGifts::receivedGift(const BLRoomMessage::Verdict& verdict)
{
    const QJsonValue content = verdict.object.value(QLatin1String(BLMessage::kKeyContent));
    if (!content.isObject())
        return;
    const QJsonObject fields = content.toObject();
    const BLMessage& message = verdict.message;
    BLUser sender;
    sender.setUid(message.senderID.toLongLong());
    sender.setName(message.senderName);
    sender.setHeadImageURL(message.headImageUrl);
    BLGoods gift;
    gift.setName(fields.value(QLatin1String(kLiveGiftsFields.name)).toString());
    gift.setPic(fields.value(QLatin1String(kLiveGiftsFields.pic)).toString());
    gift.setPrice(giftPrice(fields.value(QLatin1String(kLiveGiftsFields.price))));
    gift.setSender(sender);

    if (m_receiveGiftView)
        m_receiveGiftView->receiveGift(gift);
    m_diamondNumber = addSaturating(m_diamondNumber, gift.price());
    updateDimondNumber(m_diamondNumber);
    emit giftLine(message, BLFormatText::filled(BLFormatText::localized(kLiveGiftsStyle.giftLine), {gift.name()}));
}

void BLLiveGifts::updateDimondNumber(qint64 count)
{
    if (m_diamondCountLabel)
        m_diamondCountLabel->setText(BLString::stringWithCount(count));
}

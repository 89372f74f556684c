/*
 * Serves the goods list, the wallet balance and the three kinds of order, plus the two routes the
 * outside payment service calls. createOrder picks a handler by orderType. A charge verifies a
 * store receipt and credits gold once per new transaction id. A gift moves gold from the sender to
 * the room's host as diamonds in one transaction. A room order stores a pending order in cents and
 * returns signed pay parameters. The payment side then posts signed notices that settle or refund
 * those orders inside a transaction, and it pages through the refunds owed. A room order's status
 * goes from pending to paid, and may then go to refund owed and on to refunded.
 */
#include "devserver/WalletEndpoints.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FormCodec.h"
#include "devserver/PaySign.h"
#include "devserver/PublicUrls.h"
#include "devserver/Rooms.h"
#include "devserver/StoreReceipt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace devserver {

namespace {
// The Base64 text of the largest receipt the client sends (8 MiB).
constexpr int kMaxReceiptChars = (8 * 1024 * 1024 + 2) / 3 * 4;
// These caps are applied to the raw notice fields as they are read, before the signature is
// checked.
constexpr int kMaxNoticeFieldChars = 20;
constexpr int kMaxTradeNoChars = 64;
constexpr int kMaxSignatureChars = 160;
// Refunds owed, told at most this many at a time.
constexpr int kMaxRefundsTold = 100;
} // namespace

// Rooms uses the same order status values under its own names; the build fails if the two sets
// ever differ.
static_assert(WalletEndpoints::kOrderPaid == Rooms::kTicketPaid && WalletEndpoints::kOrderRefundOwed == Rooms::kTicketRefundOwed
              && WalletEndpoints::kOrderRefunded == Rooms::kTicketRefunded);

void WalletEndpoints::registerRoutes()
{
    get("/goods/list", Access::Public, [this](ApiRequest& r) { return goodsList(r); });
    get("/account/balance", Access::User, [this](ApiRequest& r) { return balance(r); });
    post("/order/create", Access::User, [this](ApiRequest& r) { return createOrder(r); });
    // The payment routes are registered on the router directly under the header's fixed paths as
    // public routes; they are vouched for by the signature check in their handlers, not by a user
    // session.
    ctx.router.add(QString::fromLatin1(kPayNoticePath), QHttpServerRequest::Method::Post, Access::Public,
                   [this](ApiRequest& r) { return payNotice(r); });
    ctx.router.add(QString::fromLatin1(kRefundsPath), QHttpServerRequest::Method::Post, Access::Public,
                   [this](ApiRequest& r) { return refundsOwed(r); });
}

// Lists the gold packages in the same order as goodsList. QSaveFile writes to a temporary file, so
// the target is replaced only if commit succeeds; the method returns false when the file cannot be
// opened or committed. For example, a row with golds 60 gets the title "60金币", and its price is
// written as a decimal string.
bool WalletEndpoints::writeStoreCatalogue(Database& db, const QString& path)
{
    QJsonArray products;
    for (const QVariantMap& row : db.rows("SELECT * FROM goods WHERE type_id = ? ORDER BY sort, id", {int(GoldGoods)})) {
        products.append(QJsonObject{{"productId", QString::number(row.value("id").toLongLong())},
                                    {"title", QStringLiteral("%1金币").arg(row.value("golds").toLongLong())},
                                    {"description", row.value("add_golds_desc").toString()},
                                    {"price", QString::number(row.value("price").toLongLong())}});
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
    return file.commit();
}

ApiReply WalletEndpoints::goodsList(ApiRequest& request)
{
    // Only the two goods types are accepted; any other typeId is refused as bad input rather than
    // answered with an empty list.
    const qint64 type = request.integer("typeId");
    if (type != GiftGoods && type != GoldGoods)
        throw ApiError::badInput("typeId");
    QJsonArray list;
    for (const QVariantMap& row : ctx.db.rows("SELECT * FROM goods WHERE type_id = ? ORDER BY sort, id", {type})) {
        list.append(QJsonObject{{"id", row.value("id").toLongLong()},
                                {"typeId", row.value("type_id").toLongLong()},
                                {"name", row.value("name").toString()},
                                {"price", row.value("price").toLongLong()},
                                {"discount", row.value("discount").toLongLong()},
                                {"discountDesc", row.value("discount_desc").toString()},
                                {"golds", row.value("golds").toLongLong()},
                                {"addGolds", row.value("add_golds").toLongLong()},
                                {"addGoldsDesc", row.value("add_golds_desc").toString()},
                                {"pic", ctx.urls.file(row.value("pic").toString())},
                                {"remark", row.value("remark").toString()}});
    }
    return QJsonObject{{"list", list}};
}

ApiReply WalletEndpoints::balance(ApiRequest& request)
{
    // If no user row is found, the balances read as zero rather than raising an error.
    const auto row = ctx.db.row("SELECT gold, diamond FROM users WHERE id = ?", {request.user()});
    return QJsonObject{{"gold", row ? row->value("gold").toLongLong() : 0},
                       {"diamond", row ? row->value("diamond").toLongLong() : 0}};
}

QVariantMap WalletEndpoints::requireGoods(qint64 goodsId, GoodsType type)
{
    const auto goods = ctx.db.row("SELECT * FROM goods WHERE id = ? AND type_id = ?", {goodsId, int(type)});
    if (!goods)
        throw ApiError(Code::NotFound, QStringLiteral("商品不存在"));
    return *goods;
}

ApiReply WalletEndpoints::createOrder(ApiRequest& request)
{
    switch (request.integer("orderType")) {
    case Charge:
        return charge(request);
    case Gift:
        return gift(request);
    case RoomTicket:
        return roomOrder(request);
    default:
        throw ApiError::badInput("orderType");
    }
}

ApiReply WalletEndpoints::charge(ApiRequest& request)
{
    const qint64 goodsId = request.integer("goodsId");
    // Charges accept only pay channel 3, the value written into every charge order row below.
    if (request.integer("payChannel") != 3)
        throw ApiError::badInput("payChannel");
    const QString receipt = request.text("receipt", kMaxReceiptChars);
    const QVariantMap goods = requireGoods(goodsId, GoldGoods);
    const qint64 uid = request.user();

    auto refused = [](const QString& message) {
        ApiReply reply(QJsonObject{{"payStatus", kPayRefused}});
        reply.message = message;
        return reply;
    };
    // A receipt that fails verification yields no value. Both refusals answer with kPayRefused in
    // a normal reply rather than an error.
    const auto transactions = ctx.receipts.verify(receipt);
    if (!transactions)
        return refused(QStringLiteral("收据校验失败"));
    QList<StoreReceipt::Transaction> bought;
    // A receipt may carry several transactions. Only those whose product id is the goods id in
    // decimal, as writeStoreCatalogue publishes it, count, so two purchases of the same package on
    // one receipt are both credited.
    for (const StoreReceipt::Transaction& t : *transactions) {
        if (t.productId == QString::number(goodsId))
            bought.append(t);
    }
    if (bought.isEmpty())
        return refused(QStringLiteral("收据中没有该商品"));

    // Each purchase credits the base golds plus the bonus. For example, golds 60 and add_golds 6
    // give 66 per transaction, so two new transactions credit 132.
    const qint64 golds = goods.value("golds").toLongLong() + goods.value("add_golds").toLongLong();
    qint64 credited = 0;
    qint64 orderId = 0;
    ctx.db.transaction([&] {
        for (const StoreReceipt::Transaction& t : bought) {
            // The unique transaction id makes each purchase count once, for
            // whoever sends it first and however often it is sent again.
            const auto written = ctx.db.exec(
                "INSERT OR IGNORE INTO orders(uid, order_type, goods_id, pay_channel, amount, golds, status,"
                " transaction_id, created_ms) VALUES(?, ?, ?, 3, ?, ?, ?, ?, ?)",
                {uid, int(Charge), goodsId, goods.value("price").toLongLong(), golds, kOrderPaid, t.transactionId,
                 nowMs()});
            // Zero rows affected means this transaction id was already recorded, so it adds
            // nothing to the credit.
            if (written.rowsAffected == 0)
                continue;
            // orderId ends as the last newly inserted order, and stays 0 when every transaction
            // was already recorded.
            orderId = written.lastInsertId;
            credited += golds;
        }
        if (credited > 0)
            ctx.db.exec("UPDATE users SET gold = gold + ? WHERE id = ?", {credited, uid});
    });
    // A repeated receipt still reports settled, with golds 0 and the current balance, so the
    // client can drop the purchase.
    ApiReply reply(QJsonObject{{"payStatus", kPaySettled},
                               {"orderId", orderId},
                               {"golds", credited},
                               {"gold", ctx.db.integer("SELECT gold FROM users WHERE id = ?", {uid})}});
    reply.message = credited > 0 ? QStringLiteral("充值成功") : QStringLiteral("该笔充值已到账");
    return reply;
}

ApiReply WalletEndpoints::gift(ApiRequest& request)
{
    const qint64 goodsId = request.integer("goodsId");
    const qint64 roomId = request.integer("roomId");
    const qint64 receiver = request.integer("receiveId");
    const qint64 uid = request.user();
    const QVariantMap goods = requireGoods(goodsId, GiftGoods);
    const qint64 price = goods.value("price").toLongLong();

    // The room lookup, the balance check, the three balance updates and the order row all run in
    // one transaction.
    const qint64 orderId = ctx.db.transaction([&] {
        const QVariantMap room = ctx.rooms.require(roomId, uid);
        const qint64 host = room.value("uid").toLongLong();
        // receiveId is only checked against the room's host; the order row records the host from
        // the room.
        if (receiver != host)
            throw ApiError(Code::Forbidden, QStringLiteral("礼物只能送给本场播主"));
        if (host == uid)
            throw ApiError(Code::Forbidden, QStringLiteral("不能给自己送礼物"));
        if (ctx.db.integer("SELECT gold FROM users WHERE id = ?", {uid}) < price)
            throw ApiError(Code::Conflict, QStringLiteral("金币不足，请先充值"));
        ctx.db.exec("UPDATE users SET gold = gold - ? WHERE id = ?", {price, uid});
        // Gold spent becomes the same number of diamonds for both the host and the room's total.
        // For example, a price of 10 takes 10 gold from the sender and adds 10 diamonds to the
        // host and to the room.
        ctx.db.exec("UPDATE users SET diamond = diamond + ? WHERE id = ?", {price, host});
        ctx.db.exec("UPDATE rooms SET diamonds = diamonds + ? WHERE id = ?", {price, roomId});
        return ctx.db
            .exec("INSERT INTO orders(uid, order_type, goods_id, room_id, receive_id, amount, golds, status,"
                  " created_ms) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {uid, int(Gift), goodsId, roomId, host, price, price, kOrderPaid, nowMs()})
            .lastInsertId;
    });
    ApiReply reply(QJsonObject{{"orderId", orderId},
                               {"gold", ctx.db.integer("SELECT gold FROM users WHERE id = ?", {uid})}});
    reply.message = QStringLiteral("赠送成功");
    return reply;
}

ApiReply WalletEndpoints::roomOrder(ApiRequest& request)
{
    const qint64 roomId = request.integer("roomId");
    if (request.integer("payChannel") != 2)
        throw ApiError::badInput("payChannel");
    const qint64 uid = request.user();
    const QVariantMap room = ctx.rooms.require(roomId, uid);
    // The room price is a decimal amount, while orders store whole cents. For example, 9.99
    // becomes 999, and 0.004 rounds to 0 and is raised to 1.
    const double price = room.value("price").toDouble();
    if (price <= 0)
        throw ApiError(Code::Conflict, QStringLiteral("免费直播无需购买"));
    if (room.value("uid").toLongLong() == uid)
        throw ApiError(Code::Conflict, QStringLiteral("不能购买自己的直播"));
    if (room.value("paid").toLongLong() != 0)
        throw ApiError(Code::Conflict, QStringLiteral("您已购买该直播"));
    if (!ctx.rooms.sellsTickets(room))
        throw ApiError(Code::Conflict, Rooms::stateRefusal(room.value("status").toLongLong()));
    // A priced live costs at least a cent (prices are whole cents; an older
    // room may have less).
    const qint64 cents = qMax<qint64>(1, qRound64(price * 100));
    // The order starts pending, on pay channel 2, with no trade number; settleRoomOrder sets both
    // when the paid notice arrives.
    const qint64 orderId = ctx.db
                               .exec("INSERT INTO orders(uid, order_type, room_id, pay_channel, amount, status,"
                                     " created_ms) VALUES(?, ?, ?, 2, ?, ?, ?)",
                                     {uid, int(RoomTicket), roomId, cents, kOrderPending, nowMs()})
                               .lastInsertId;
    // The order text the outside payment service is handed unchanged.
    const QByteArray payParams = FormCodec::encode({{"orderId", QString::number(orderId)},
                                                    {"roomId", QString::number(roomId)},
                                                    {"amount", QString::number(cents)},
                                                    {"subject", room.value("title").toString()}});
    // The signed parameters carry the order id, so the payment notice can name the order it
    // settled.
    return QJsonObject{{"orderId", orderId}, {"payParams", ctx.paySign.sign(payParams)}};
}

ApiReply WalletEndpoints::payNotice(ApiRequest& request)
{
    // Checked as sent, before any of it is read.
    const QString orderIdText = request.text("orderId", kMaxNoticeFieldChars);
    const QString tradeNo = request.text("tradeNo", kMaxTradeNoChars);
    const QString amountText = request.text("amount", kMaxNoticeFieldChars);
    const QString status = request.text("status", kMaxNoticeFieldChars);
    // The signature covers the four fields exactly as received; they are parsed as integers only
    // after it has been verified.
    const QByteArray signedText = PaySign::noticeText(orderIdText, tradeNo, amountText, status);
    if (!ctx.paySign.isGenuineNotice(signedText, request.text("sign", kMaxSignatureChars)))
        throw ApiError(Code::Forbidden, QStringLiteral("签名错误"));
    // Trade numbers may hold only ASCII letters, digits, underscores and hyphens.
    static const QRegularExpression tradeForm(QStringLiteral("^[0-9A-Za-z_-]+$"));
    if (!tradeForm.match(tradeNo).hasMatch())
        throw ApiError::badInput("tradeNo");
    if (status != QLatin1String(kNoticePaid) && status != QLatin1String(kNoticeRefunded))
        throw ApiError::badInput("status");
    const qint64 orderId = request.integer("orderId");
    const qint64 amount = request.integer("amount");
    // Each settle or refund runs its checks and its status update inside one transaction.
    ctx.db.transaction([&] {
        if (status == QLatin1String(kNoticePaid))
            settleRoomOrder(orderId, tradeNo, amount);
        else
            refundRoomOrder(orderId, tradeNo, amount);
    });
    return QJsonObject{{"orderId", orderId}};
}

// The refunds owed, for the payment side only: the request is signed with
// the notify secret, as its notices are. Asked, the service first owes
// what is due by now.
ApiReply WalletEndpoints::refundsOwed(ApiRequest& request)
{
    // "after" is the last order id the caller has already seen; 0 starts from the beginning.
    const QString afterText = request.text("after", kMaxNoticeFieldChars);
    if (!ctx.paySign.isGenuineNotice(PaySign::refundsText(afterText), request.text("sign", kMaxSignatureChars)))
        throw ApiError(Code::Forbidden, QStringLiteral("签名错误"));
    const qint64 after = request.integer("after");
    if (after < 0)
        throw ApiError::badInput("after");
    // This runs before the query, so refunds that have just become due are included in this page.
    ctx.rooms.oweRefunds();
    QJsonArray refunds;
    // Pages by order id: at most kMaxRefundsTold owed room orders with ids above "after", in
    // ascending order. The caller passes the largest orderId it received to get the next page.
    // Each reason is the refusal text for the room's current state.
    for (const QVariantMap& row : ctx.db.rows("SELECT o.id, o.trade_no, o.amount, o.room_id, r.status FROM orders o"
                                              " JOIN rooms r ON r.id = o.room_id WHERE o.order_type = ? AND"
                                              " o.status = ? AND o.id > ? ORDER BY o.id LIMIT ?",
                                              {int(RoomTicket), kOrderRefundOwed, after, kMaxRefundsTold})) {
        refunds.append(QJsonObject{{"orderId", row.value("id").toLongLong()},
                                   {"tradeNo", row.value("trade_no").toString()},
                                   {"amount", row.value("amount").toLongLong()},
                                   {"roomId", row.value("room_id").toLongLong()},
                                   {"reason", Rooms::stateRefusal(row.value("status").toLongLong())}});
    }
    return QJsonObject{{"refunds", refunds}};
}

// The payment side gave an owed refund back: once, for the order's trade
// and amount.
void WalletEndpoints::refundRoomOrder(qint64 orderId, const QString& tradeNo, qint64 amount)
{
    const auto order = ctx.db.row("SELECT amount, status, trade_no FROM orders WHERE id = ? AND order_type = ?",
                                  {orderId, int(RoomTicket)});
    if (!order)
        throw ApiError(Code::NotFound, QStringLiteral("订单不存在"));
    // The notice must name the trade number recorded at settlement and the amount the order was
    // made for.
    if (order->value("trade_no").toString() != tradeNo || order->value("amount").toLongLong() != amount)
        throw ApiError(Code::Conflict, QStringLiteral("退款与订单不符"));
    const int status = order->value("status").toInt();
    if (status == kOrderRefunded)
        return; // the same notice again, its first answer lost
    // Only an owed order moves to refunded; a pending order or a plain paid one is refused.
    if (status != kOrderRefundOwed)
        throw ApiError(Code::Conflict, QStringLiteral("该订单无需退款"));
    ctx.db.exec("UPDATE orders SET status = ? WHERE id = ?", {kOrderRefunded, orderId});
}

// A room order is paid once, by one trade, for the amount it was made for,
// and a buyer pays for a room once: a second order of the same room is
// refused, so that the payment side gives that money back. So is an order
// of a live that will not happen (cancelled or expired since the order, or
// ended without a recording to replay): nobody pays for nothing.
void WalletEndpoints::settleRoomOrder(qint64 orderId, const QString& tradeNo, qint64 amount)
{
    const auto order = ctx.db.row("SELECT uid, room_id, amount, status, trade_no FROM orders"
                                  " WHERE id = ? AND order_type = ?",
                                  {orderId, int(RoomTicket)});
    if (!order)
        throw ApiError(Code::NotFound, QStringLiteral("订单不存在"));
    // An order that is no longer pending, with the same trade number, is a repeat and returns
    // quietly, even if it has since become owed or refunded. A different trade number on such an
    // order is a conflict.
    if (order->value("status").toInt() != kOrderPending) {
        // The same notice again, its first answer lost: paid (and maybe
        // owed back since), as it was.
        if (order->value("trade_no").toString() == tradeNo)
            return;
        throw ApiError(Code::Conflict, QStringLiteral("订单已支付"));
    }
    if (order->value("amount").toLongLong() != amount)
        throw ApiError(Code::Conflict, QStringLiteral("支付金额与订单不符"));
    // A pending order has no trade number yet, so any match here belongs to another order.
    if (ctx.db.integer("SELECT COUNT(*) FROM orders WHERE trade_no = ?", {tradeNo}) > 0)
        throw ApiError(Code::Conflict, QStringLiteral("该笔交易已用于其他订单"));
    // This allows one paid order per buyer and room. A later order for the same room is refused
    // here, so its money goes back through the payment side.
    if (ctx.db.integer("SELECT COUNT(*) FROM orders WHERE uid = ? AND room_id = ? AND order_type = ? AND status = ?",
                       {order->value("uid"), order->value("room_id"), int(RoomTicket), kOrderPaid})
        > 0)
        throw ApiError(Code::Conflict, QStringLiteral("您已购买该直播"));
    // The room is looked up as the buyer sees it, and sellsTickets judges its state at the time of
    // the notice, not at the time of the order.
    const auto room = ctx.rooms.find(order->value("room_id").toLongLong(), order->value("uid").toLongLong());
    if (!room)
        throw ApiError(Code::Conflict, QStringLiteral("直播不存在"));
    if (!ctx.rooms.sellsTickets(*room))
        throw ApiError(Code::Conflict, Rooms::stateRefusal(room->value("status").toLongLong()));
    // Recording the trade number here is what lets later repeats and refund notices match this
    // order.
    ctx.db.exec("UPDATE orders SET status = ?, trade_no = ? WHERE id = ?", {kOrderPaid, tradeNo, orderId});
}

} // namespace devserver

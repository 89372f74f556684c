/*
 * Simulates paying an order: each payOrder takes the next outcome from a queue shared by all
 * instances, and uses Paid when the queue is empty. Paid outcomes first post a signed notice to a
 * loopback service, built by noticeBody with a fresh trade number, and fail if the service refuses
 * it. answer then turns the outcome into a result, either for the callback or, for PaidByReturn,
 * as a return URL opened through the application's URL entry.
 */
#include "sdk/pay/DevOutsidePayClient.h"

#include "platform/BoundedReply.h"
#include "platform/Dispatch.h"
#include "platform/Loopback.h"
#include "platform/UrlEntry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QMessageAuthenticationCode>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace sdk::pay {

namespace {

constexpr const char* kStatusCancelled = "6001";
constexpr const char* kDevOutsidePayClientStatusFailed = "4000";
constexpr const char* kMemoPaid = "支付成功";
constexpr const char* kMemoCancelled = "用户中途取消";
constexpr const char* kMemoFailed = "订单支付失败";
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// Outcomes queued by scriptNext, shared by every instance and consumed first-in first-out by
// payOrder; resetScript empties it.
QList<DevOutsidePayClient::Outcome> s_script;

// E.g. resultOf("6001", m) gives {resultStatus: "6001", memo: m}.
QJsonObject resultOf(const char* status, const QString& memo)
{
    return {{OutsidePayClient::kKeyResultStatus, QString::fromLatin1(status)}, {OutsidePayClient::kKeyMemo, memo}};
}

} // namespace

DevOutsidePayClient::DevOutsidePayClient(QUrl serviceRoot, QObject* parent)
    : QObject(parent)
    , m_serviceRoot(std::move(serviceRoot))
{
}

void DevOutsidePayClient::scriptNext(Outcome outcome)
{
    s_script.append(outcome);
}

// The match is exact and case-sensitive; an unknown word queues nothing and returns false.
bool DevOutsidePayClient::scriptNext(const QString& word)
{
    static const QList<std::pair<QString, Outcome>> words{
        {QStringLiteral("paid"), Outcome::Paid},           {QStringLiteral("paidByReturn"), Outcome::PaidByReturn},
        {QStringLiteral("cancelled"), Outcome::Cancelled}, {QStringLiteral("failed"), Outcome::Failed},
        {QStringLiteral("notADictionary"), Outcome::NotADictionary},
    };
    for (const auto& [name, outcome] : words) {
        if (word == name) {
            scriptNext(outcome);
            return true;
        }
    }
    return false;
}

void DevOutsidePayClient::resetScript()
{
    s_script.clear();
}

void DevOutsidePayClient::payOrder(const QString& orderString, const QString& scheme, ResultCallback callback)
{
    const Outcome outcome = s_script.isEmpty() ? Outcome::Paid : s_script.takeFirst();
    // Outcomes that send no notice are answered on a later main-loop turn, so the callback never
    // runs inside payOrder.
    if (outcome != Outcome::Paid && outcome != Outcome::PaidByReturn) {
        platform::dispatch::mainAsync(this, [this, outcome, scheme, callback] {
            answer(outcome, scheme, QString(), callback);
        });
        return;
    }
    // A paid outcome keeps its kind only if the service took the notice. Otherwise it becomes
    // Failed with the service's message, so a refused PaidByReturn reaches the callback instead of
    // a return URL.
    sendNotice(orderString, [this, outcome, scheme, callback](bool taken, const QString& message) {
        answer(taken ? outcome : Outcome::Failed, scheme, taken ? QString::fromUtf8(kMemoPaid) : message, callback);
    });
}

void DevOutsidePayClient::processOrderWithPaymentResult(const QUrl& url, ResultCallback callback)
{
    const QJsonValue result = resultFromUrl(url);
    platform::dispatch::mainAsync(this, [callback, result] {
        if (callback)
            callback(result);
    });
}

void DevOutsidePayClient::sendNotice(const QString& orderString,
                                     std::function<void(bool taken, const QString& message)> done)
{
    // Only the root's scheme, host and port are kept: the path is replaced and any query is
    // dropped.
    QUrl notice = m_serviceRoot;
    notice.setPath(QString::fromLatin1(kNoticePath));
    notice.setQuery(QString());
    // Anything but plain http to a loopback host is refused without sending, and is answered as a
    // failure on a later main-loop turn.
    if (!platform::isLoopbackHost(notice.host()) || notice.scheme() != QLatin1String("http")) {
        qWarning("outside payment: the notice goes to loopback addresses only");
        platform::dispatch::mainAsync(this, [done] { done(false, QString::fromUtf8(kMemoFailed)); });
        return;
    }
    const QByteArray secret = qgetenv(kNotifySecretSetting);
    if (secret.isEmpty())
        qWarning("outside payment: %s is not set; the service will refuse this notice", kNotifySecretSetting);
    QNetworkRequest request(notice);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network.manager().post(request, noticeBody(orderString, newTradeNumber(), secret));
    platform::BoundedReply* answer = platform::BoundedReply::attach(reply, kMaxAnswerBytes);
    connect(answer, &platform::BoundedReply::finished, this, [reply, answer, done] {
        reply->deleteLater();
        const QJsonObject header
            = QJsonDocument::fromJson(answer->body()).object().value(QStringLiteral("h")).toObject();
        // The notice counts as taken only with no transfer error and code 200 in the answer's "h"
        // object. A body that is not JSON, or lacks "h", reads as code 0 and counts as refused.
        const bool taken = reply->error() == QNetworkReply::NoError && header.value(QStringLiteral("code")).toInt() == 200;
        const QString message = header.value(QStringLiteral("msg")).toString();
        done(taken, message.isEmpty() ? QString::fromUtf8(kMemoFailed) : message);
    });
}

QByteArray DevOutsidePayClient::noticeBody(const QString& orderString, const QString& tradeNo,
                                           const QByteArray& notifySecret)
{
    // Only the order text's orderId and amount query items are used; a missing one gives an empty
    // value.
    const QUrlQuery order(orderString);
    const auto pair = [](const char* key, const QString& value) {
        return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
    };
    // The fields have a fixed order and percent-encoded values: order "orderId=7&amount=1.00" with
    // trade number "DEVx" gives "orderId=7&tradeNo=DEVx&amount=1.00&status=paid".
    const QByteArray signedText = pair("orderId", order.queryItemValue(QStringLiteral("orderId"))) + '&'
        + pair("tradeNo", tradeNo) + '&' + pair("amount", order.queryItemValue(QStringLiteral("amount"))) + '&'
        + pair("status", QString::fromLatin1(kNoticePaid));
    // HMAC-SHA256 of exactly that text, appended in the sign field as 64 lowercase hex digits.
    const QByteArray signature
        = QMessageAuthenticationCode::hash(signedText, notifySecret, QCryptographicHash::Sha256).toHex();
    return signedText + "&sign=" + signature;
}

QString DevOutsidePayClient::newTradeNumber()
{
    // The number is "DEV", then the epoch milliseconds in decimal, then 64 random bits as exactly
    // 16 zero-padded hex digits. A random value of 0xab, for example, ends in 00000000000000ab.
    return QStringLiteral("DEV%1%2")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

void DevOutsidePayClient::answer(Outcome outcome, const QString& scheme, const QString& memo,
                                 const ResultCallback& callback)
{
    QJsonValue result;
    switch (outcome) {
    case Outcome::Paid:
    case Outcome::PaidByReturn:
        result = resultOf(kStatusPaid, memo);
        break;
    case Outcome::Cancelled:
        result = resultOf(kStatusCancelled, QString::fromUtf8(kMemoCancelled));
        break;
    case Outcome::Failed:
        // Scripted failures carry an empty memo and get the generic text; a refused notice keeps
        // the service's message.
        result = resultOf(kDevOutsidePayClientStatusFailed, memo.isEmpty() ? QString::fromUtf8(kMemoFailed) : memo);
        break;
    case Outcome::NotADictionary:
        result = QStringLiteral("not a dictionary");
        break;
    }
    // PaidByReturn never calls the callback; its result travels only in the URL handed to the URL
    // entry.
    if (outcome != Outcome::PaidByReturn) {
        if (callback)
            callback(result);
        return;
    }
    // The service hands its result back as the application's return URL.
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QString::fromLatin1(kReturnHost));
    QUrlQuery query;
    query.addQueryItem(QString::fromLatin1(kKeyResultStatus), QString::fromLatin1(kStatusPaid));
    query.addQueryItem(QString::fromLatin1(kKeyMemo), QString::fromLatin1(QUrl::toPercentEncoding(memo)));
    url.setQuery(query);
    platform::UrlEntry::shared().openURL(url);
}

} // namespace sdk::pay

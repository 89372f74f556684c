/*
 * Reads a payment result out of a return URL's query into a dictionary.
 */
#include "sdk/pay/OutsidePayClient.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace sdk::pay {

QJsonValue OutsidePayClient::resultFromUrl(const QUrl& url)
{
    const QUrlQuery query(url);
    QJsonObject result;
    // Only these two keys are copied, fully decoded, so ?resultStatus=9000&memo=a%20b gives
    // {resultStatus: "9000", memo: "a b"}; other items are ignored.
    for (const char* key : {kKeyResultStatus, kKeyMemo}) {
        const QString name = QString::fromLatin1(key);
        if (query.hasQueryItem(name))
            result.insert(name, query.queryItemValue(name, QUrl::FullyDecoded));
    }
    return result;
}

} // namespace sdk::pay

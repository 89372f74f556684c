/*
 * Registers the "store" hook. When "next" is given, the hook scripts the next store outcome; it
 * then lists the transactions in the default payment queue.
 */
#include "platform/automation/StoreHooks.h"

#include "platform/PaymentQueue.h"
#include "platform/StoreScript.h"
#include "platform/automation/AutomationHooks.h"

#include <QJsonArray>

namespace platform {

namespace {

QJsonObject store(const QJsonObject& args)
{
    // When scriptNext refuses the value, the hook answers a failure and lists nothing. Without
    // "next", the hook only lists.
    if (args.contains(QStringLiteral("next")) && !StoreScript::scriptNext(args.value(QStringLiteral("next")).toString()))
        return AutomationHooks::failure(QStringLiteral("next must be approve, fail, cancel, defer, restore, "
                                                       "unknownId or requestError"));
    QJsonArray unfinished;
    // Every transaction the queue reports is listed, each with its identifier, product and state.
    for (const PaymentTransaction& t : PaymentQueue::defaultQueue().transactions()) {
        unfinished.append(QJsonObject{{"transactionId", t.transactionIdentifier},
                                      {"productId", t.productIdentifier},
                                      {"state", int(t.transactionState)}});
    }
    return {{"unfinished", unfinished}};
}

} // namespace

void StoreHooks::install()
{
    AutomationHooks::add(QStringLiteral("store"), store);
}

} // namespace platform

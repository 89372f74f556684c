#include "platform/StoreScript.h"

#include <QList>

namespace platform {

namespace {

QList<PaymentOutcome> s_payments;
QList<ProductsOutcome> s_requests;
StoreScript::Confirmer s_confirmer;

} // namespace

void StoreScript::scriptNextPayment(PaymentOutcome outcome)
{
    s_payments.append(outcome);
}

void StoreScript::scriptNextProductsRequest(ProductsOutcome outcome)
{
    s_requests.append(outcome);
}

std::optional<PaymentOutcome> StoreScript::takeNextPayment()
{
    if (s_payments.isEmpty())
        return std::nullopt;
    // Oldest first: scripting approve and then fail makes the next payment approve and the one
    // after it fail.
    return s_payments.takeFirst();
}

std::optional<ProductsOutcome> StoreScript::takeNextProductsRequest()
{
    if (s_requests.isEmpty())
        return std::nullopt;
    return s_requests.takeFirst();
}

void StoreScript::setConfirmer(Confirmer confirmer)
{
    s_confirmer = std::move(confirmer);
}

const StoreScript::Confirmer& StoreScript::confirmer()
{
    return s_confirmer;
}

void StoreScript::reset()
{
    s_payments.clear();
    s_requests.clear();
    // Dropping the confirmer as well means that after reset() an unscripted payment is approved
    // rather than handed to an old dialog.
    s_confirmer = nullptr;
}

bool StoreScript::scriptNext(const QString& word)
{
    static const QList<std::pair<QString, PaymentOutcome>> payments{
        {QStringLiteral("approve"), PaymentOutcome::Approve}, {QStringLiteral("fail"), PaymentOutcome::Fail},
        {QStringLiteral("cancel"), PaymentOutcome::Cancel},   {QStringLiteral("defer"), PaymentOutcome::Defer},
        {QStringLiteral("restore"), PaymentOutcome::Restore},
    };
    for (const auto& [name, outcome] : payments) {
        if (word == name) {
            scriptNextPayment(outcome);
            return true;
        }
    }
    // Product words queue only the two failures; Catalogue has no word, since an empty product
    // queue already answers from the catalogue.
    if (word == QLatin1String("unknownId")) {
        scriptNextProductsRequest(ProductsOutcome::UnknownProduct);
        return true;
    }
    if (word == QLatin1String("requestError")) {
        scriptNextProductsRequest(ProductsOutcome::RequestError);
        return true;
    }
    return false;
}

} // namespace platform

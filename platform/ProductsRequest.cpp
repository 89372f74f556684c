/*
 * Answers a product lookup asynchronously. start() takes the next scripted outcome at once,
 * defaulting to the catalogue. Then, on the main thread, it tells the delegate of either an error,
 * or a response followed by the finish. Cancelling sets a flag that is checked when the queued
 * task runs and again before the finish call.
 */
#include "platform/ProductsRequest.h"

#include "platform/Dispatch.h"
#include "platform/StoreCatalogue.h"
#include "platform/StoreScript.h"

namespace platform {

ProductsRequest::ProductsRequest(const QSet<QString>& productIdentifiers, QObject* parent)
    : QObject(parent)
    , m_identifiers(productIdentifiers)
{
}

void ProductsRequest::start()
{
    // Starting again clears an earlier cancel; each start queues its own answer.
    m_cancelled = false;
    const auto outcome = StoreScript::takeNextProductsRequest().value_or(ProductsOutcome::Catalogue);
    dispatch::mainAsync(this, [this, outcome] {
        // A request that is cancelled, or has no delegate, by the time the task runs gets no calls
        // at all.
        if (m_cancelled || !m_delegate)
            return;
        if (outcome == ProductsOutcome::RequestError) {
            m_delegate->requestDidFailWithError(this, QString::fromUtf8(kRequestErrorText));
            return;
        }
        ProductsResponse response;
        if (outcome == ProductsOutcome::Catalogue)
            response = responseFromCatalogue();
        else
            response.invalidProductIdentifiers = QStringList(m_identifiers.begin(), m_identifiers.end());
        m_delegate->productsRequestDidReceiveResponse(this, response);
        // Checked again because the response handler may have cancelled the request.
        if (!m_cancelled && m_delegate)
            m_delegate->requestDidFinish(this);
    });
}

void ProductsRequest::cancel()
{
    m_cancelled = true;
}

ProductsResponse ProductsRequest::responseFromCatalogue() const
{
    ProductsResponse response;
    QSet<QString> found;
    // Products come in catalogue order, and requested ids missing from the catalogue are reported
    // as invalid. For example, asking for {a, x} with catalogue [a, b] yields products [a] and
    // invalid [x].
    for (const StoreProduct& product : StoreCatalogue::products()) {
        if (m_identifiers.contains(product.productIdentifier)) {
            response.products.append(product);
            found.insert(product.productIdentifier);
        }
    }
    for (const QString& id : m_identifiers) {
        if (!found.contains(id))
            response.invalidProductIdentifiers.append(id);
    }
    return response;
}

} // namespace platform

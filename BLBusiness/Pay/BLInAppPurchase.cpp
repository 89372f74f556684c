/*
 * Buys one store product: buyProduct() starts a products request for a single id with this object
 * as its delegate, the response picks the matching product and queues its payment, and the
 * progress callback hears each step. m_productID, m_success and m_request are shared between
 * buyProduct() and the delegate methods, and each new buyProduct() resets all three.
 */
#include "BLBusiness/Pay/BLInAppPurchase.h"

#include "BLCore/BLLocalization.h"
#include "platform/PaymentQueue.h"

#include <QStringList>

#include <spdlog/spdlog.h>

BLInAppPurchase::BLInAppPurchase(QObject* parent)
    : QObject(parent)
{
}

BLInAppPurchase::~BLInAppPurchase() = default;

void BLInAppPurchase::buyProduct(const QString& productID, ProgressCallback progress)
{
    m_productID = productID;
    m_progressCallback = std::move(progress);
    // Cleared so that requestDidFinish() keeps the indicator up only when this request's response
    // queued a payment.
    m_success = false;
    // Replacing the unique_ptr destroys any earlier request.
    m_request = std::make_unique<platform::ProductsRequest>(QSet<QString>{productID});
    m_request->setDelegate(this);
    m_request->start();
    report(false, BLLocalizedString(QString::fromUtf8(kRequestingText)));
}

void BLInAppPurchase::productsRequestDidReceiveResponse(platform::ProductsRequest*,
                                                        const platform::ProductsResponse& response)
{
    spdlog::info("invalid productID:{}", response.invalidProductIdentifiers.join(QLatin1Char(',')).toStdString());
    std::optional<platform::StoreProduct> match;
    if (!response.products.isEmpty()) {
        QStringList ids;
        for (const platform::StoreProduct& product : response.products)
            ids.append(product.productIdentifier);
        spdlog::info("valid productID:{}", ids.join(QLatin1Char(',')).toStdString());
    }
    // A product is used only when its identifier equals the requested id exactly; ids the store
    // lists as invalid are only logged.
    for (const platform::StoreProduct& product : response.products) {
        spdlog::info("{} {} {} {}", product.localizedTitle.toStdString(), product.localizedDescription.toStdString(),
                     product.price.toStdString(), product.productIdentifier.toStdString());
        if (product.productIdentifier == m_productID)
            match = product; // of several equal ones, the last
    }
    if (!match) {
        report(true, BLLocalizedString(QString::fromUtf8(kNoProductText)));
        return;
    }
    spdlog::info("发送购买请求");
    // Set before the payment is added, so that requestDidFinish() leaves the indicator up for the
    // store's dialog.
    m_success = true;
    platform::PaymentQueue::defaultQueue().addPayment(*match);
}

void BLInAppPurchase::requestDidFinish(platform::ProductsRequest*)
{
    // The store's own dialog runs now: the indicator stays, without words.
    if (m_success)
        report(false, QString(""));
}

void BLInAppPurchase::requestDidFailWithError(platform::ProductsRequest*, const QString& error)
{
    spdlog::info("请求商品发生错误 = {}", error.toStdString());
    report(true, BLLocalizedString(QString::fromUtf8(kNoProductText)));
}

void BLInAppPurchase::report(bool finished, const std::optional<QString>& message)
{
    if (m_progressCallback)
        m_progressCallback(finished, message);
}

#pragma once
// A request for products of the store stand-in, answered later on the main
// thread (never from inside start()): the response with the products found
// in the catalogue and the identifiers that are not there, then
// requestDidFinish; or, when the store scripts a failure,
// requestDidFailWithError alone.
//
// The delegate is held weakly in the platform's sense: its owner keeps the
// request and destroys it before itself; a destroyed request answers
// nothing. Main thread only.
#include "platform/StoreTypes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace platform {

class ProductsRequest;

struct ProductsResponse {
    QList<StoreProduct> products;
    QStringList invalidProductIdentifiers;
};

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequestDidReceiveResponse(ProductsRequest* request, const ProductsResponse& response) = 0;
    virtual void requestDidFinish(ProductsRequest* request) = 0;
    virtual void requestDidFailWithError(ProductsRequest* request, const QString& error) = 0;
};

class ProductsRequest : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kRequestErrorText = "无法连接到 App Store";

    explicit ProductsRequest(const QSet<QString>& productIdentifiers, QObject* parent = nullptr);

    void setDelegate(ProductsRequestDelegate* delegate) { m_delegate = delegate; }
    ProductsRequestDelegate* delegate() const { return m_delegate; }
    const QSet<QString>& productIdentifiers() const { return m_identifiers; }

    void start();
    // No answer comes after this.
    void cancel();

private:
    ProductsResponse responseFromCatalogue() const;

    QSet<QString> m_identifiers;
    ProductsRequestDelegate* m_delegate = nullptr;
    bool m_cancelled = false;
};

} // namespace platform

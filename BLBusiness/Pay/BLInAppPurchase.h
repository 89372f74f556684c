#pragma once
// Asks the store for one product and, when it is there, adds its payment to
// the default payment queue. One purchase at a time: a new one replaces the
// request and the progress callback of the last.
//
// The progress callback takes (finished, message): (false, "请求商品信息")
// when the request starts, (false, "") while the store's own dialog runs,
// (true, "获取商品信息失败") when no product matches or the request fails.
// The request's answers come on the main thread.
#include "platform/ProductsRequest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BLInAppPurchase : public QObject, public platform::ProductsRequestDelegate {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(bool finished, const std::optional<QString>& message)>;

    static constexpr const char* kRequestingText = "请求商品信息";
    static constexpr const char* kNoProductText = "获取商品信息失败";

    explicit BLInAppPurchase(QObject* parent = nullptr);
    ~BLInAppPurchase() override;

    void buyProduct(const QString& productID, ProgressCallback progress);

    const QString& productID() const { return m_productID; }
    const ProgressCallback& progressCallback() const { return m_progressCallback; }
    bool isSuccess() const { return m_success; }
    void setSuccess(bool success) { m_success = success; }

    void productsRequestDidReceiveResponse(platform::ProductsRequest* request,
                                           const platform::ProductsResponse& response) override;
    void requestDidFinish(platform::ProductsRequest* request) override;
    void requestDidFailWithError(platform::ProductsRequest* request, const QString& error) override;

private:
    void report(bool finished, const std::optional<QString>& message);

    QString m_productID;
    ProgressCallback m_progressCallback;
    bool m_success = false;
    std::unique_ptr<platform::ProductsRequest> m_request;
};

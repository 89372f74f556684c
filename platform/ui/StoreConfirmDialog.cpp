/*
 * Shows a purchase alert naming a product and its price, and turns the pressed button into a
 * payment outcome: index 0, the cancel button, cancels and any other index approves.
 * installWhenAsked registers confirm with StoreScript only when the setting variable is exactly 1.
 */
#include "platform/ui/StoreConfirmDialog.h"

#include "platform/ui/AlertView.h"

namespace platform {

namespace {

// Hears the alert's answer once, then goes with it.
class ConfirmDelegate : public QObject, public AlertViewDelegate {
public:
    explicit ConfirmDelegate(std::function<void(PaymentOutcome)> decide) : m_decide(std::move(decide)) {}

    // The callback is cleared after its first use, so a repeated click report cannot decide twice.
    void alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) override
    {
        if (m_decide)
            m_decide(buttonIndex == 0 ? PaymentOutcome::Cancel : PaymentOutcome::Approve);
        m_decide = nullptr;
    }
    // The delegate frees itself only after the alert is dismissed, through deleteLater, so it
    // outlives the call that is running.
    void alertViewDidDismissWithButtonIndex(AlertView*, int) override { deleteLater(); }

private:
    std::function<void(PaymentOutcome)> m_decide;
};

} // namespace

void StoreConfirmDialog::installWhenAsked()
{
    if (qEnvironmentVariable(kSetting) == QLatin1String("1"))
        StoreScript::setConfirmer(confirm);
}

void StoreConfirmDialog::confirm(const StoreProduct& product, std::function<void(PaymentOutcome)> decide)
{
    auto* delegate = new ConfirmDelegate(std::move(decide));
    const QString message = QStringLiteral("%1\n¥%2").arg(product.localizedTitle, product.price);
    auto* alert = new AlertView(QStringLiteral("确认购买"), message, delegate, QStringLiteral("取消"),
                                {QStringLiteral("购买")});
    alert->setObjectName(QStringLiteral("storeConfirmAlert"));
    alert->show();
}

} // namespace platform

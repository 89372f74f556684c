#pragma once
// The store stand-in's own purchase dialog, for runs by hand (scripts/run
// sets BL_STORE_CONFIRM=1): an alert naming the product and its price,
// "取消" cancels the payment and "购买" approves it. Without the setting
// the store approves what nobody scripted. Main thread only.
#include "platform/StoreScript.h"

namespace platform {

class StoreConfirmDialog {
public:
    static constexpr const char* kSetting = "BL_STORE_CONFIRM";

    static void installWhenAsked();
    static void confirm(const StoreProduct& product, std::function<void(PaymentOutcome)> decide);
};

} // namespace platform

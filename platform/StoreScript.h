#pragma once
// What the store stand-in does next, as a test or the automation channel
// scripts it: each scripted outcome serves one product request or one
// payment, in the order given. A payment with nothing scripted asks the
// confirmer (the run script's small dialog); without one it is approved.
// A product request with nothing scripted answers from the catalogue.
//
// Main thread only.
#include "platform/StoreTypes.h"

#include <functional>
#include <optional>

namespace platform {

class StoreScript {
public:
    using Confirmer = std::function<void(const StoreProduct& product, std::function<void(PaymentOutcome)> decide)>;

    static void scriptNextPayment(PaymentOutcome outcome);
    static void scriptNextProductsRequest(ProductsOutcome outcome);
    static std::optional<PaymentOutcome> takeNextPayment();
    static std::optional<ProductsOutcome> takeNextProductsRequest();

    static void setConfirmer(Confirmer confirmer);
    static const Confirmer& confirmer();

    // Forgets everything scripted and the confirmer.
    static void reset();

    // "approve", "fail", "cancel", "defer", "restore"; "unknownId",
    // "requestError". Returns false for any other word.
    static bool scriptNext(const QString& word);
};

} // namespace platform

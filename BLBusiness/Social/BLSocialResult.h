#pragma once
// The outcome of a social login or share: code 0 is success.
#include "BLBusiness/API/BLResult.h"

class BLSocialResult : public BLResult {
public:
    // No proxy is registered for the service type.
    static constexpr qint64 kUnknownAppCode = -9991;
    static constexpr const char* kUnknownAppMessage = "未知应用";

    BLSocialResult() = default;
    BLSocialResult(qint64 code, QString message) : BLResult(code, std::move(message)) {}
    BLSocialResult(const BLSocialResult&) = default;
    BLSocialResult& operator=(const BLSocialResult&) = default;

    bool isSucceeded() const override { return code() == 0; }

    // -9991 "未知应用" (localised).
    static BLSocialResult unknownApp();
};

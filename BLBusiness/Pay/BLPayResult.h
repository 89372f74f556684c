#pragma once
// The outcome of a payment: code 0 is paid, and every result the outside
// payment flow builds starts as a failure (code 1). 2016 marks a room that
// was paid before.
#include "BLBusiness/API/BLResult.h"

class BLPayResult : public BLResult {
public:
    static constexpr qint64 kCodePaid = 0;
    static constexpr qint64 kCodeFailed = 1;
    static constexpr qint64 kCodeAlreadyPaid = 2016;

    BLPayResult() : BLResult(kCodeFailed, QString()) {}
    BLPayResult(qint64 code, QString message) : BLResult(code, std::move(message)) {}
    BLPayResult(const BLPayResult&) = default;
    BLPayResult& operator=(const BLPayResult&) = default;

    // Nothing sets it yet; kept for callers that read it.
    const QString& error() const { return m_error; }
    void setError(const QString& error) { m_error = error; }

    bool isSucceeded() const override { return code() == kCodePaid; }
    bool isPaid() const { return code() == kCodeAlreadyPaid; }

private:
    QString m_error;
};

#pragma once
// Settings of the wallet: the feedback address that both wallet pages'
// footers name and that a purchase which cannot be credited points to
// (BL_FEEDBACK_EMAIL, else the service's own address).
#include <QString>

class BLWalletSettings {
public:
    static constexpr const char* kFeedbackEmailSetting = "BL_FEEDBACK_EMAIL";
    static constexpr const char* kDefaultFeedbackEmail = "feedback@bemolive.com";
    static constexpr const char* kChargeHelpText = "充值遇到问题请联系 ";

    static QString feedbackEmail();
    // "充值遇到问题请联系 " and the feedback address.
    static QString chargeHelp();
};

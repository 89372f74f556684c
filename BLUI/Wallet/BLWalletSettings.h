#pragma once
// Settings of the wallet pages: the feedback address both footers name
// (BL_FEEDBACK_EMAIL, else the service's own address).
#include <QString>

class BLWalletSettings {
public:
    static constexpr const char* kFeedbackEmailSetting = "BL_FEEDBACK_EMAIL";
    static constexpr const char* kDefaultFeedbackEmail = "feedback@bemolive.com";

    static QString feedbackEmail();
};

/*
 * Uses BL_FEEDBACK_EMAIL, trimmed, falling back to the built-in address when it is empty or unset.
 */
#include "BLUI/Wallet/BLWalletSettings.h"

QString BLWalletSettings::feedbackEmail()
{
    const QString configured = qEnvironmentVariable(kFeedbackEmailSetting).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(kDefaultFeedbackEmail) : configured;
}

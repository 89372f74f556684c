/*
 * Reads the feedback address from the environment, where a value of only spaces counts as unset,
 * and appends it to the localized charge help text.
 */
#include "BLBusiness/Pay/BLWalletSettings.h"

#include "BLCore/BLLocalization.h"

QString BLWalletSettings::feedbackEmail()
{
    const QString configured = qEnvironmentVariable(kFeedbackEmailSetting).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(kDefaultFeedbackEmail) : configured;
}

QString BLWalletSettings::chargeHelp()
{
    return BLLocalizedString(kChargeHelpText) + feedbackEmail();
}

/*
 * The result for a service type without a proxy: code -9991 with its message passed through
 * localisation.
 */
#include "BLBusiness/Social/BLSocialResult.h"

#include "BLCore/BLLocalization.h"

BLSocialResult BLSocialResult::unknownApp()
{
    return BLSocialResult(kUnknownAppCode, BLLocalizedString(QString::fromUtf8(kUnknownAppMessage)));
}

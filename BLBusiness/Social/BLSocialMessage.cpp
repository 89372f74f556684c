/*
 * Log text for messages whose kind adds no fields of its own.
 */
#include "BLBusiness/Social/BLSocialMessage.h"

QString BLSocialMessage::description() const
{
    return QStringLiteral("No custom property.");
}

/*
 * Supplies the localized message for a success whose body has the wrong shape.
 */
#include "BLBusiness/API/BLAPIResult.h"

#include "BLCore/BLLocalization.h"

QString BLAPIResult::dataTypeErrorString()
{
    return BLLocalizedString(QStringLiteral("数据格式错误"));
}

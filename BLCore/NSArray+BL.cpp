/*
 * Turns a JSON array into indented UTF-8 JSON text for display.
 */
#include "BLCore/NSArray+BL.h"

#include <QJsonDocument>

namespace BLArray {

QString string(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

} // namespace BLArray

#pragma once
#include <QJsonArray>
#include <QString>

namespace BLArray {

// Pretty-printed JSON text of the array.
QString string(const QJsonArray& array);

} // namespace BLArray

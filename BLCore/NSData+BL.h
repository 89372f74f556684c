#pragma once
#include <QByteArray>
#include <QString>

namespace BLData {

// MD5 of the bytes as 32 lower-case hexadecimal digits.
QString md5String(const QByteArray& data);

} // namespace BLData

/*
 * Hashes bytes with MD5 and returns the digest as hexadecimal text.
 */
#include "BLCore/NSData+BL.h"

#include <QCryptographicHash>

namespace BLData {

QString md5String(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace BLData

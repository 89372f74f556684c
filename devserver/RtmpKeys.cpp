/*
 * Both kinds of key are derived from the one secret held here, so nothing needs storing per room:
 * a stream key is recomputed from the room id whenever one is checked.
 */
#include "devserver/RtmpKeys.h"

#include "devserver/SignedToken.h"

#include <QMessageAuthenticationCode>

namespace devserver {

bool RtmpKeys::isNoticeKey(const QByteArray& key) const
{
    // An empty secret matches no key at all, not even an empty one.
    return !m_secret.isEmpty() && SignedToken::equalInConstantTime(key, m_secret);
}

QString RtmpKeys::streamKey(qint64 roomId) const
{
    // The 32-byte HMAC is 64 hex characters; keeping the first kStreamKeyChars (32) gives the key
    // as handed out, so the same room id always yields the same key while the secret is unchanged.
    const QByteArray mac = QMessageAuthenticationCode::hash("stream:" + QByteArray::number(roomId), m_secret,
                                                            QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(kStreamKeyChars));
}

bool RtmpKeys::isStreamKey(qint64 roomId, const QByteArray& key) const
{
    return SignedToken::equalInConstantTime(key, streamKey(roomId).toLatin1());
}

} // namespace devserver

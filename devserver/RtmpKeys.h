#pragma once
// The keys between the service and its RTMP server, from one secret:
//
//   the notice key   the secret itself, in the query ("?key=") of the
//                    on_publish and on_record_done addresses of nginx's
//                    configuration, so that only nginx is heard there;
//   a stream key     hex(HMAC-SHA256(secret, "stream:" + room id)), first 32
//                    characters: in the host's push address
//                    (".../live/ROOMID?key=STREAMKEY"), checked when nginx
//                    asks whether a publish may start.
//
// Both are compared in constant time.
#include <QByteArray>
#include <QString>

namespace devserver {

class RtmpKeys {
public:
    static constexpr int kStreamKeyChars = 32;

    explicit RtmpKeys(QByteArray secret) : m_secret(std::move(secret)) {}

    bool isNoticeKey(const QByteArray& key) const;
    QString streamKey(qint64 roomId) const;
    bool isStreamKey(qint64 roomId, const QByteArray& key) const;

private:
    QByteArray m_secret;
};

} // namespace devserver

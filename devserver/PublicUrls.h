#pragma once
// The addresses the service hands out, built from the address it listens on.
#include <QString>

namespace devserver {

class RtmpKeys;

class PublicUrls {
public:
    void setBase(const QString& httpBase, int rtmpPort);
    void setRtmpKeys(const RtmpKeys* keys) { m_rtmpKeys = keys; }

    QString base() const { return m_base; }              // http://127.0.0.1:PORT
    QString filesBase() const { return m_base + "/files/"; }
    // A stored file name as an address; the empty text for none.
    QString file(const QString& name) const;
    // A stored link: a path on this server ("/files/...") gets the base.
    QString link(const QString& stored) const;
    // The host's push address: "rtmp://HOST:PORT/live/ROOMID?key=STREAMKEY".
    QString pushFlow(qint64 roomId) const;

private:
    QString m_base;
    QString m_host;
    int m_rtmpPort = 1935;
    const RtmpKeys* m_rtmpKeys = nullptr;
};

} // namespace devserver

#pragma once
// The IM and audio-room hubs on the HTTP port: takes each WebSocket that the
// front end accepted and hands it to the hub its path names.
#include <QObject>
#include <memory>

namespace devserver {

class AudioHub;
class Database;
class HttpFrontend;
class ImHub;
class TxSign;

class RealtimeHubs : public QObject {
    Q_OBJECT
public:
    RealtimeHubs(HttpFrontend& frontend, Database& db, const TxSign& txSign, QObject* parent = nullptr);
    ~RealtimeHubs() override;

    ImHub& im() const { return *m_im; }

private:
    void takePending();

    HttpFrontend& m_frontend;
    ImHub* m_im;
    AudioHub* m_audio;
};

} // namespace devserver

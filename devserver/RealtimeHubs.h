#pragma once
// The IM, audio-room and push hubs on the HTTP port: takes each WebSocket link
// that the front end opened and hands it to the hub its path names.
#include "devserver/PushHub.h"

#include <QObject>
#include <memory>

namespace devserver {

class AudioHub;
class Database;
class HttpFrontend;
class ImHub;
class PublicUrls;
class TxSign;
class WebSocketLink;

class RealtimeHubs : public QObject {
    Q_OBJECT
public:
    RealtimeHubs(HttpFrontend& frontend, Database& db, const TxSign& txSign, const PublicUrls& urls, PushHub::App pushApp,
                 QObject* parent = nullptr);
    ~RealtimeHubs() override;

    ImHub& im() const { return *m_im; }
    PushHub& push() const { return *m_push; }

private:
    void take(WebSocketLink* opened);

    HttpFrontend& m_frontend;
    ImHub* m_im;
    AudioHub* m_audio;
    PushHub* m_push;
};

} // namespace devserver

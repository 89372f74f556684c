#include "devserver/RealtimeHubs.h"

#include "devserver/AudioHub.h"
#include "devserver/Database.h"
#include "devserver/HttpFrontend.h"
#include "devserver/ImHub.h"
#include "devserver/WebSocketLink.h"

namespace devserver {

RealtimeHubs::RealtimeHubs(HttpFrontend& frontend, Database& db, const TxSign& txSign, const PublicUrls& urls,
                           PushHub::App pushApp,
                           QObject* parent)
    : QObject(parent), m_frontend(frontend), m_im(new ImHub(db, txSign, urls, this)), m_audio(new AudioHub(db, txSign, this)),
      m_push(new PushHub(std::move(pushApp), this))
{
    m_frontend.setWebSocketPaths({QString::fromLatin1(hubprotocol::im::kPath), QString::fromLatin1(hubprotocol::audio::kPath),
                                  QString::fromLatin1(hubprotocol::push::kPath)});
    connect(&m_frontend, &HttpFrontend::webSocketOpened, this, &RealtimeHubs::take);
    // IM and audio links sign in as a user; a push link signs in with the
    // application's key, which every client carries, and is a user's only
    // once its client id is bound to one (/user/bindGt).
    m_frontend.setWebSocketHeldByUser([&db](const WebSocketLink& link) {
        return link.path() != QLatin1String(hubprotocol::push::kPath)
            || db.integer("SELECT COUNT(*) FROM users WHERE push_cid = ?", {link.pushClientId()}) > 0;
    });
}

RealtimeHubs::~RealtimeHubs()
{
    m_frontend.setWebSocketHeldByUser({});
    m_frontend.setWebSocketPaths({});
}

void RealtimeHubs::take(WebSocketLink* opened)
{
    std::unique_ptr<WebSocketLink> link(opened);
    const QString& path = link->path();
    if (path == QLatin1String(hubprotocol::im::kPath))
        m_im->accept(std::move(link));
    else if (path == QLatin1String(hubprotocol::audio::kPath))
        m_audio->accept(std::move(link));
    else if (path == QLatin1String(hubprotocol::push::kPath))
        m_push->accept(std::move(link));
}

} // namespace devserver

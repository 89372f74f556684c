#include "devserver/RealtimeHubs.h"

#include "devserver/AudioHub.h"
#include "devserver/HttpFrontend.h"
#include "devserver/ImHub.h"

#include <QWebSocket>

namespace devserver {

RealtimeHubs::RealtimeHubs(HttpFrontend& frontend, Database& db, const TxSign& txSign, PushHub::App pushApp,
                           QObject* parent)
    : QObject(parent), m_frontend(frontend), m_im(new ImHub(db, txSign, this)), m_audio(new AudioHub(db, txSign, this)),
      m_push(new PushHub(std::move(pushApp), this))
{
    m_frontend.setWebSocketPaths({QString::fromLatin1(hubprotocol::im::kPath), QString::fromLatin1(hubprotocol::audio::kPath),
                                  QString::fromLatin1(hubprotocol::push::kPath)});
    connect(&m_frontend, &HttpFrontend::newWebSocketConnection, this, &RealtimeHubs::takePending);
}

RealtimeHubs::~RealtimeHubs()
{
    m_frontend.setWebSocketPaths({});
}

void RealtimeHubs::takePending()
{
    while (m_frontend.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_frontend.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        m_frontend.webSocketTaken(*socket);
        const QString path = socket->requestUrl().path();
        if (path == QLatin1String(hubprotocol::im::kPath))
            m_im->accept(std::move(socket));
        else if (path == QLatin1String(hubprotocol::audio::kPath))
            m_audio->accept(std::move(socket));
        else if (path == QLatin1String(hubprotocol::push::kPath))
            m_push->accept(std::move(socket));
        else
            socket->abort();
    }
}

} // namespace devserver

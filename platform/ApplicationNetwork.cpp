/*
 * Hands out one network access manager, made on first call, parented to the application and
 * deleted on aboutToQuit; the QPointer turns null once it is deleted, so the next call makes a new
 * one.
 */
#include "platform/ApplicationNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace platform {

ApplicationNetwork::~ApplicationNetwork()
{
    release();
}

QNetworkAccessManager& ApplicationNetwork::manager()
{
    if (m_manager)
        return *m_manager;
    QCoreApplication* application = QCoreApplication::instance();
    auto* made = new QNetworkAccessManager(application);
    if (application)
        QObject::connect(application, &QCoreApplication::aboutToQuit, made, [made] { delete made; });
    m_manager = made;
    return *made;
}

void ApplicationNetwork::release()
{
    // Deleting through the QPointer is a no-op when nothing was made or the manager is already
    // gone.
    delete m_manager.data();
}

} // namespace platform

/*
 * Records the requests a screen has started on its services so they can all be stopped together.
 * Services are kept as weak pointers, in the order first added. Request ids go in a hash keyed by
 * the service's dynamic class name, so two services of one class share one id list. A service
 * leaves the list when its last id is removed.
 */
#include "BLUI/Common/BLViewController.h"

#include "BLBusiness/API/BLCoreService.h"
#include "BLUI/Common/BLClassName.h"

#include <typeinfo>

namespace {

QString classNameOf(const BLCoreService* service)
{
    // typeid on the dereferenced pointer gives the dynamic type, so a subclass service is filed
    // under its own name.
    return BLClassName(typeid(*service));
}

} // namespace

void BLViewController::addRequest(const QString& requestId, BLCoreService* service)
{
    if (!service)
        return;
    if (!m_serviceArray.contains(service))
        m_serviceArray.append(service);
    QStringList& ids = m_requestDictionary[classNameOf(service)];
    if (!ids.contains(requestId))
        ids.append(requestId);
}

void BLViewController::removeRequest(const QString& requestId, BLCoreService* service)
{
    // A null service, or one not in the list, is ignored even if ids are filed under its class
    // name.
    const qsizetype recorded = service ? m_serviceArray.indexOf(service) : -1;
    if (recorded < 0)
        return;
    const auto ids = m_requestDictionary.find(classNameOf(service));
    if (ids == m_requestDictionary.end() || !ids->contains(requestId))
        return;
    ids->removeAll(requestId);
    if (!ids->isEmpty())
        return;
    m_requestDictionary.erase(ids);
    m_serviceArray.removeAt(recorded);
}

void BLViewController::stopRequest()
{
    // Both records are taken out and emptied before any stop, so a removeRequest reached during a
    // stop finds empty records.
    const QList<QPointer<BLCoreService>> services = std::exchange(m_serviceArray, {});
    const QHash<QString, QStringList> requests = std::exchange(m_requestDictionary, {});
    for (const QPointer<BLCoreService>& service : services) {
        // A service that went stopped what it owned when it went.
        if (!service)
            continue;
        for (const QString& requestId : requests.value(classNameOf(service)))
            service->stopRequestWithRequestId(requestId);
    }
}

void BLViewController::stopRequest(const QString& requestId, BLCoreService* service)
{
    if (!service)
        return;
    // The service is told to stop before the record is dropped. removeRequest does nothing if the
    // id was never added.
    service->stopRequestWithRequestId(requestId);
    removeRequest(requestId, service);
}

QList<BLCoreService*> BLViewController::serviceArray() const
{
    QList<BLCoreService*> services;
    for (const QPointer<BLCoreService>& service : m_serviceArray) {
        if (service)
            services.append(service.data());
    }
    return services;
}

QStringList BLViewController::requestIdsOf(const BLCoreService* service) const
{
    return service ? m_requestDictionary.value(classNameOf(service)) : QStringList();
}

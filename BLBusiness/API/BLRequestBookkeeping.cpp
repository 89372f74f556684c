/*
 * Records which request ids a page has running, grouped under each service's runtime class name,
 * with services kept in first-use order through weak pointers. Adding registers a service once and
 * an id once per class. Removing the last id of a class drops the class list and that service's
 * entry. stopRequest walks the services in order, stops every id recorded for them, then clears
 * all state.
 */
#include "BLBusiness/API/BLRequestBookkeeping.h"

#include <typeinfo>

#include "BLBusiness/API/BLAPIManager.h"

QString BLRequestBookkeeping::classNameOf(const BLCoreService* service)
{
    // typeid on the dereferenced pointer names the dynamic type, so two subclasses get separate
    // lists; the text of the name depends on the implementation.
    return service ? QString::fromLatin1(typeid(*service).name()) : QString();
}

qsizetype BLRequestBookkeeping::indexOf(const BLCoreService* service) const
{
    for (qsizetype i = 0; i < m_serviceArray.size(); ++i) {
        // An entry matches only while its service is alive, so a new service at a destroyed
        // service's address gets an entry of its own.
        if (m_serviceArray[i].identity == service && m_serviceArray[i].service)
            return i;
    }
    return -1;
}

void BLRequestBookkeeping::addRequest(const QString& requestId, BLCoreService* service)
{
    if (!service)
        return;
    m_created = true;
    const QString className = classNameOf(service);
    if (indexOf(service) < 0)
        m_serviceArray.append(ServiceEntry{service, service, className});
    QStringList& ids = m_requestDictionary[className];
    if (!ids.contains(requestId))
        ids.append(requestId);
}

void BLRequestBookkeeping::removeRequest(const QString& requestId, BLCoreService* service)
{
    if (!m_created || !service)
        return;
    const qsizetype index = indexOf(service);
    if (index < 0)
        return;
    const QString className = m_serviceArray[index].className;
    auto it = m_requestDictionary.find(className);
    if (it == m_requestDictionary.end() || !it->contains(requestId))
        return;
    it->removeAll(requestId);
    // When the class list empties, the list and this service's entry go; another service of the
    // same class keeps its own entry.
    if (it->isEmpty()) {
        m_requestDictionary.erase(it);
        m_serviceArray.removeAt(index);
    }
}

void BLRequestBookkeeping::stopRequest()
{
    for (const ServiceEntry& entry : std::as_const(m_serviceArray)) {
        // Services of one class share this list, so each of them walks it and the same ids may be
        // stopped more than once.
        const QStringList ids = m_requestDictionary.value(entry.className);
        for (const QString& requestId : ids) {
            // A service that is gone can no longer stop its ids, so non-empty ids are stopped
            // directly through the API manager.
            if (entry.service)
                entry.service->stopRequestWithRequestId(requestId);
            else if (!requestId.isEmpty())
                BLAPIManager::stopRequestWithRequestId(requestId);
        }
    }
    m_serviceArray.clear();
    m_requestDictionary.clear();
    m_created = false;
}

QList<BLCoreService*> BLRequestBookkeeping::serviceArray() const
{
    QList<BLCoreService*> services;
    for (const ServiceEntry& entry : m_serviceArray) {
        if (entry.service)
            services.append(entry.service.data());
    }
    return services;
}

QStringList BLRequestBookkeeping::requestIds(const BLCoreService* service) const
{
    return m_requestDictionary.value(classNameOf(service));
}

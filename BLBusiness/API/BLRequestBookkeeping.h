#pragma once
// The requests a page has running, per feature service, so that the page
// can stop them all at once. Ids are kept per service class: two services
// of one class on one page share one list. A page holds one of these; the
// services are held weakly.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "BLBusiness/API/BLCoreService.h"

class BLRequestBookkeeping {
public:
    void addRequest(const QString& requestId, BLCoreService* service);
    // An id that is not recorded for the service changes nothing.
    void removeRequest(const QString& requestId, BLCoreService* service);
    // Stops every recorded id through each service, in order, then forgets
    // everything.
    void stopRequest();

    // The recorded services, in the order first used.
    QList<BLCoreService*> serviceArray() const;
    // The ids recorded for the service's class.
    QStringList requestIds(const BLCoreService* service) const;
    bool isEmpty() const { return !m_created; }

    static QString classNameOf(const BLCoreService* service);

private:
    struct ServiceEntry {
        const BLCoreService* identity = nullptr;
        QPointer<BLCoreService> service;
        QString className;
    };

    qsizetype indexOf(const BLCoreService* service) const;

    bool m_created = false;
    QList<ServiceEntry> m_serviceArray;
    QHash<QString, QStringList> m_requestDictionary; // service class name -> ids
};

#pragma once
// Base of the feature services. A service owns the requests it starts:
// when it goes, they stop and their callers never hear (a write still goes
// on to its end, unheard). An answer that must outlive its page (a toast
// the user must see, the session store, the feed cache) is kept on
// purpose: `keepAlive(service)->operation(...)` leaves that one request
// running to its answer, which then reaches its caller also after the
// service went. So a caller's callback runs exactly once per request the
// service did not stop, and never after the service went unless kept.
// A QObject so that pages own their services as children. Main thread.
#include <QObject>
#include <QSet>
#include <QString>

class BLCoreService : public QObject {
public:
    explicit BLCoreService(QObject* parent = nullptr) : QObject(parent) {}
    ~BLCoreService() override;

    // A non-empty id is stopped: that request never answers.
    virtual void stopRequestWithRequestId(const QString& requestId);
    // Stops every request the service started and still owns.
    void stopAllRequests();
    // The next request this service starts is not stopped when it goes.
    void keepNextRequestAlive() { m_keepNextAlive = true; }

    // The requests still waiting for their answer.
    int ownedRequestCount() const;

protected:
    // Every operation hands the id of the request it started through here.
    QString own(const QString& requestId);

private:
    QSet<QString> m_requestIds;
    bool m_keepNextAlive = false;
};

// The next request of the service outlives it (see above).
template<class Service>
Service* keepAlive(Service* service)
{
    service->keepNextRequestAlive();
    return service;
}

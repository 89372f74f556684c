#pragma once
// Base of the feature services. A service owns the requests it starts:
// when it goes, they stop and their callers never hear (a write still goes
// on to its end, unheard). An answer that must outlive its page (a toast
// the user must see, the session store, the feed cache) is kept on
// purpose, at the call and only there: `keepAlive(service)->operation(...)`
// leaves the request of that one call running to its answer, which then
// reaches its caller also after the service went. No service keeps a
// request of its own accord. So a caller's callback runs exactly once per
// request the service did not stop, and never after the service went
// unless kept. A QObject so that pages own their services as children.
// Main thread.
#include <QObject>
#include <QPointer>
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

    // The requests still waiting for their answer.
    int ownedRequestCount() const;

protected:
    // Every operation hands the id of the request it started through here,
    // as its last step.
    QString own(const QString& requestId);

private:
    template<class>
    friend class BLKeptCall;
    // Lets the request owned last, if owned after `ownedBefore` requests,
    // outlive the service.
    void keepLastOwnedSince(quint64 ownedBefore);

    QSet<QString> m_requestIds;
    quint64 m_ownedCount = 0;
    QString m_lastOwned;
};

// The request of one call of a service, kept past the service (see above).
// Lives for the full expression of the call: the call's own request is the
// last one the service owns before it ends, after any request a callback
// started meanwhile on the same service (an answer given at once, such as
// a refusal of the request filter).
template<class Service>
class BLKeptCall {
public:
    explicit BLKeptCall(Service* service) : m_service(service), m_ownedBefore(service->m_ownedCount) {}
    ~BLKeptCall()
    {
        if (m_service)
            m_service->keepLastOwnedSince(m_ownedBefore);
    }
    BLKeptCall(const BLKeptCall&) = delete;
    BLKeptCall& operator=(const BLKeptCall&) = delete;

    Service* operator->() const { return m_service.data(); }

private:
    QPointer<Service> m_service;
    quint64 m_ownedBefore;
};

// `keepAlive(service)->operation(...)`: that call's request outlives the
// service.
template<class Service>
BLKeptCall<Service> keepAlive(Service* service)
{
    return BLKeptCall<Service>(service);
}

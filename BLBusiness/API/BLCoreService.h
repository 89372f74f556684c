#pragma once
// Base of the feature services: stops the requests they started. A QObject
// so that pages and answers can hold a service weakly (QPointer).
#include <QObject>
#include <QString>

class BLCoreService : public QObject {
public:
    explicit BLCoreService(QObject* parent = nullptr) : QObject(parent) {}
    ~BLCoreService() override = default;

    // A non-empty id is stopped: that request never answers.
    virtual void stopRequestWithRequestId(const QString& requestId);
};

#pragma once
// The analytics service client as the system uses it: started once with an
// application key, a channel and a send policy; events by id; page time by
// page name.
#include <QString>

namespace sdk::analytics {

struct AnalyticsConfig {
    QString appKey;
    QString channel;
    int sendPolicy = 0;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void start(const AnalyticsConfig& config) = 0;
    virtual void setAppVersion(const QString& version) = 0;
    virtual void setLogEnabled(bool enabled) = 0;

    virtual void event(const QString& eventId) = 0;
    virtual void beginLogPageView(const QString& pageName) = 0;
    virtual void endLogPageView(const QString& pageName) = 0;
};

} // namespace sdk::analytics

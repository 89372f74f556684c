#pragma once
// The analytics stand-in: keeps everything it is told in memory, in order,
// for tests to read, and appends each record as one JSON line to
// "analytics.jsonl" in the profile folder. Safe from any thread.
#include "sdk/analytics/AnalyticsClient.h"

#include <QList>
#include <QString>

#include <mutex>

namespace sdk::analytics {

struct AnalyticsRecord {
    enum class Kind { Start, Event, PageBegin, PageEnd };
    Kind kind = Kind::Event;
    QString name; // event id, page name, or the channel for Start
    qint64 timeMs = 0;
    bool operator==(const AnalyticsRecord& other) const
    {
        return kind == other.kind && name == other.name;
    }
};

class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    void start(const AnalyticsConfig& config) override;
    void setAppVersion(const QString& version) override;
    void setLogEnabled(bool enabled) override;
    void event(const QString& eventId) override;
    void beginLogPageView(const QString& pageName) override;
    void endLogPageView(const QString& pageName) override;

    bool isStarted() const;
    AnalyticsConfig config() const;
    QString appVersion() const;
    bool logEnabled() const;
    QList<AnalyticsRecord> records() const;
    QList<QString> events() const;
    void clear(); // forgets the records (the file stays)

private:
    void record(AnalyticsRecord::Kind kind, const QString& name);

    mutable std::mutex m_mutex;
    bool m_started = false;
    AnalyticsConfig m_config;
    QString m_appVersion;
    bool m_logEnabled = true;
    QList<AnalyticsRecord> m_records;
};

} // namespace sdk::analytics

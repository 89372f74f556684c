/*
 * Keeps each analytics call as a record in memory and appends it as one JSON line to the profile
 * folder's file. Starts, events and page begins and ends all pass through record(), which takes
 * the time from the shared clock and then, under the one mutex that the getters also take, appends
 * to the list and to the file. The version and log switches are only stored and never recorded.
 * Getters return copies taken under the lock, and clear() empties memory while the file keeps its
 * lines.
 */
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Clock.h"
#include "platform/Profile.h"

namespace sdk::analytics {

namespace {

const char* kindName(AnalyticsRecord::Kind kind)
{
    switch (kind) {
    case AnalyticsRecord::Kind::Start:
        return "start";
    case AnalyticsRecord::Kind::Event:
        return "event";
    case AnalyticsRecord::Kind::PageBegin:
        return "page_begin";
    case AnalyticsRecord::Kind::PageEnd:
        return "page_end";
    }
    // Reached only when kind holds a value outside the four enumerators.
    return "unknown";
}

void appendLine(const AnalyticsRecord& record)
{
    QFile file(platform::Profile::filePath(QString::fromLatin1(RecordingAnalyticsClient::kFileName)));
    // If the file cannot be opened, only the file line is lost; the memory record was appended
    // just before.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QJsonObject line{
        {QStringLiteral("type"), QString::fromLatin1(kindName(record.kind))},
        {QStringLiteral("name"), record.name},
        {QStringLiteral("time"), record.timeMs},
    };
    // Compact JSON carries no newline of its own, so the added '\n' keeps exactly one object, such
    // as type "event", name "x" and time 123, on each line.
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

void RecordingAnalyticsClient::start(const AnalyticsConfig& config)
{
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        // The whole config, appKey included, is kept in memory for config(); only the file leaves
        // the key out.
        m_config = config;
    }
    // The application key stays out of the file; the channel tells the start.
    record(AnalyticsRecord::Kind::Start, config.channel);
}

void RecordingAnalyticsClient::setAppVersion(const QString& version)
{
    std::lock_guard lock(m_mutex);
    m_appVersion = version;
}

void RecordingAnalyticsClient::setLogEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_logEnabled = enabled;
}

void RecordingAnalyticsClient::event(const QString& eventId)
{
    record(AnalyticsRecord::Kind::Event, eventId);
}

void RecordingAnalyticsClient::beginLogPageView(const QString& pageName)
{
    record(AnalyticsRecord::Kind::PageBegin, pageName);
}

void RecordingAnalyticsClient::endLogPageView(const QString& pageName)
{
    record(AnalyticsRecord::Kind::PageEnd, pageName);
}

bool RecordingAnalyticsClient::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

AnalyticsConfig RecordingAnalyticsClient::config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

QString RecordingAnalyticsClient::appVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_appVersion;
}

bool RecordingAnalyticsClient::logEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_logEnabled;
}

QList<AnalyticsRecord> RecordingAnalyticsClient::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

QList<QString> RecordingAnalyticsClient::events() const
{
    std::lock_guard lock(m_mutex);
    QList<QString> ids;
    // Only Event records count, so start and page records are skipped and the ids keep their call
    // order.
    for (const AnalyticsRecord& record : m_records) {
        if (record.kind == AnalyticsRecord::Kind::Event)
            ids.append(record.name);
    }
    return ids;
}

void RecordingAnalyticsClient::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

void RecordingAnalyticsClient::record(AnalyticsRecord::Kind kind, const QString& name)
{
    // The time is read before the lock, so two calls racing here can land in the list with times
    // out of ascending order.
    AnalyticsRecord entry{kind, name, platform::Clock::shared().nowMs()};
    // Appending under the lock keeps the file in the same order as memory.
    std::lock_guard lock(m_mutex);
    m_records.append(entry);
    appendLine(entry);
}

} // namespace sdk::analytics

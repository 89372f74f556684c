/*
 * Keeps one process-wide recording analytics client and routes setup, events and page views to it.
 * setupClick starts it through setupMobClick with the configured key, the channel and the send
 * policy, then sets the version and turns the client's own logging off. Each event is also written
 * to the local log after the tag.
 */
#include "BLCore/BLClick.h"

#include <QRegularExpression>

#include <spdlog/spdlog.h>

#include "BLCore/BLHttpSettings.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

namespace {

// The development key; builds for the store set BL_ANALYTICS_KEY.
constexpr const char* kDevelopmentAppKey = "5d5e86a0b83b16ab4b022225";

bool isAppKey(const QString& text)
{
    // The pattern is built once and matches exactly 24 characters of 0-9 and a-f, so upper-case
    // digits fail.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{24}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

sdk::analytics::RecordingAnalyticsClient& BLClick::client()
{
    // Created on first use and shared by every call for the life of the process.
    static sdk::analytics::RecordingAnalyticsClient instance;
    return instance;
}

QString BLClick::appKey()
{
    const QString configured = qEnvironmentVariable("BL_ANALYTICS_KEY");
    // An unset variable reads as empty and falls to the default without a warning; a set but
    // malformed one, such as upper-case hex, warns first.
    if (isAppKey(configured))
        return configured;
    if (!configured.isEmpty())
        spdlog::warn("{}BL_ANALYTICS_KEY is not 24 lower-case hex digits; using the development key", kLogTag);
    return QString::fromLatin1(kDevelopmentAppKey);
}

QString BLClick::appVersion()
{
    // The "CFBundleShortVersionString" that the "ua" header carries too.
    return BLHttpSettings::bundleShortVersion();
}

void BLClick::setupClick()
{
    setupMobClick();
}

void BLClick::setupMobClick()
{
    sdk::analytics::AnalyticsClient& analytics = client();
    analytics.start({appKey(), QString::fromUtf8(kChannel), kSendPolicy});
    analytics.setAppVersion(appVersion());
    analytics.setLogEnabled(false);
}

void BLClick::event(const QString& eventId)
{
    client().event(eventId);
    spdlog::info("{}{}", kLogTag, eventId.toStdString());
}

void BLClick::beginLogPageView(const QString& pageName)
{
    client().beginLogPageView(pageName);
}

void BLClick::endLogPageView(const QString& pageName)
{
    client().endLogPageView(pageName);
}

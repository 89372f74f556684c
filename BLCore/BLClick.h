#pragma once
// The only door to the analytics client. The application key is a setting
// (BL_ANALYTICS_KEY, 24 lower-case hex digits, with a development default).
#include <QString>

namespace sdk::analytics {
class RecordingAnalyticsClient;
}

class BLClick {
public:
    static constexpr const char* kChannel = "App Store";
    static constexpr int kSendPolicy = 6;
    static constexpr const char* kLogTag = "【统计】";

    static void setupClick();
    static void setupMobClick();

    static void event(const QString& eventId);
    static void beginLogPageView(const QString& pageName);
    static void endLogPageView(const QString& pageName);

    static QString appKey();
    static QString appVersion();
    // The client in use; tests read what it recorded.
    static sdk::analytics::RecordingAnalyticsClient& client();
};

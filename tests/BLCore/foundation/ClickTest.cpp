/*
 * Checks BLClick's analytics over a recording client. Covered: the configuration set up at start,
 * an app key read from an environment variable and kept only when its form is valid, page views
 * and events recorded in call order, a JSON-lines file that never holds the key, and a log line
 * carrying the event id. Each test clears the client and runs in a scoped profile.
 */
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "BLCore/BLClick.h"
#include "BLCore/BLHttpSettings.h"
#include "FoundationTestSupport.h"
#include "platform/Profile.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

namespace {

using sdk::analytics::AnalyticsRecord;
using Kind = sdk::analytics::AnalyticsRecord::Kind;

// The client is global, so SetUp clears what earlier tests recorded.
class Analytics : public ::testing::Test {
protected:
    bltest::ScopedProfile profile;
    void SetUp() override { BLClick::client().clear(); }
};

TEST_F(Analytics, SetupStartsWithKeyChannelPolicyAndVersion)
{
    BLClick::setupClick();
    const auto& client = BLClick::client();
    EXPECT_TRUE(client.isStarted());
    // The key must be exactly 24 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(client.config().appKey).hasMatch());
    EXPECT_EQ(client.config().channel, QStringLiteral("App Store"));
    EXPECT_EQ(client.config().sendPolicy, 6);
    EXPECT_EQ(client.appVersion(), BLHttpSettings::bundleShortVersion());
    EXPECT_FALSE(client.appVersion().isEmpty());
    EXPECT_FALSE(client.logEnabled());
}

TEST_F(Analytics, AppKeyIsASettingCheckedForItsForm)
{
    {
        bltest::ScopedEnv env("BL_ANALYTICS_KEY", "0123456789abcdef01234567");
        EXPECT_EQ(BLClick::appKey(), QStringLiteral("0123456789abcdef01234567"));
    }
    // Read after the variable's scope has ended, so this is the key used when no variable is set.
    const QString development = BLClick::appKey();
    // Uppercase hex, a too-short key and a non-hex last character are all rejected, leaving the
    // key used without the variable.
    for (const char* bad : {"0123456789ABCDEF01234567", "0123", "0123456789abcdef0123456z"}) {
        bltest::ScopedEnv env("BL_ANALYTICS_KEY", bad);
        EXPECT_EQ(BLClick::appKey(), development) << bad;
    }
}

TEST_F(Analytics, EventsAndPageTimesAreRecordedInOrder)
{
    BLClick::beginLogPageView(QStringLiteral("BLDiscoveryViewController"));
    BLClick::event(QStringLiteral("load_discovery"));
    BLClick::event(QStringLiteral("click_share"));
    BLClick::endLogPageView(QStringLiteral("BLDiscoveryViewController"));
    const QList<AnalyticsRecord> expected{
        {Kind::PageBegin, QStringLiteral("BLDiscoveryViewController")},
        {Kind::Event, QStringLiteral("load_discovery")},
        {Kind::Event, QStringLiteral("click_share")},
        {Kind::PageEnd, QStringLiteral("BLDiscoveryViewController")},
    };
    EXPECT_EQ(BLClick::client().records(), expected);
    // events() keeps only the Event records, in order.
    EXPECT_EQ(BLClick::client().events(), (QList<QString>{QStringLiteral("load_discovery"), QStringLiteral("click_share")}));
}

TEST_F(Analytics, RecordsAreAppendedAsJsonLinesWithoutTheKey)
{
    // setupClick writes a "start" line named after the channel, so three calls give three lines.
    BLClick::setupClick();
    BLClick::event(QStringLiteral("load_room"));
    BLClick::beginLogPageView(QStringLiteral("BLLiveViewController"));
    QFile file(platform::Profile::filePath(QStringLiteral("analytics.jsonl")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // The file must never contain the app key.
    EXPECT_FALSE(contents.contains(BLClick::appKey().toUtf8()));
    const QList<QByteArray> lines = contents.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const QStringList types{QStringLiteral("start"), QStringLiteral("event"), QStringLiteral("page_begin")};
    const QStringList names{QStringLiteral("App Store"), QStringLiteral("load_room"), QStringLiteral("BLLiveViewController")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines.at(i)).object();
        EXPECT_EQ(line.value(QStringLiteral("type")).toString(), types.at(i));
        EXPECT_EQ(line.value(QStringLiteral("name")).toString(), names.at(i));
    }
}

TEST_F(Analytics, EventIdIsLoggedUnderTheAnalyticsTag)
{
    std::ostringstream out;
    // The default logger is swapped for one writing "level message" into out, and is restored
    // before the assertion.
    auto previous = spdlog::default_logger();
    auto capture = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    capture->set_pattern("%l %v");
    spdlog::set_default_logger(capture);
    BLClick::event(QStringLiteral("click_follow"));
    spdlog::set_default_logger(previous);
    EXPECT_NE(out.str().find("info 【统计】click_follow"), std::string::npos) << out.str();
}

} // namespace

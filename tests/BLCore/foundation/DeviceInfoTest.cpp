/*
 * Checks the device and network facts the app reads: screen size and OS version taken from the
 * BL_SCREEN and BL_OS_VERSION environment variables with fallbacks, a per-profile identifier,
 * machine and CPU names, and the user agent. The tests set those variables through ScopedEnv, one
 * block per case. The network half covers three things. First, Reachability objects made from host
 * names or addresses. Second, the change notifier that posts through the default
 * NotificationCenter. Third, the mapping from reachability flags and radio names to the numeric
 * network types that BLNetworkUtils turns into text.
 */
#include <gtest/gtest.h>

#include "BLCore/BLDeviceInfo.h"
#include "BLCore/BLNetworkUtils.h"
#include "BLCore/Reachability.h"
#include "FoundationTestSupport.h"
#include "platform/DeviceFacts.h"
#include "platform/NotificationCenter.h"

namespace {

TEST(DeviceInfo, ScreenSizeIsInPixels)
{
    // Points become pixels by the scale after '@', so 375x667@2 gives 750x1334 and 414x736@3 gives
    // 1242x2208. A size that is not one of the listed phones (100x100@2) is not scaled; it falls
    // back to 750x1334, and so does text that does not parse.
    const std::pair<const char*, const char*> cases[] = {
        {"375x667@2", "750x1334"}, {"320x480@1", "320x480"},  {"320x568@2", "640x1136"},
        {"414x736@3", "1242x2208"}, {"100x100@2", "750x1334"}, {"garbage", "750x1334"},
    };
    for (const auto& [screen, expected] : cases) {
        bltest::ScopedEnv env("BL_SCREEN", screen);
        EXPECT_EQ(BLDeviceInfo::getScreenSize(), QString::fromLatin1(expected)) << screen;
    }
    // With BL_SCREEN given an empty value, the test expects the same 750x1334 default.
    bltest::ScopedEnv unset("BL_SCREEN", QByteArray());
    EXPECT_EQ(BLDeviceInfo::getScreenSize(), QStringLiteral("750x1334"));
}

TEST(DeviceInfo, OsVersionIsASettingOfEightOrLater)
{
    {
        // Without a usable setting, the version reads as 9.3, both as text and as a number.
        bltest::ScopedEnv env("BL_OS_VERSION", QByteArray());
        EXPECT_EQ(BLDeviceInfo::getOSVersionString(), QStringLiteral("9.3"));
        EXPECT_DOUBLE_EQ(BLDeviceInfo::getOSVersionFloat(), 9.3);
    }
    {
        bltest::ScopedEnv env("BL_OS_VERSION", "8.1");
        EXPECT_EQ(BLDeviceInfo::getOSVersionString(), QStringLiteral("8.1"));
        EXPECT_GE(BLDeviceInfo::getOSVersionFloat(), 8.0);
    }
    // A version below 8 is not taken, so 7.1 reads back as the 9.3 default.
    bltest::ScopedEnv old("BL_OS_VERSION", "7.1");
    EXPECT_EQ(BLDeviceInfo::getOSVersionString(), QStringLiteral("9.3"));
}

TEST(DeviceInfo, OsVersionNumberIsTheLeadingNumberOfTheText)
{
    // The number keeps only the first two dotted parts, so 9.3.5 gives 9.3 and 10.12.1 gives
    // 10.12. The text comes back unchanged.
    const std::pair<const char*, double> cases[] = {
        {"9.3.5", 9.3}, {"9.3", 9.3}, {"10", 10}, {"8.0.2", 8.0}, {"10.12.1", 10.12},
    };
    for (const auto& [text, number] : cases) {
        bltest::ScopedEnv env("BL_OS_VERSION", text);
        EXPECT_EQ(BLDeviceInfo::getOSVersionString(), QString::fromLatin1(text));
        EXPECT_DOUBLE_EQ(BLDeviceInfo::getOSVersionFloat(), number) << text;
    }
}

TEST(DeviceInfo, IdentifierSurvivesAndBelongsToTheProfile)
{
    // The identifier is 36 characters long and stable across calls within one profile folder. It
    // differs once a fresh profile folder is in place, so it is stored per profile rather than
    // derived from the machine.
    QString first;
    {
        bltest::ScopedProfile profile;
        first = BLDeviceInfo::openUDID();
        EXPECT_EQ(first.size(), 36);
        EXPECT_EQ(BLDeviceInfo::openUDID(), first);
    }
    bltest::ScopedProfile other;
    EXPECT_NE(BLDeviceInfo::openUDID(), first);
}

TEST(DeviceInfo, MachineFactsComeFromTheKernel)
{
    EXPECT_FALSE(BLDeviceInfo::getDeviceModel().isEmpty());
    EXPECT_FALSE(BLDeviceInfo::getDeviceName().isEmpty());
    // cpuTypeForMachine maps kernel machine names to labels. Both x86 names map to "x86 " with its
    // trailing space, an unlisted ARM variant maps to ARMUNKNOW, and any other name maps to an
    // empty string.
    const std::pair<const char*, const char*> cpus[] = {
        {"aarch64", "ARM64"}, {"armv7l", "ARMV7"}, {"armv7s", "ARMV7S"}, {"armv6l", "ARMUNKNOW"},
        {"x86_64", "x86 "},   {"i686", "x86 "},    {"riscv64", ""},
    };
    for (const auto& [machine, expected] : cpus)
        EXPECT_EQ(BLDeviceInfo::cpuTypeForMachine(QString::fromLatin1(machine)), QString::fromLatin1(expected));
    // On the machine that runs the test, there is no SIM and the BSSID is a null QString.
    EXPECT_FALSE(BLDeviceInfo::isInsertedSIM());
    EXPECT_EQ(BLDeviceInfo::getWiFiBSSID(), QString());
}

TEST(DeviceInfo, UserAgentIsTheWebViewsOwn)
{
    // The user agent is the platform web view's own string, and it carries the device model inside
    // it.
    EXPECT_EQ(BLDeviceInfo::getUserAgent(), platform::DeviceFacts::webUserAgent());
    EXPECT_TRUE(BLDeviceInfo::getUserAgent().contains(BLDeviceInfo::getDeviceModel()));
}

TEST(NetworkType, ReachabilityOfAHostOrAnAddress)
{
    // Empty or whitespace-only host names and a null address give no object at all, rather than
    // one that never reaches anything.
    EXPECT_EQ(Reachability::reachabilityWithHostName(QString()), nullptr);
    EXPECT_EQ(Reachability::reachabilityWithHostName(QStringLiteral("  ")), nullptr);
    EXPECT_EQ(Reachability::reachabilityWithAddress(QHostAddress()), nullptr);

    const quint64 internet = Reachability::reachabilityForInternetConnection()->currentReachabilityStatus();
    EXPECT_TRUE(internet == 0 || internet == 1);
    const struct {
        std::unique_ptr<Reachability> target;
        quint64 status;
    } cases[] = {
        {Reachability::reachabilityWithHostName(QStringLiteral("localhost")), 1},
        {Reachability::reachabilityWithHostName(QStringLiteral("127.0.0.1")), 1},
        {Reachability::reachabilityWithAddress(QHostAddress(QHostAddress::LocalHost)), 1},
        {Reachability::reachabilityWithAddress(QHostAddress(QHostAddress::LocalHostIPv6)), 1},
        {Reachability::reachabilityWithHostName(QStringLiteral("api.bemolive.example")), internet},
        {Reachability::reachabilityWithAddress(QHostAddress(QStringLiteral("192.0.2.1"))), internet},
    };
    for (const auto& c : cases) {
        // ASSERT ends the test at the first null target, so the dereferences below never run on
        // one.
        ASSERT_NE(c.target, nullptr);
        EXPECT_EQ(c.target->currentReachabilityStatus(), c.status);
        EXPECT_FALSE(c.target->connectionRequired());
    }
}

TEST(NetworkType, TheNotifierPostsEachChangeWithItsObjectWhileItRuns)
{
    const std::unique_ptr<Reachability> reachability = Reachability::reachabilityWithHostName(QStringLiteral("localhost"));
    QList<const void*> posted;
    platform::ObserverToken observer(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(Reachability::kNetworkReachabilityChangedNotification),
        [&posted](const platform::Notification& note) { posted << note.object; }));

    // A change before startNotifier posts nothing. Starting twice then posts a single notification
    // for one change, with the Reachability itself as the object, and after stopNotifier changes
    // post nothing again.
    reachability->reachabilityChanged();
    EXPECT_TRUE(posted.isEmpty()) << "not started";
    reachability->startNotifier();
    reachability->startNotifier();
    reachability->reachabilityChanged();
    EXPECT_EQ(posted, (QList<const void*>{reachability.get()}));
    reachability->stopNotifier();
    reachability->reachabilityChanged();
    EXPECT_EQ(posted.size(), 1) << "stopped";
}

TEST(NetworkType, DescriptionsOfTypes)
{
    // Types 0 to 4 have names, and any other value, such as 7, gives Unknown like 0 does.
    const std::pair<quint64, const char*> cases[] = {
        {0, "Unknown"}, {1, "WiFi"}, {2, "2G"}, {3, "3G"}, {4, "4G"}, {7, "Unknown"},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(BLNetworkUtils::descriptionWithNetworkType(type), QString::fromLatin1(expected)) << type;
    const quint64 current = BLNetworkUtils::currentNetworkType();
    EXPECT_TRUE(current == 0 || current == 1);
}

TEST(NetworkType, StatusFromReachabilityFlags)
{
    using R = Reachability;
    struct Case {
        quint32 flags;
        const char* radio;
        quint64 expected;
    };
    // A status needs kReachable; with it alone the result is 1 (WiFi). Adding kIsWWAN lets the
    // radio name pick 4, 3 or 2, and an unknown radio gives 0. kConnectionRequired gives 0 unless
    // an on-demand or on-traffic connection is possible, which restores 1. kInterventionRequired
    // turns that back into 0, and kIsWWAN without kReachable gives 0 even with LTE.
    const Case cases[] = {
        {0, "", 0},
        {R::kReachable, "", 1},
        {R::kReachable | R::kIsWWAN, "LTE", 4},
        {R::kReachable | R::kIsWWAN, "WCDMA", 3},
        {R::kReachable | R::kIsWWAN, "EDGE", 2},
        {R::kReachable | R::kIsWWAN, "", 0},
        {R::kReachable | R::kConnectionRequired, "", 0},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnDemand, "", 1},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnTraffic, "", 1},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnTraffic | R::kInterventionRequired, "", 0},
        {R::kIsWWAN, "LTE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::networkStatusForFlags(c.flags, QString::fromLatin1(c.radio)), c.expected)
            << c.flags << " " << c.radio;
}

} // namespace

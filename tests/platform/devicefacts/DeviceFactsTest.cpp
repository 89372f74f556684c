/*
 * Checks DeviceFacts, which validates device settings given as text and keeps a per-profile
 * identifier. Screen text must name one of four phone sizes with an optional scale of 1 to 3, and
 * screenError turns a bad BL_SCREEN into a message listing the accepted sizes. OS versions must be
 * numeric and at least 8. The identifier is a UUID stored in device-id in the profile folder and
 * read back, both within one process and by a second run of this test binary.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "platform/DeviceFacts.h"
#include "platform/Profile.h"
#include "support/ScopedEnv.h"

namespace {

using platform::DeviceFacts;
using platform::ScreenSize;

// A bare size takes the scale of the phone with that screen.
TEST(DeviceFacts, ParsesOnlySupportedPhoneScreens)
{
    // Surrounding spaces are trimmed, and a bare 320x480, 320x568 or 375x667 gets scale 2 while
    // 414x736 gets 3. Unknown sizes, scales outside 1 to 3, swapped width and height, and text
    // without numbers are refused.
    const std::pair<const char*, std::optional<ScreenSize>> cases[] = {
        {"375x667@2", ScreenSize{375, 667, 2}},
        {"320x480@1", ScreenSize{320, 480, 1}},
        {"320x568@2", ScreenSize{320, 568, 2}},
        {"414x736@3", ScreenSize{414, 736, 3}},
        {" 414x736@3 ", ScreenSize{414, 736, 3}},
        {"320x480", ScreenSize{320, 480, 2}},
        {"320x568", ScreenSize{320, 568, 2}},
        {"375x667", ScreenSize{375, 667, 2}},
        {"414x736", ScreenSize{414, 736, 3}},
        {"1024x768", std::nullopt},
        {"375x667@4", std::nullopt},
        {"375x667@0", std::nullopt},
        {"1920x1080@1", std::nullopt},
        {"667x375@2", std::nullopt},
        {"", std::nullopt},
        {"x@", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DeviceFacts::parseScreen(QString::fromLatin1(text)), expected) << text;
}

TEST(DeviceFacts, AnUnsupportedScreenIsRefusedWithTheSizesThatAre)
{
    {
        const bltest::ScopedEnv screen("BL_SCREEN", "1024x768");
        EXPECT_EQ(DeviceFacts::screenError(),
                  QStringLiteral("BL_SCREEN=1024x768 is not a supported screen: use 320x480, 320x568, 375x667 or "
                                 "414x736, optionally with a scale of 1 to 3 (375x667@2)"));
    }
    // An empty BL_SCREEN gives no error, just as a supported screen does.
    for (const char* accepted : {"", "414x736@3"}) {
        const bltest::ScopedEnv screen("BL_SCREEN", accepted);
        EXPECT_EQ(DeviceFacts::screenError(), std::nullopt) << accepted;
    }
}

TEST(DeviceFacts, OsVersionMustBeEightOrLater)
{
    // 10.3.1 passing shows the major part is compared as a number, since as text 10 would sort
    // before 8. A trailing suffix such as beta, non-numeric text and the empty string are all
    // refused.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"9.3", QStringLiteral("9.3")}, {"8.0", QStringLiteral("8.0")}, {"10.3.1", QStringLiteral("10.3.1")},
        {"7.1", std::nullopt},          {"abc", std::nullopt},          {"", std::nullopt},
        {"9.3beta", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DeviceFacts::parseOsVersion(QString::fromLatin1(text)), expected) << text;
}

TEST(DeviceFacts, IdentifierIsCreatedOnceInTheProfile)
{
    QTemporaryDir dir;
    const QString previous = platform::Profile::directory();
    platform::Profile::setDirectory(dir.path());
    // The first call creates the identifier, and the second must return the same one rather than a
    // new UUID.
    const QString id = DeviceFacts::deviceIdentifier();
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_EQ(DeviceFacts::deviceIdentifier(), id);
    QFile file(dir.path() + QStringLiteral("/device-id"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the identifier as text, and trimmed drops any trailing newline.
    EXPECT_EQ(QString::fromLatin1(file.readAll()).trimmed(), id);
    platform::Profile::setDirectory(previous);
}

TEST(DeviceFacts, IdentifierSurvivesARestart)
{
    // A second process on the same profile reads the same identifier.
    if (qEnvironmentVariableIsSet("BL_DEVICE_ID_CHILD")) {
        // In the child run, the identifier is printed for the parent to find in standard output,
        // and the test returns before reaching the parent's steps.
        printf("device-id:%s\n", qPrintable(DeviceFacts::deviceIdentifier()));
        return;
    }
    QTemporaryDir dir;
    const QString previous = platform::Profile::directory();
    platform::Profile::setDirectory(dir.path());
    const QString id = DeviceFacts::deviceIdentifier();
    // The parent's profile is restored at once, and the child is pointed at the temporary folder
    // through BL_PROFILE_DIR instead.
    platform::Profile::setDirectory(previous);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BL_DEVICE_ID_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("BL_PROFILE_DIR"), dir.path());
    child.setProcessEnvironment(env);
    // The child reruns this same binary, filtered to this one test, and the environment flag sends
    // it down the printing branch.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DeviceFacts.IdentifierSurvivesARestart")});
    // The wait is capped at 30000 ms. The child's output must then contain the parent's identifier
    // after the device-id: prefix.
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromLatin1(child.readAllStandardOutput());
    EXPECT_TRUE(output.contains(QStringLiteral("device-id:") + id)) << output.toStdString();
}

TEST(DeviceFacts, MachineAndNameAreKnown)
{
    // Only checks that both values are non-empty on the machine running the tests.
    EXPECT_FALSE(DeviceFacts::machine().isEmpty());
    EXPECT_FALSE(DeviceFacts::deviceName().isEmpty());
}

} // namespace

/*
 * Checks BLLogUtil's logging set-up. Before any set-up there is nothing to read, and after
 * setupLog the default spdlog logger writes to syslog, the console and a rotating file under the
 * profile's Logs folder. logMessage gives the text of the oldest kept log file, which the tests
 * use to check UTF-8 messages, the keychain rule and rotation. Each fixture test sets up logging
 * again in a fresh profile folder.
 */
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include "BLCore/BLLogUtil.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "FoundationTestSupport.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LogSetupDeathTest, NothingToReadBeforeSetup)
{
    // A fresh process: the log set-up of other tests must not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT runs the block in a child process that, under the threadsafe style, re-executes
    // this test alone, so the set-up done by fixture tests in this process is not seen. Exit code
    // 0 means all three were absent.
    EXPECT_EXIT(
        {
            const bool absent = !BLLogUtil::logMessage().has_value() && BLLogUtil::logFilePaths().isEmpty()
                && !BLLogUtil::fileSink();
            std::exit(absent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class LogSetup : public ::testing::Test {
protected:
    bltest::ScopedProfile profile;
    void SetUp() override { BLLogUtil::setupLog(); }
};

TEST_F(LogSetup, DefaultLoggerHasSyslogConsoleAndRotatingFileInThatOrder)
{
    const auto& sinks = spdlog::default_logger()->sinks();
    ASSERT_EQ(sinks.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::syslog_sink_mt>(sinks[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(sinks[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::rotating_file_sink_mt>(sinks[2]));
    // The third sink is the very object that fileSink hands out.
    EXPECT_EQ(sinks[2], BLLogUtil::fileSink());
    EXPECT_TRUE(BLLogUtil::logFilePaths().value(0).startsWith(profile.path() + QStringLiteral("/Logs/")));
}

TEST_F(LogSetup, SettingUpAgainKeepsOneFileSink)
{
    // A second setupLog keeps the same file sink object and still three sinks, so nothing is added
    // twice.
    const auto first = BLLogUtil::fileSink();
    BLLogUtil::setupLog();
    EXPECT_EQ(BLLogUtil::fileSink(), first);
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 3u);
}

TEST_F(LogSetup, TaggedMessagesReachTheFileAsUtf8)
{
    spdlog::info("【登录】手机号登录成功 uid={}", 42);
    const std::optional<QString> text = BLLogUtil::logMessage();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(QStringLiteral("【登录】手机号登录成功 uid=42"))) << text->toStdString();
}

TEST_F(LogSetup, WithoutAnyLogFileThereIsNothingToRead)
{
    spdlog::info("【测试】soon gone");
    for (const QString& path : BLLogUtil::logFilePaths())
        ASSERT_TRUE(QFile::remove(path));
    // With every log file removed, logMessage gives no value at all, not an empty string.
    EXPECT_FALSE(BLLogUtil::logMessage().has_value());
}

TEST_F(LogSetup, KeychainValuesAreNeverLogged)
{
    BLUserDefaultsUtil::setKeyChain(QStringLiteral("secret-value-8d1f"), QStringLiteral("kLogTestKey"));
    BLUserDefaultsUtil::removeKeyChainWithKey(QStringLiteral("kLogTestKey"));
    const std::optional<QString> text = BLLogUtil::logMessage();
    ASSERT_TRUE(text.has_value());
    // The key appears in the log, but the stored value must not.
    EXPECT_TRUE(text->contains(QStringLiteral("kLogTestKey")));
    EXPECT_FALSE(text->contains(QStringLiteral("secret-value-8d1f")));
}

TEST_F(LogSetup, RotationKeepsFiveFilesOfAtMostTwoMebibytes)
{
    // Through the file sink alone, so the console stays quiet.
    spdlog::logger fileOnly("rotation", BLLogUtil::fileSink());
    fileOnly.set_pattern("%v");
    // Each line is "#", six digits, a space and 65,520 padding bytes: 65,528 bytes before the line
    // ending. With a 2 MiB limit, 32 such lines fit in one file and a 33rd does not.
    const std::string padding(64 * 1024 - 16, 'x');
    constexpr int kMessages = 7 * 32 + 8; // more than six rotations' worth
    for (int i = 0; i < kMessages; ++i)
        fileOnly.info("#{:06d} {}", i, padding);
    fileOnly.flush();

    const QStringList files = BLLogUtil::logFilePaths();
    ASSERT_EQ(files.size(), 5);
    for (const QString& path : files)
        EXPECT_LE(QFileInfo(path).size(), static_cast<qint64>(BLLogUtil::kMaxFileSize)) << path.toStdString();

    // The oldest kept file is what the viewer shows; the very first messages are gone.
    const std::optional<QString> oldest = BLLogUtil::logMessage();
    ASSERT_TRUE(oldest.has_value());
    EXPECT_EQ(oldest->toUtf8(), readAll(files.last()));
    EXPECT_FALSE(oldest->contains(QStringLiteral("#000000 ")));
    // The six digits after the first '#' in the oldest file give its first message number. It is
    // expected to be 232 - 8 - 4 * 32 = 96: 8 messages in the current file and four full rotated
    // files before it.
    const int firstKept = oldest->mid(oldest->indexOf(QLatin1Char('#')) + 1, 6).toInt();
    // The newest file comes first in the list and must hold the last message, #000231 for 232
    // messages.
    const QByteArray lastTag = "#" + QByteArray::number(kMessages - 1).rightJustified(6, '0');
    EXPECT_TRUE(readAll(files.first()).contains(lastTag));
    // 32 messages fill a file: four full files and the current one are kept.
    EXPECT_EQ(firstKept, kMessages - 8 - 4 * 32);
}

} // namespace

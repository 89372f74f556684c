/*
 * Tests the date helpers in BLDate and BLString. Covered: formatting with platform-style patterns
 * that qtPattern translates, parsing against a pattern, millisecond timestamps in local time, and
 * year, today and yesterday checks against a clock set by ManualTime. Every date is built in local
 * time.
 */
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "BLCore/NSDate+BL.h"
#include "BLCore/NSString+BL.h"
#include "FoundationTestSupport.h"
#include "platform/ManualTime.h"

namespace {

// Builds a local-time QDateTime whose time defaults to 12:00:00.
QDateTime localDate(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

TEST(DatePatterns, PlatformPatternsFormatAsTheirLettersMean)
{
    // 2025-12-29 is a Monday in ISO week 1 of 2026: a week-based year would say 2026.
    const QDateTime date = localDate(2025, 12, 29, 15, 4, 5);
    // Quoted text is kept literally, and '' is an apostrophe. With 15 o'clock, "h" gives "15", and
    // the era letters give nothing, leaving the leading space.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd", "2025-12-29"},
        {"YYYY-MM-dd", "2025-12-29"},
        {"MM-dd", "12-29"},
        {"yy/M/d", "25/12/29"},
        {"MM月dd日  hh:mm", "12月29日  15:04"},
        {"HH:mm:ss", "15:04:05"},
        {"h 'o''clock'", "15 o'clock"},
        {"'at' HH", "at 15"},
        {"yyyy.MM.dd HH:mm", "2025.12.29 15:04"},
        {"''HH''", "'15'"},
        {"GGG yyyy", " 2025"},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(BLDate::stringWithFormatter(date, QString::fromUtf8(pattern)), QString::fromUtf8(expected))
            << pattern << " -> " << BLDate::qtPattern(QString::fromUtf8(pattern)).toStdString();
}

// "hh" with "a" gives the 12-hour value 03, followed by a day period.
TEST(DatePatterns, TwelveHourFieldsKeepTheirDayPeriod)
{
    const QDateTime date = localDate(2026, 3, 1, 15, 4);
    const QString text = BLDate::stringWithFormatter(date, QStringLiteral("hh:mm a"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("03:04 "))) << text.toStdString();
}

TEST(DatePatterns, InvalidDateFormatsAsEmpty)
{
    EXPECT_EQ(BLDate::stringWithFormatter(QDateTime(), QStringLiteral("yyyy")), QString());
}

TEST(DateParsing, ReadsTheDateOfThePatternOrNothing)
{
    const auto date = BLString::dateFromStringWithFormatter(QStringLiteral("2026-03-01 08:30"),
                                                            QStringLiteral("yyyy-MM-dd HH:mm"));
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, localDate(2026, 3, 1, 8, 30));
    // Text that does not fit the pattern, a month of 13, and a null string each give no date.
    EXPECT_FALSE(BLString::dateFromStringWithFormatter(QStringLiteral("yesterday"), QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(BLString::dateFromStringWithFormatter(QStringLiteral("2026-13-01"), QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(BLString::dateFromStringWithFormatter(QString(), QStringLiteral("yyyy-MM-dd")));
}

TEST(DateParsing, TimeInMillisecondsFormatsInLocalTime)
{
    const QDateTime date = localDate(2026, 3, 1, 8, 30, 15);
    EXPECT_EQ(BLString::stringWithTime(static_cast<double>(date.toMSecsSinceEpoch()), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2026-03-01 08:30:15"));
    // A NaN time gives an empty string.
    EXPECT_EQ(BLString::stringWithTime(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("yyyy")), QString());
}

TEST(DateTests, YearTodayAndYesterdayFollowTheInjectedClock)
{
    // The clock is set to 00:30 on 2026-01-01, so 2025-12-31 is yesterday and 2025-12-30 is not.
    platform::ManualTime time(localDate(2026, 1, 1, 0, 30).toMSecsSinceEpoch());
    EXPECT_TRUE(BLDate::isThisYear(localDate(2026, 12, 31)));
    EXPECT_FALSE(BLDate::isThisYear(localDate(2025, 12, 31, 23, 59)));
    EXPECT_TRUE(BLDate::isToday(localDate(2026, 1, 1, 23, 0)));
    EXPECT_FALSE(BLDate::isToday(localDate(2025, 12, 31, 23, 0)));
    EXPECT_TRUE(BLDate::isYesterday(localDate(2025, 12, 31, 0, 1)));
    EXPECT_FALSE(BLDate::isYesterday(localDate(2025, 12, 30, 23, 59)));
    // An invalid date is never this year.
    EXPECT_FALSE(BLDate::isThisYear(QDateTime()));
}

TEST(DateTests, DateWithYMDCutsToTheStartOfTheDay)
{
    // Keeps the calendar date and sets the time to midnight.
    EXPECT_EQ(BLDate::dateWithYMD(localDate(2026, 3, 1, 15, 4, 5)), localDate(2026, 3, 1, 0, 0, 0));
}

} // namespace

/*
 * Checks BLTimeUtil against a manual clock, covering both the text that places a timestamp
 * relative to now and the calendar fields of a local date and time. Timestamps are built from
 * local dates, and each parameterized case fixes now, adds an offset in seconds and compares the
 * exact text. The suite names come from each case's name field, so a failure reads as, for
 * example, Future/.../aWeek.
 */
#include <QDateTime>
#include <gtest/gtest.h>

#include "BLCore/BLTimeUtil.h"
#include "FoundationTestSupport.h"
#include "platform/ManualTime.h"

namespace {

// Builds a local-time timestamp in milliseconds, at noon unless an hour is given.
qint64 localMs(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// The formatter takes milliseconds as a double, which is why NaN and infinity can be passed below.
QString relative(double ms)
{
    return BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(ms);
}

struct RelativeCase {
    const char* name;
    qint64 now;
    double offsetSeconds; // the live's time minus now
    const char* expected;
};

class RelativeTimeTexts : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeTimeTexts, TextOfTheOffsetFromNow)
{
    const RelativeCase& c = GetParam();
    // The expected texts assume that now is c.now while this object lives.
    platform::ManualTime time(c.now);
    // The offset is in seconds and the formatter takes milliseconds, hence the factor of 1000.
    EXPECT_EQ(relative(static_cast<double>(c.now) + c.offsetSeconds * 1000.0), QString::fromUtf8(c.expected));
}

// These are computed once at static initialisation, in the local zone, before any test runs.
const qint64 kMarch = localMs(2026, 3, 1);
const qint64 kNewYear = localMs(2026, 1, 2);
const qint64 kYearEnd = localMs(2026, 12, 28);

// Under 60 s the text reads "starting soon". Minutes and hours round down, so 3599 s gives 59
// minutes and 7199 s gives 1 hour. From 604800 s (seven days) on, a month-day date replaces the
// relative text, still without a year even in the next year. Three days into the next year still
// gives a relative text.
INSTANTIATE_TEST_SUITE_P(
    Future, RelativeTimeTexts,
    ::testing::Values(RelativeCase{"now", kMarch, 0, "即将开始"},
                      RelativeCase{"almostAMinute", kMarch, 59.9, "即将开始"},
                      RelativeCase{"oneMinute", kMarch, 60, "1分钟后开始"},
                      RelativeCase{"almostAnHour", kMarch, 3599, "59分钟后开始"},
                      RelativeCase{"almostTwoHours", kMarch, 7199, "1小时后开始"},
                      RelativeCase{"oneDay", kMarch, 86400, "1天后开始"},
                      RelativeCase{"almostAWeek", kMarch, 604799, "6天后开始"},
                      RelativeCase{"aWeek", kMarch, 604800, "03-08"},
                      RelativeCase{"aWeekIntoNextYear", kYearEnd, 604800, "01-04"},
                      RelativeCase{"daysIntoNextYear", kYearEnd, 3 * 86400, "3天后开始"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a minute back the text reads "just now", and 61 s still counts as 1 minute. Eight days
// before 2026-03-01 is 02-21. Any time in the previous year gives the full date, even only 2 days
// or 30 seconds back, so for past times the year check wins over the short-range texts.
INSTANTIATE_TEST_SUITE_P(
    Past, RelativeTimeTexts,
    ::testing::Values(RelativeCase{"justNow", kMarch, -30, "刚刚"},
                      RelativeCase{"aMomentAgo", kMarch, -0.001, "刚刚"},
                      RelativeCase{"aMinuteAgo", kMarch, -60, "1分钟前"},
                      RelativeCase{"sixtyOneSeconds", kMarch, -61, "1分钟前"},
                      RelativeCase{"anHourAgo", kMarch, -3600, "1小时前"},
                      RelativeCase{"threeDays", kMarch, -3 * 86400, "3天前"},
                      RelativeCase{"eightDaysThisYear", kMarch, -8 * 86400, "02-21"},
                      RelativeCase{"twoDaysLastYear", kNewYear, -2 * 86400, "2025-12-31"},
                      RelativeCase{"secondsLastYear", localMs(2026, 1, 1, 0, 0), -30, "2025-12-31"}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero, negative, NaN and infinite timestamps all give an empty string.
TEST(RelativeTime, NoTextForZeroNegativeOrNonNumbers)
{
    platform::ManualTime time(kMarch);
    EXPECT_EQ(relative(0), QString());
    EXPECT_EQ(relative(-1000), QString());
    EXPECT_EQ(relative(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(relative(std::numeric_limits<double>::infinity()), QString());
}

TEST(TimeComponents, GregorianComponentsWithSundayFirst)
{
    // 2026-03-01 is a Sunday, 2026-03-07 a Saturday.
    const BLTimeComponents sunday = BLTimeUtil::getTimeComponents(QDateTime(QDate(2026, 3, 1), QTime(8, 9, 10)));
    // Weekdays count from Sunday as 1, so Saturday is 7. An invalid default QDateTime gives
    // default-constructed components.
    EXPECT_EQ(sunday, (BLTimeComponents{2026, 3, 1, 8, 9, 10, 1}));
    EXPECT_EQ(BLTimeUtil::getTimeComponents(QDateTime(QDate(2026, 3, 7), QTime(0, 0))).weekday, 7);
    EXPECT_EQ(BLTimeUtil::getTimeComponents(QDateTime()), BLTimeComponents{});
}

} // namespace

/*
 * Turns a millisecond timestamp into a room card's text relative to platform::Clock's now, and
 * splits a date into local calendar fields.
 */
#include "BLCore/BLTimeUtil.h"

#include <cmath>

#include "BLCore/BLLocalization.h"
#include "BLCore/NSDate+BL.h"
#include "platform/Clock.h"

namespace {

constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;
constexpr double kWeek = 604800.0;
// Beyond this a double no longer names a date Qt can show.
constexpr double kMaxDateMilliseconds = 8.64e15;

const QString kShortDatePattern = QStringLiteral("MM-dd");
// Calendar year: the week-based year would show the wrong year around New Year.
const QString kFullDatePattern = QStringLiteral("yyyy-MM-dd");

QString filled(const char* key, double amount)
{
    // Cutting towards zero means a time 90 seconds ahead reads as 1 minute: d / kMinute is 1.5 and
    // whole is 1.
    const auto whole = static_cast<qint64>(amount); // cut towards zero
    return BLLocalizedString(QString::fromUtf8(key)).replace(QLatin1String("%@"), QString::number(whole));
}

} // namespace

QString BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(double milliseconds)
{
    // Written as a negation, the first test also turns away NaN, since every comparison with NaN
    // is false.
    if (!(milliseconds > 0) || !std::isfinite(milliseconds) || milliseconds > kMaxDateMilliseconds)
        return {};
    const double now = static_cast<double>(platform::Clock::shared().nowMs()) / 1000.0;
    const double d = milliseconds / 1000.0 - now;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(milliseconds)));
    // A time exactly at now counts as the future and reads "即将开始".
    if (d >= 0) {
        if (d < kMinute)
            return BLLocalizedString(QStringLiteral("即将开始"));
        if (d < kHour)
            return filled("%@分钟后开始", d / kMinute);
        if (d < kDay)
            return filled("%@小时后开始", d / kHour);
        if (d < kWeek)
            return filled("%@天后开始", d / kDay);
        return BLDate::stringWithFormatter(date, kShortDatePattern);
    }
    // The year test comes before the near-past texts, so a past time in another year shows its
    // full date even when it was only minutes ago.
    if (!BLDate::isThisYear(date))
        return BLDate::stringWithFormatter(date, kFullDatePattern);
    if (d > -kMinute)
        return BLLocalizedString(QStringLiteral("刚刚"));
    if (d > -kHour)
        return filled("%@分钟前", -d / kMinute);
    if (d > -kDay)
        return filled("%@小时前", -d / kHour);
    if (d > -kWeek)
        return filled("%@天前", -d / kDay);
    return BLDate::stringWithFormatter(date, kShortDatePattern);
}

BLTimeComponents BLTimeUtil::getTimeComponents(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // Qt counts Monday as 1 through Sunday as 7; % 7 + 1 turns Sunday's 7 into 1, Monday's 1 into
    // 2 and Saturday's 6 into 7.
    return {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second(), day.dayOfWeek() % 7 + 1};
}

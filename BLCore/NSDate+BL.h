#pragma once
// Date tests and formatting. Patterns are written in the platform's date
// pattern letters ("yyyy-MM-dd HH:mm") and always go through qtPattern(),
// since Qt's letters mean other things ("hh" is 24-hour without AP, and
// text outside quotes may be read as pattern letters). "Now" is read from
// platform::Clock, so tests control it. Local time zone, system locale.
#include <QDateTime>
#include <QString>

#include <optional>

namespace BLDate {

// Translates a platform date pattern into a Qt one. Week-based years
// ("YYYY") become calendar years and 12-hour fields without an AM/PM field
// become 24-hour fields; literal text is quoted; letters Qt cannot show are
// dropped.
QString qtPattern(const QString& platformPattern);

// The date in the pattern; empty for an invalid date.
QString stringWithFormatter(const QDateTime& date, const QString& pattern);
// The local date the text holds in the pattern; absent when it does not parse.
std::optional<QDateTime> dateFromString(const QString& text, const QString& pattern);

// Calendar year equals the current one.
bool isThisYear(const QDateTime& date);
// Year, month and day equal today's.
bool isToday(const QDateTime& date);
// The day before today.
bool isYesterday(const QDateTime& date);
// The start of the date's day.
QDateTime dateWithYMD(const QDateTime& date);

} // namespace BLDate

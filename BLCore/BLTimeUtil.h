#pragma once
// Relative time texts of room cards ("3分钟前", "2天后开始") and calendar
// components for the date picker. "Now" comes from platform::Clock.
#include <QDateTime>
#include <QString>

struct BLTimeComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 1 Sunday ... 7 Saturday, as the Gregorian calendar counts
    bool operator==(const BLTimeComponents&) const = default;
};

class BLTimeUtil {
public:
    // A time in milliseconds since 1970 relative to now; "" for 0 or less.
    static QString formatTimeStringBetweenNowAndTimeInterval(double milliseconds);
    // Components in the local time zone.
    static BLTimeComponents getTimeComponents(const QDateTime& date);
};

#pragma once
// One row of the start-time picker's day column: its calendar date in the
// device time zone and the text it shows ("现在", "今天" or "6月5日").
#include <QDate>
#include <QString>

class BLDatePickerModel {
public:
    static constexpr const char* kCurrentDay = "现在";
    static constexpr const char* kToday = "今天";

    BLDatePickerModel() = default;
    BLDatePickerModel(const QString& showDate, const QDate& date);

    // "现在" for today.
    static BLDatePickerModel initCurrentDay();
    // "今天" for today.
    static BLDatePickerModel initTodayDay();

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    QString showDate() const { return m_showDate; }

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QString m_showDate;
};

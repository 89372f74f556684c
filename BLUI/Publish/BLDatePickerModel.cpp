/*
 * Builds day rows for the start-time picker from a shown text and a date, keeping the date as
 * separate year, month and day. Both factories use today's date and differ only in the localized
 * text.
 */
#include "BLUI/Publish/BLDatePickerModel.h"

#include "BLCore/BLLocalization.h"
#include "platform/Clock.h"

#include <QDateTime>

namespace {

// Converts the shared clock's instant to local time before taking the date, so the day is the
// device's calendar day.
QDate today()
{
    return platform::Clock::shared().now().toLocalTime().date();
}

} // namespace

BLDatePickerModel::BLDatePickerModel(const QString& showDate, const QDate& date)
    : m_year(date.year())
    , m_month(date.month())
    , m_day(date.day())
    , m_showDate(showDate)
{
}

BLDatePickerModel BLDatePickerModel::initCurrentDay()
{
    return BLDatePickerModel(BLLocalizedString(QString::fromUtf8(kCurrentDay)), today());
}

BLDatePickerModel BLDatePickerModel::initTodayDay()
{
    return BLDatePickerModel(BLLocalizedString(QString::fromUtf8(kToday)), today());
}

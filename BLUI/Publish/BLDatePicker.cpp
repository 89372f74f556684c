/*
 * Builds the start-time overlay: a dimming button that closes it and a bottom panel holding a
 * header and a wheel. setupData makes the day rows once; m_timeArray holds the titles that the
 * wheel's data source reads, one list per column. A pick in the day column rebuilds the columns
 * through reloadPickerView, and every pick runs printTime, which writes the header text and
 * m_resultTimeInterval. clickOkButton checks a slot against the clock, removes the picker and then
 * calls the stored block.
 */
#include "BLUI/Publish/BLDatePicker.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSDate+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

#include <QDateTime>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double dimAlpha = 0.5;
    double headerHeight = 44;
    double headerInset = 12;
    double fontSize = 16;
    double okSize = 44;
    const char* dayFormat = "M月d日";
} kDatePickerStyle;

// The times offered, apart from the look: every minuteStep minutes up to
// lastHour of a day.
constexpr struct {
    int minuteStep = 10;
    int lastHour = 23;
} kDatePickerTimes;

// Every time here is local: the shared clock's present instant converted to the device time zone.
QDateTime nowLocal()
{
    return platform::Clock::shared().now().toLocalTime();
}

// The hour and the minute row of the first slot not before now.
std::pair<int, int> presetSlot()
{
    const QTime now = nowLocal().time();
    int hour = now.hour();
    // The minute is rounded up to the next step: 9:34 gives row 3 + 1 = 4 (:40), 9:40 gives row 4
    // exactly, and 9:00 gives row 0.
    int row = now.minute() / kDatePickerTimes.minuteStep + (now.minute() % kDatePickerTimes.minuteStep ? 1 : 0);
    const int rows = 60 / kDatePickerTimes.minuteStep;
    // With 6 rows, 9:55 gives row 6, which becomes 10:00; at 23:55 the last slot, 23:50, is kept
    // although it has already passed.
    if (row >= rows) {
        // Past :50: the next hour at :00, or the day's last slot at 23:5x.
        if (hour < kDatePickerTimes.lastHour) {
            ++hour;
            row = 0;
        } else {
            row = rows - 1;
        }
    }
    return {hour, row};
}

QStringList dayTitles(const QList<BLDatePickerModel>& days)
{
    QStringList titles;
    for (const BLDatePickerModel& day : days)
        titles << day.showDate();
    return titles;
}

// Hours and minutes in decimal, without leading zeros.
QStringList numberTitles(const QList<int>& numbers)
{
    QStringList titles;
    for (const int number : numbers)
        titles << QString::number(number);
    return titles;
}

} // namespace

BLDatePicker::BLDatePicker(ResultBlock block)
    : m_block(std::move(block))
{
    setObjectName(QStringLiteral("BLDatePicker"));
    setupData();
    setUpSubviews();
    // The label starts on the text of the first day row, the current-day entry, which is also the
    // wheel's first selection.
    if (m_timeLabel)
        m_timeLabel->setText(m_dateArray.first().showDate());
}

BLDatePicker::~BLDatePicker() = default;

void BLDatePicker::setupData()
{
    m_dateArray = dateArrayToIndex(kDays);
    // The wheel starts with the day column alone, matching the current-day row that is selected
    // first.
    m_timeArray = {dayTitles(m_dateArray)};
}

QList<BLDatePickerModel> BLDatePicker::dateArrayToIndex(int days)
{
    // Row 0 is the current-day entry, so row i + 1 is today plus i days; with kDays at 7 the list
    // has 8 rows.
    QList<BLDatePickerModel> rows{BLDatePickerModel::initCurrentDay()};
    const QDate today = nowLocal().date();
    for (int i = 0; i < days; ++i) {
        const QDate date = today.addDays(i);
        const QString shown = i == 0 ? BLLocalizedString(BLDatePickerModel::kToday)
                                     : BLDate::stringWithFormatter(QDateTime(date, QTime(12, 0)),
                                                                   QString::fromUtf8(kDatePickerStyle.dayFormat));
        rows << BLDatePickerModel(shown, date);
    }
    return rows;
}

QList<int> BLDatePicker::hourArrayFromIndex(int firstHour)
{
    QList<int> hours;
    // A negative firstHour counts as 0, and a value past 23 gives an empty list.
    for (int hour = std::max(0, firstHour); hour <= kDatePickerTimes.lastHour; ++hour)
        hours << hour;
    return hours;
}

QList<int> BLDatePicker::minuteArrayFromIndex(int firstMinute)
{
    QList<int> minutes;
    // firstMinute is rounded up to a multiple of the step: 34 gives (34 + 9) / 10 * 10 = 40, so
    // the list is 40, 50. A negative value counts as 0, and anything above 50 rounds to 60 and
    // gives an empty list.
    const int first = (std::max(0, firstMinute) + kDatePickerTimes.minuteStep - 1) / kDatePickerTimes.minuteStep * kDatePickerTimes.minuteStep;
    for (int minute = first; minute < 60; minute += kDatePickerTimes.minuteStep)
        minutes << minute;
    return minutes;
}

int BLDatePicker::nowHour()
{
    return presetSlot().first;
}

int BLDatePicker::nowMinute()
{
    return presetSlot().second;
}

// ---- Views -----------------------------------------------------------------

void BLDatePicker::setUpSubviews()
{
    auto* backdrop = new platform::Button;
    backdrop->setObjectName(QStringLiteral("backdropButton"));
    backdrop->setBackgroundColor(BLColors::dim(kDatePickerStyle.dimAlpha));
    platform::addSubview(this, backdrop);
    platform::Constraints::make(backdrop).edges();
    // A tap on the dimmed area removes the picker without calling the block.
    BLControl::addActionHandler(backdrop, [this](platform::Control*) { removeFromSuperview(); });

    auto* panel = new platform::View;
    panel->setObjectName(QStringLiteral("contentView"));
    panel->setBackgroundColor(Qt::white);
    platform::addSubview(this, panel);
    platform::Constraints::make(panel).left(0).right(0).bottom(0).height(kPanelHeight);

    setUpHeader(panel);
    auto* wheel = new platform::PickerView;
    wheel->setObjectName(QStringLiteral("pickerView"));
    wheel->setDataSource(this);
    wheel->setDelegate(this);
    platform::addSubview(panel, wheel);
    // The wheel fills the panel below the 44-point header.
    platform::Constraints::make(wheel).left(0).right(0).bottom(0).top(kDatePickerStyle.headerHeight);
    m_pickerView = wheel;
    wheel->reloadAllComponents();
}

QWidget* BLDatePicker::setUpHeader(QWidget* panel)
{
    auto* header = new platform::View;
    header->setObjectName(QStringLiteral("headerView"));
    header->setBackgroundColor(BLColors::kPickerHeader);
    platform::addSubview(panel, header);
    platform::Constraints::make(header).left(0).right(0).top(0).height(kDatePickerStyle.headerHeight);

    auto* title = BLLabel::labelWithText(BLLocalizedString(kTitle), kDatePickerStyle.fontSize, BLColors::kTextStrong);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(header, title);
    platform::Constraints::make(title).left(kDatePickerStyle.headerInset).centerY(0);

    auto* choice = BLLabel::labelWithFontSize(kDatePickerStyle.fontSize, BLColors::kTextStrong);
    choice->setObjectName(QStringLiteral("timeLabel"));
    platform::addSubview(header, choice);
    // The current choice sits centred in the header, between the title at the left and OK at the
    // right.
    platform::Constraints::make(choice).center();
    m_timeLabel = choice;

    auto* ok = new platform::Button;
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setTitle(BLLocalizedString(kOkTitle));
    ok->setTitleFont(BLFont::fontOfSize(kDatePickerStyle.fontSize));
    ok->setTitleColor(BLColors::kTextStrong);
    platform::addSubview(header, ok);
    platform::Constraints::make(ok)
        .right(-kDatePickerStyle.headerInset)
        .centerY(0)
        .size(kDatePickerStyle.okSize, kDatePickerStyle.okSize);
    BLControl::addActionHandler(ok, [this](platform::Control*) { clickOkButton(); });
    return header;
}

void BLDatePicker::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    // The picker is hidden and detached at once, but deletion waits for the event loop, so the
    // button handler that called this can finish first.
    deleteLater();
}

// ---- Wheel -----------------------------------------------------------------

int BLDatePicker::numberOfComponentsInPickerView(platform::PickerView*)
{
    return int(m_timeArray.size());
}

int BLDatePicker::numberOfRowsInComponent(platform::PickerView*, int component)
{
    // value() gives an empty list for a column out of range, so a question about a column that has
    // gone returns 0 rows.
    return int(m_timeArray.value(component).size());
}

QString BLDatePicker::titleForRow(platform::PickerView*, int row, int component)
{
    return m_timeArray.value(component).value(row);
}

double BLDatePicker::widthForComponent(platform::PickerView*, int)
{
    // Each column takes a third of the screen width, whether one column shows or three.
    return platform::mainScreenBounds().width() / 3;
}

void BLDatePicker::didSelectRow(platform::PickerView*, int, int component)
{
    if (component == 0)
        reloadPickerView();
    printTime();
}

bool BLDatePicker::isOnCurrentDay() const
{
    // Row 0 is the current-day entry; with no wheel, or no selection (-1), the picker counts as
    // being on it.
    return !m_pickerView || m_pickerView->selectedRowInComponent(0) <= 0;
}

void BLDatePicker::reloadPickerView()
{
    if (!m_pickerView)
        return;
    // The day titles are copied out before m_timeArray is replaced below.
    const QStringList days = m_timeArray.value(0);
    if (isOnCurrentDay()) {
        // Back on the current-day row the hour and minute columns are dropped, leaving the day
        // column alone.
        m_timeArray = {days};
        m_pickerView->reloadAllComponents();
        return;
    }
    // Any other day, today included, offers every hour and every minute step from 0; only the
    // preset selection starts at the first slot not before now.
    m_hourArray = hourArrayFromIndex(0);
    m_minuteArray = minuteArrayFromIndex(0);
    m_timeArray = {days, numberTitles(m_hourArray), numberTitles(m_minuteArray)};
    m_pickerView->reloadAllComponents();
    // The hour list starts at 0, so an hour's row is the hour itself, and the minute row is the
    // step index: at 9:34 rows 9 and 4 (:40) are selected.
    m_pickerView->selectRow(nowHour(), 1, true);
    m_pickerView->selectRow(nowMinute(), 2, true);
}

void BLDatePicker::printTime()
{
    if (!m_pickerView || !m_timeLabel)
        return;
    const int dayRow = m_pickerView->selectedRowInComponent(0);
    // In each of these cases the label shows the first row's text, and m_resultTimeInterval keeps
    // its last value.
    if (isOnCurrentDay() || !showsTime() || dayRow >= m_dateArray.size()) {
        m_timeLabel->setText(m_dateArray.first().showDate());
        return;
    }
    const BLDatePickerModel& day = m_dateArray.at(dayRow);
    const int hour = m_hourArray.value(m_pickerView->selectedRowInComponent(1));
    const int minute = m_minuteArray.value(m_pickerView->selectedRowInComponent(2));
    // Minute 0 shows as "00"; every other minute is a multiple of ten and already has two digits,
    // so 9:00 and 9:40 show as written.
    const QString minuteText = minute == 0 ? QStringLiteral("00") : QString::number(minute);
    m_timeLabel->setText(QStringLiteral("%1 %2:%3").arg(day.showDate(), QString::number(hour), minuteText));

    // The slot is written out from the row's calendar date and read back with kSlotPattern, so it
    // is parsed in the device time zone.
    const QString slot = QStringLiteral("%1年%2月%3日 %4:%5")
                             .arg(day.year())
                             .arg(day.month())
                             .arg(day.day())
                             .arg(hour)
                             .arg(minute);
    std::optional<QDateTime> time = BLDate::dateFromString(slot, QString::fromUtf8(kSlotPattern));
    if (!time) // a wall time that a daylight-saving jump skips: Qt moves it past the gap
        time = QDateTime(QDate(day.year(), day.month(), day.day()), QTime(hour, minute));
    // The slot is stored as whole seconds since the epoch, in the same unit that clickOkButton
    // compares with the clock.
    m_resultTimeInterval = double(time->toSecsSinceEpoch());
}

void BLDatePicker::clickOkButton()
{
    if (!m_timeLabel)
        return;
    // Only a slot is checked against the present; the current-day row skips the check. nowMs is in
    // milliseconds, hence the division by 1000.
    if (!isOnCurrentDay() && m_resultTimeInterval < double(platform::Clock::shared().nowMs()) / 1000) {
        BLToast::showToast(BLLocalizedString(kPastToast), this);
        return;
    }
    const QString shown = m_timeLabel->text();
    const double seconds = m_resultTimeInterval;
    // The text, the seconds and the block are copied before removeFromSuperview, so the block is
    // called with them after the picker has been hidden and detached.
    const ResultBlock block = m_block;
    removeFromSuperview();
    if (block)
        block(shown, seconds);
}

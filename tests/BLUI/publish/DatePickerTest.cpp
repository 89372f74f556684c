// The start-time picker alone: its day rows, the slot offered first on a
// day change, the label and the slot it reads back in the device time
// zone, a passed slot, and a daylight-saving day.
#include "BLUI/Publish/BLDatePicker.h"
#include "platform/ManualTime.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

#include "support/RecordingHud.h"
#include "support/ScopedEnv.h"
#include "support/WindowHarness.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class DatePicker : public ::testing::Test {
protected:
    bltest::ScopedEnv zone{"TZ", "Asia/Shanghai"};
    std::unique_ptr<bltest::WindowHarness> harness;
    bltest::RecordingHud hud;
    BLDatePicker* picker = nullptr;
    QList<std::pair<QString, double>> answers;

    // Opens a picker with the clock on the local wall time given.
    void openAt(const QDateTime& local, const QString& screen = QStringLiteral("375x667@2"))
    {
        harness.reset(); // its clock goes before the next one comes
        harness = std::make_unique<bltest::WindowHarness>(screen);
        harness->time.setNowMs(local.toMSecsSinceEpoch());
        picker = new BLDatePicker([this](const QString& text, double seconds) { answers.append({text, seconds}); });
        platform::addSubview(harness->contentView(), picker);
        platform::Constraints::make(picker).edges();
        harness->settle();
    }
    static QDateTime shanghai(int month, int day, int hour, int minute, int second = 0)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), QTimeZone("Asia/Shanghai"));
    }
    platform::PickerView* wheel() const { return picker->pickerView(); }
    QString label() const { return picker->timeLabel()->text(); }
    void chooseDay(int row) { wheel()->spinComponentToRow(0, row); }
    void ok() { harness->tap(picker->findChild<QWidget*>(QStringLiteral("okButton"))); }
};

TEST_F(DatePicker, StartsOnNowWithSevenDaysEndingSixDaysAhead)
{
    openAt(shanghai(3, 1, 14, 35));
    EXPECT_EQ(label(), QStringLiteral("现在"));
    EXPECT_EQ(wheel()->numberOfComponents(), 1);
    ASSERT_EQ(wheel()->numberOfRowsInComponent(0), 8);
    EXPECT_EQ(wheel()->titleForRow(0, 0), QStringLiteral("现在"));
    EXPECT_EQ(wheel()->titleForRow(1, 0), QStringLiteral("今天"));
    EXPECT_EQ(wheel()->titleForRow(2, 0), QStringLiteral("3月2日"));
    EXPECT_EQ(wheel()->titleForRow(7, 0), QStringLiteral("3月7日"));
    const BLDatePickerModel& last = picker->dateArray().last();
    EXPECT_EQ(QDate(last.year(), last.month(), last.day()), QDate(2026, 3, 7));
    ok();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].first, QStringLiteral("现在"));
}

// The wheel shows the time array: the day column alone on "现在", the day,
// hour and minute columns on any other day.
TEST_F(DatePicker, TheWheelShowsTheTimeArray)
{
    openAt(shanghai(3, 1, 14, 35));
    const QStringList days = {"现在", "今天", "3月2日", "3月3日", "3月4日", "3月5日", "3月6日", "3月7日"};
    EXPECT_EQ(picker->timeArray(), QList<QStringList>{days});
    chooseDay(3);
    QStringList hours;
    for (int hour = 0; hour < 24; ++hour)
        hours << QString::number(hour);
    const QStringList minutes = {"0", "10", "20", "30", "40", "50"};
    EXPECT_EQ(picker->timeArray(), (QList<QStringList>{days, hours, minutes}));
    EXPECT_EQ(wheel()->numberOfComponents(), 3);
    EXPECT_EQ(wheel()->titleForRow(5, 1), QStringLiteral("5"));
    chooseDay(0);
    EXPECT_EQ(picker->timeArray(), QList<QStringList>{days});
    EXPECT_EQ(wheel()->numberOfComponents(), 1);
    EXPECT_EQ(label(), QStringLiteral("现在"));
}

TEST_F(DatePicker, EachDayChangeOffersTheFirstSlotNotBeforeNow)
{
    struct Case {
        QTime now;
        int hour;
        int minute;
        const char* label;
    } cases[] = {
        {QTime(14, 35), 14, 40, "今天 14:40"},
        {QTime(9, 0), 9, 0, "今天 9:00"},
        {QTime(9, 1), 9, 10, "今天 9:10"},
        {QTime(14, 55), 15, 0, "今天 15:00"},
        {QTime(23, 57), 23, 50, "今天 23:50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        openAt(shanghai(3, 1, c.now.hour(), c.now.minute()));
        chooseDay(1);
        ASSERT_EQ(wheel()->numberOfComponents(), 3);
        EXPECT_EQ(wheel()->numberOfRowsInComponent(1), 24);
        EXPECT_EQ(wheel()->numberOfRowsInComponent(2), 6);
        EXPECT_EQ(wheel()->titleForRow(wheel()->selectedRowInComponent(1), 1).toInt(), c.hour);
        EXPECT_EQ(wheel()->titleForRow(wheel()->selectedRowInComponent(2), 2).toInt(), c.minute);
        EXPECT_EQ(label(), QString::fromUtf8(c.label));
        // Another day starts from the present time of day again.
        wheel()->spinComponentToRow(1, 3);
        chooseDay(4);
        EXPECT_EQ(wheel()->titleForRow(wheel()->selectedRowInComponent(1), 1).toInt(), c.hour);
    }
}

TEST_F(DatePicker, OkHandsBackTheLabelAndTheSlotInTheDeviceTimeZone)
{
    openAt(shanghai(3, 1, 14, 35));
    chooseDay(5); // 3月5日
    wheel()->spinComponentToRow(1, 9);
    wheel()->spinComponentToRow(2, 0);
    EXPECT_EQ(label(), QStringLiteral("3月5日 9:00"));
    ok();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].first, QStringLiteral("3月5日 9:00"));
    EXPECT_DOUBLE_EQ(answers[0].second, double(shanghai(3, 5, 9, 0).toSecsSinceEpoch()));
    harness->settle();
    EXPECT_EQ(harness->window().findChild<BLDatePicker*>(), nullptr) << "the picker removed itself";
}

TEST_F(DatePicker, APassedSlotToastsAndStaysOpen)
{
    // 14:30 and some seconds: the 14:30 slot offered first has passed.
    openAt(shanghai(3, 1, 14, 30, 20));
    chooseDay(1);
    EXPECT_EQ(label(), QStringLiteral("今天 14:30"));
    ok();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(hud.lastToast(), QStringLiteral("所选时间不能小于当前时间，请重新选择"));
    EXPECT_NE(harness->window().findChild<BLDatePicker*>(), nullptr);
    harness->settle(2s); // the toast goes
    wheel()->spinComponentToRow(1, 13);
    ok();
    EXPECT_TRUE(answers.isEmpty());
    // Back on "现在": one column, and OK hands back "现在".
    chooseDay(0);
    EXPECT_EQ(wheel()->numberOfComponents(), 1);
    EXPECT_EQ(label(), QStringLiteral("现在"));
    harness->settle(2s);
    ok();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].first, QStringLiteral("现在"));
}

TEST_F(DatePicker, TheDimmedAreaClosesWithoutAnAnswer)
{
    openAt(shanghai(3, 1, 10, 0));
    harness->tap(picker->findChild<QWidget*>(QStringLiteral("backdropButton")));
    harness->settle();
    EXPECT_EQ(harness->window().findChild<BLDatePicker*>(), nullptr);
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(DatePicker, ADaylightSavingWeekNeitherSkipsNorDoublesADay)
{
    bltest::ScopedEnv newYork("TZ", "America/New_York");
    const QTimeZone zoneNy("America/New_York");
    // Clocks go forward at 2:00 on 8 March 2026 and back on 1 November.
    for (const QDate& start : {QDate(2026, 3, 6), QDate(2026, 10, 30)}) {
        SCOPED_TRACE(start.toString(Qt::ISODate).toStdString());
        openAt(QDateTime(start, QTime(1, 30), zoneNy));
        const QList<BLDatePickerModel>& days = picker->dateArray();
        ASSERT_EQ(days.size(), 8);
        for (int i = 1; i < days.size(); ++i)
            EXPECT_EQ(QDate(days[i].year(), days[i].month(), days[i].day()), start.addDays(i - 1));
        // 2:30 does not exist on the day the clocks go forward: no crash,
        // and the slot lands on a real time of that day.
        chooseDay(3);
        wheel()->spinComponentToRow(1, 2);
        wheel()->spinComponentToRow(2, 3);
        const QDateTime read = QDateTime::fromSecsSinceEpoch(qint64(picker->resultTimeInterval()), zoneNy);
        EXPECT_EQ(read.date(), start.addDays(2));
    }
}

} // namespace

namespace {

// Where the wheel draws the black of its chosen rows, in window points:
// the left and right ends of that ink along the selection band.
std::pair<double, double> chosenInk(bltest::WindowHarness& harness, platform::PickerView* wheel)
{
    QWidget* window = &harness.window();
    const QRect area(wheel->mapTo(window, QPoint(0, wheel->height() / 2 - 10)), QSize(wheel->width(), 20));
    const QImage shown = window->grab(area).toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qGray(shown.pixel(x, y)) < 80) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    const double scale = shown.devicePixelRatio();
    return {area.left() + first / scale, area.left() + (last + 1) / scale};
}

} // namespace

TEST_F(DatePicker, TheLoneNowColumnSitsInTheMiddleOfThePanel)
{
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        openAt(shanghai(3, 1, 14, 35), QString::fromLatin1(screen));
        const auto [left, right] = chosenInk(*harness, wheel());
        const double middle = platform::mainScreenBounds().width() / 2;
        EXPECT_NEAR((left + right) / 2, middle, 1.5) << "\"现在\" from " << left << " to " << right;

        // Three columns of a third each fill the panel.
        chooseDay(1);
        harness->settle();
        EXPECT_NEAR(wheel()->rectForComponent(0).left(), 0, 0.01);
        EXPECT_NEAR(wheel()->rectForComponent(2).right(), wheel()->width(), 0.5);
    }
}

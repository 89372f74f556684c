#pragma once
// The overlay in which a host picks when a live starts: "现在" (start now)
// or a ten-minute slot on one of the next seven days, today included. It
// dims what it covers and shows a white panel at the bottom: a header
// (title, the current choice, OK) over a wheel. The wheel starts with the
// day column alone on "现在"; any other day adds the hour and minute
// columns, preset to the first slot not before the present minute (at
// minutes 51 to 59 the next hour at :00; at 23:5x, 23:50).
//
// OK on "现在" hands back "现在"; on a slot it hands back the shown text
// and the slot in seconds since 1970 (read in the device time zone), or
// toasts and stays when the slot has passed. A tap on the dimmed area
// closes it without an answer. The caller adds it over its whole view:
//
//     auto* picker = new BLDatePicker([this](const QString& text, double seconds) { ... });
//     platform::addSubview(view(), picker);
//     platform::Constraints::make(picker).edges();
//
// Day rows are made once, from calendar dates, so a daylight-saving day
// neither skips nor doubles a row. Main thread only.
#include "BLUI/Publish/BLDatePickerModel.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace platform {
class Label;
}

class BLDatePicker : public platform::View,
                     public platform::PickerViewDataSource,
                     public platform::PickerViewDelegate {
    Q_OBJECT
public:
    using ResultBlock = std::function<void(const QString& text, double seconds)>;

    static constexpr int kDays = 7;
    static constexpr double kPanelHeight = 248;
    static constexpr double kRowHeight = 40;
    static constexpr const char* kTitle = "直播时间";
    static constexpr const char* kOkTitle = "确定";
    static constexpr const char* kPastToast = "所选时间不能小于当前时间，请重新选择";
    // The slot read back from its text, in the device time zone.
    static constexpr const char* kSlotPattern = "yyyy年M月d日 H:m";

    explicit BLDatePicker(ResultBlock block = {});
    ~BLDatePicker() override;

    // "现在", then today ("今天") and the following days ("M月d日").
    static QList<BLDatePickerModel> dateArrayToIndex(int days);
    static QList<int> hourArrayFromIndex(int firstHour);
    static QList<int> minuteArrayFromIndex(int firstMinute);
    // The hour and minute rows first offered on a day: the first ten-minute
    // slot not before the present minute.
    static int nowHour();
    static int nowMinute();

    void reloadPickerView();
    void printTime();
    void clickOkButton();
    void removeFromSuperview();

    platform::PickerView* pickerView() const { return m_pickerView; }
    platform::Label* timeLabel() const { return m_timeLabel; }
    const QList<BLDatePickerModel>& dateArray() const { return m_dateArray; }
    // The columns the wheel shows, each as its rows' titles: the day column
    // alone, or the day, hour and minute columns.
    const QList<QStringList>& timeArray() const { return m_timeArray; }
    double resultTimeInterval() const { return m_resultTimeInterval; }

    int numberOfComponentsInPickerView(platform::PickerView* pickerView) override;
    int numberOfRowsInComponent(platform::PickerView* pickerView, int component) override;
    QString titleForRow(platform::PickerView* pickerView, int row, int component) override;
    double widthForComponent(platform::PickerView* pickerView, int component) override;
    double rowHeightForComponent(platform::PickerView*, int) override { return kRowHeight; }
    void didSelectRow(platform::PickerView* pickerView, int row, int component) override;

private:
    // The rows: "现在" and the next seven days; the wheel shows the day
    // column alone.
    void setupData();
    void setUpSubviews();
    QWidget* setUpHeader(QWidget* panel);
    bool isOnCurrentDay() const;
    bool showsTime() const { return m_timeArray.size() == 3; }

    ResultBlock m_block;
    QPointer<platform::PickerView> m_pickerView;
    QPointer<platform::Label> m_timeLabel;
    QList<BLDatePickerModel> m_dateArray;
    QList<int> m_hourArray;
    QList<int> m_minuteArray;
    QList<QStringList> m_timeArray;
    double m_resultTimeInterval = 0;
};

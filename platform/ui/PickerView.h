#pragma once
// The platform's wheel picker: columns (components) of rows, each column
// turned on its own; the row under the selection band is the column's
// selected row. A user's turn that comes to rest on a row tells the
// delegate (didSelectRow); selectRow from code does not. Main thread only.
#include "platform/WeakDelegate.h"
#include "platform/ui/View.h"

#include <QList>

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView* pickerView) = 0;
    virtual int numberOfRowsInComponent(PickerView* pickerView, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString titleForRow(PickerView* pickerView, int row, int component) { return QString(); }
    // Defaults: the width shared equally, 32 points a row.
    virtual double widthForComponent(PickerView* pickerView, int component);
    virtual double rowHeightForComponent(PickerView* pickerView, int component) { return 32; }
    virtual void didSelectRow(PickerView* pickerView, int row, int component) {}
};

class PickerView : public View {
    Q_OBJECT
public:
    static constexpr double kDefaultHeight = 216;

    explicit PickerView(QWidget* parent = nullptr);
    ~PickerView() override;

    PickerViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(PickerViewDataSource* dataSource) { m_dataSource.reset(dataSource); }
    PickerViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PickerViewDelegate* delegate) { m_delegate.reset(delegate); }
    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows);

    int numberOfComponents() const { return int(m_columns.size()); }
    int numberOfRowsInComponent(int component) const;
    // The row shown in the band, -1 for a column without rows.
    int selectedRowInComponent(int component) const;
    // A row beyond the column is taken as its last row.
    void selectRow(int row, int component, bool animated);
    void reloadAllComponents();
    void reloadComponent(int component);
    // The title shown for a row (asked of the delegate when the column was
    // loaded).
    QString titleForRow(int row, int component) const;
    // The column's area in the picker; columns narrower together than the
    // picker sit in its middle.
    QRectF rectForComponent(int component) const;

    // A user's turn of the column that comes to rest on the row: selects it
    // and tells the delegate.
    void spinComponentToRow(int component, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Column {
        QStringList titles;
        int selected = 0;
        double rowHeight = 32;
        double offset = 0; // rows, fractional while turning
    };
    void loadColumn(int component);
    int componentAt(double x) const;
    double componentWidth(int component) const;

    WeakDelegate<PickerViewDataSource> m_dataSource;
    WeakDelegate<PickerViewDelegate> m_delegate;
    bool m_showsSelectionIndicator = true;
    QList<Column> m_columns;
    int m_dragComponent = -1;
    double m_dragStartY = 0;
    double m_dragStartOffset = 0;
    bool m_dragMoved = false;
};

} // namespace platform

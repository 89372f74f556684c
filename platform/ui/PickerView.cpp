/*
 * Draws a wheel picker in which each column keeps its titles, row height, selected row and a
 * fractional offset naming the row shown at the centre. The reload methods fill these columns from
 * the data source (counts) and the delegate (titles, heights), and painting lays rows out from the
 * offset alone. A press picks a column and a drag past the slop moves its offset. The release, or
 * a wheel step, snaps to a row through spinComponentToRow, the one path that calls didSelectRow.
 */
#include "platform/ui/PickerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Pixels a press may move vertically and still count as a tap.
constexpr double kTapSlop = 6;
const QColor kBandLine(0xC8, 0xC7, 0xCC);
} // namespace

double PickerViewDelegate::widthForComponent(PickerView* pickerView, int)
{
    // At least one column is assumed, so a picker with no components does not divide by zero.
    const int columns = std::max(1, pickerView->numberOfComponents());
    return pickerView->width() / double(columns);
}

PickerView::PickerView(QWidget* parent)
    : View(parent)
{
    setBackgroundColor(Qt::white);
}

PickerView::~PickerView() = default;

void PickerView::setShowsSelectionIndicator(bool shows)
{
    m_showsSelectionIndicator = shows;
    update();
}

int PickerView::numberOfRowsInComponent(int component) const
{
    if (component < 0 || component >= m_columns.size())
        return 0;
    return int(m_columns[component].titles.size());
}

int PickerView::selectedRowInComponent(int component) const
{
    // -1 only for a missing column or one without rows; otherwise loadColumn and selectRow keep
    // selected within the titles.
    if (component < 0 || component >= m_columns.size() || m_columns[component].titles.isEmpty())
        return -1;
    return m_columns[component].selected;
}

QString PickerView::titleForRow(int row, int component) const
{
    if (component < 0 || component >= m_columns.size())
        return {};
    // value() gives an empty string for a row out of range.
    return m_columns[component].titles.value(row);
}

void PickerView::loadColumn(int component)
{
    Column& column = m_columns[component];
    // Without a data source the column is empty; without a delegate the titles are the row numbers
    // and rows are 32 high.
    const int rows = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInComponent(this, component)) : 0;
    column.titles.clear();
    for (int row = 0; row < rows; ++row)
        column.titles.append(m_delegate ? m_delegate->titleForRow(this, row, component) : QString::number(row));
    column.rowHeight = m_delegate ? m_delegate->rowHeightForComponent(this, component) : 32;
    // The previous selection is kept when it still fits, otherwise pulled to the last row. The
    // wheel snaps straight to it, dropping any turn in progress.
    column.selected = std::clamp(column.selected, 0, std::max(0, rows - 1));
    column.offset = column.selected;
}

void PickerView::reloadAllComponents()
{
    const int components = m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(this)) : 0;
    // Surviving columns keep their selection; only surplus ones are dropped and missing ones
    // added.
    while (m_columns.size() > components)
        m_columns.removeLast();
    while (m_columns.size() < components)
        m_columns.append(Column());
    for (int c = 0; c < components; ++c)
        loadColumn(c);
    update();
}

void PickerView::reloadComponent(int component)
{
    if (component < 0 || component >= m_columns.size())
        return;
    loadColumn(component);
    update();
}

void PickerView::selectRow(int row, int component, bool)
{
    if (component < 0 || component >= m_columns.size())
        return;
    Column& column = m_columns[component];
    // Row 10 in a 4-row column selects row 3. The animated flag is ignored and the jump is
    // immediate.
    column.selected = std::clamp(row, 0, std::max(0, int(column.titles.size()) - 1));
    column.offset = column.selected;
    update();
}

void PickerView::spinComponentToRow(int component, int row)
{
    // Columns without rows are skipped, so the delegate is never told of a row that does not
    // exist.
    if (component < 0 || component >= m_columns.size() || m_columns[component].titles.isEmpty())
        return;
    selectRow(row, component, true);
    // The delegate gets the clamped row, not the one asked for.
    if (auto* d = m_delegate.get())
        d->didSelectRow(this, m_columns[component].selected, component);
}

double PickerView::componentWidth(int component) const
{
    // Without a delegate the width is split evenly among the columns.
    return m_delegate ? m_delegate->widthForComponent(const_cast<PickerView*>(this), component)
                      : width() / double(m_columns.size());
}

QRectF PickerView::rectForComponent(int component) const
{
    // Columns narrower together than the wheel sit in its middle, as the
    // phone's wheel puts them.
    double total = 0;
    for (int c = 0; c < m_columns.size(); ++c)
        total += componentWidth(c);
    // Two 100-wide columns in a 320-wide picker start at x = 60; columns wider together than the
    // picker start at 0 and run off the right.
    double x = std::max(0.0, (width() - total) / 2);
    for (int c = 0; c < m_columns.size(); ++c) {
        const double w = componentWidth(c);
        if (c == component)
            return QRectF(x, 0, w, height());
        x += w;
    }
    // An out-of-range component gets an empty rectangle.
    return {};
}

int PickerView::componentAt(double x) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const QRectF rect = rectForComponent(c);
        // Half-open, so a point on a shared edge belongs to the right-hand column, and points in
        // the side margins hit no column.
        if (x >= rect.left() && x < rect.right())
            return c;
    }
    return -1;
}

void PickerView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double centre = height() / 2;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column& column = m_columns[c];
        const QRectF area = rectForComponent(c);
        painter.save();
        painter.setClipRect(area);
        for (int row = 0; row < column.titles.size(); ++row) {
            // The row whose index equals offset is centred. With offset 2.5 and rows 32 high, row
            // 2's top is at centre - 32 and row 3's at centre, so the band sits across their
            // boundary.
            const double y = centre + (row - column.offset) * column.rowHeight - column.rowHeight / 2;
            // Rows wholly above or below the widget are not drawn.
            if (y + column.rowHeight < 0 || y > height())
                continue;
            const double distance = std::abs(row - column.offset);
            // Only a row within half a row of the centre is drawn black; all others are grey.
            painter.setPen(distance < 0.5 ? QColor(Qt::black) : QColor(0x9B, 0x9B, 0x98));
            painter.drawText(QRectF(area.left(), y, area.width(), column.rowHeight), Qt::AlignCenter,
                             column.titles[row]);
        }
        painter.restore();
        // Drawn after the clip is restored, at the height of one row around the centre line.
        if (m_showsSelectionIndicator) {
            painter.setPen(QPen(kBandLine, 0.5));
            const double half = column.rowHeight / 2;
            painter.drawLine(QPointF(area.left(), centre - half), QPointF(area.right(), centre - half));
            painter.drawLine(QPointF(area.left(), centre + half), QPointF(area.right(), centre + half));
        }
    }
}

void PickerView::mousePressEvent(QMouseEvent* event)
{
    m_dragComponent = componentAt(event->position().x());
    if (m_dragComponent < 0)
        return;
    m_dragStartY = event->position().y();
    // Dragging moves the offset relative to where it stood at the press.
    m_dragStartOffset = m_columns[m_dragComponent].offset;
    m_dragMoved = false;
    event->accept();
}

void PickerView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragComponent < 0)
        return;
    Column& column = m_columns[m_dragComponent];
    const double dy = event->position().y() - m_dragStartY;
    // Once past the slop the press stays a drag, even if it moves back.
    if (std::abs(dy) > kTapSlop)
        m_dragMoved = true;
    if (!m_dragMoved || column.titles.isEmpty())
        return;
    // Dragging down one row height turns back one row, e.g. from offset 3 to 2; the offset never
    // passes the first or last row.
    column.offset = std::clamp(m_dragStartOffset - dy / column.rowHeight, 0.0, double(column.titles.size() - 1));
    update();
}

void PickerView::mouseReleaseEvent(QMouseEvent* event)
{
    const int component = m_dragComponent;
    // Cleared first, so a later release without a press does nothing.
    m_dragComponent = -1;
    if (component < 0 || m_columns[component].titles.isEmpty())
        return;
    Column& column = m_columns[component];
    int row;
    if (m_dragMoved) {
        // A drag rests on the nearest row: offset 2.6 goes to row 3.
        row = int(std::lround(column.offset));
    } else {
        // A tap above or below the band turns to the row tapped.
        const double fromCentre = (event->position().y() - height() / 2) / column.rowHeight;
        // A tap 40 below the centre with 32-high rows and row 2 selected gives 2 + 1.25, which
        // rounds to row 3.
        row = int(std::lround(column.selected + fromCentre));
    }
    spinComponentToRow(component, row);
}

void PickerView::wheelEvent(QWheelEvent* event)
{
    const int component = componentAt(event->position().x());
    // Deltas under one notch of 120 give zero steps and are ignored without accepting the event.
    const int steps = event->angleDelta().y() / 120;
    if (component < 0 || steps == 0)
        return;
    // Scrolling up (positive delta) moves to earlier rows.
    spinComponentToRow(component, m_columns[component].selected - steps);
    event->accept();
}

} // namespace platform

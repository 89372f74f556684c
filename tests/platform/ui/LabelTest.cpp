/*
 * Checks Label's line layout. Text is shown literally, a line limit cuts long text with an
 * ellipsis and reports truncation, and sizeHint follows the text's width. A new text asks the
 * parent for layout only when the label's size changes, which an event filter on the parent
 * counts.
 */
#include "platform/ui/Label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Label, MarkupIsShownAsWritten)
{
    // The tags stay in the displayed line as plain characters.
    platform::Label label(QStringLiteral("<b>粗体</b>"));
    label.resize(400, 30);
    EXPECT_EQ(label.displayedLines(), QStringList{QStringLiteral("<b>粗体</b>")});
}

TEST(Label, LongTextIsCutToItsLinesWithAnEllipsis)
{
    platform::Label label;
    label.setNumberOfLines(2);
    // Sixty copies of one character cannot fit on two lines at width 200, so the second line ends
    // in the ellipsis character. At width 2000 they are expected to fit on one line, which makes
    // the two-line height exactly twice that.
    label.setText(QString(60, QChar(0x4E2D)));
    const QStringList lines = label.displayedLines(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label.isTruncated(200));
    EXPECT_EQ(label.heightForWidth(200), 2 * label.heightForWidth(2000));
}

TEST(Label, ShortTextFitsOnOneLineUncut)
{
    platform::Label label(QStringLiteral("短"));
    label.setNumberOfLines(2);
    EXPECT_EQ(label.displayedLines(200).size(), 1);
    EXPECT_FALSE(label.isTruncated(200));
}

TEST(Label, SingleLineSizeHintIsItsTextWidth)
{
    platform::Label label(QStringLiteral("标题"));
    const QSize hint = label.sizeHint();
    EXPECT_GT(hint.width(), 0);
    label.setText(QStringLiteral("标题标题"));
    EXPECT_GT(label.sizeHint().width(), hint.width());
    EXPECT_FALSE(label.isTruncated(label.sizeHint().width()));
}

namespace {

// Counts the layout requests a label's parent gets.
class LayoutRequests : public QObject {
public:
    // The filter is installed on the parent at construction and counts only LayoutRequest events.
    // Returning false lets every event still reach the parent.
    explicit LayoutRequests(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

} // namespace

// The surrounding layout is asked again only when a new text changes the
// label's size: a count ticking through numbers of the same width costs
// no relayout, a longer one (or more wrapped lines) does.
TEST(Label, NewTextRelayoutsOnlyWhenItsSizeChanges)
{
    struct Case {
        const char* name;
        int lines;
        QString before;
        QString after;
        bool relayout;
    };
    const QString han(QChar(0x4E2D));
    const QString wen(QChar(0x6587));
    const QList<Case> cases = {
        {"one line, same width", 1, han + wen, wen + han, false},
        {"one line, wider", 1, han + wen, han + wen + han, true},
        {"wrapping, same lines", 0, han.repeated(3) + wen, wen + han.repeated(3), false},
        {"wrapping, one more line", 0, han.repeated(3), han.repeated(12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(200, 200);
        auto* label = new platform::Label(&parent);
        // Zero lines means wrapping without limit; 1 keeps the text on one line.
        label->setNumberOfLines(c.lines);
        label->setText(c.before);
        label->setGeometry(0, 0, 60, 100);
        parent.show();
        // Requests caused by the setup are delivered before the counter is installed. Only
        // requests caused by the second setText are counted.
        QCoreApplication::sendPostedEvents();
        LayoutRequests requests(&parent);
        label->setText(c.after);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(label->text(), c.after);
        EXPECT_EQ(requests.count > 0, c.relayout);
    }
}

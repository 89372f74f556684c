#include "platform/ui/Label.h"

#include <gtest/gtest.h>

TEST(Label, MarkupIsShownAsWritten)
{
    platform::Label label(QStringLiteral("<b>粗体</b>"));
    label.resize(400, 30);
    EXPECT_EQ(label.displayedLines(), QStringList{QStringLiteral("<b>粗体</b>")});
}

TEST(Label, LongTextIsCutToItsLinesWithAnEllipsis)
{
    platform::Label label;
    label.setNumberOfLines(2);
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

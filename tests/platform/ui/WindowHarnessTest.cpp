// The test harness itself: its finger lands where a user's would, and its
// typing goes key by key through the field's delegate.
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include "support/WindowHarness.h"

#include <QSignalSpy>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

struct AtMostThree : platform::TextFieldDelegate {
    int asked = 0;
    bool textFieldShouldChangeCharactersInRange(platform::TextField* field, const platform::TextRange& range,
                                                const QString& replacement) override
    {
        ++asked;
        return field->text().size() - range.length + replacement.size() <= 3;
    }
};

} // namespace

TEST(WindowHarness, ATapReachesTheViewUnderTheFinger)
{
    bltest::WindowHarness h(QStringLiteral("320x480@2"));
    EXPECT_EQ(h.window().size(), QSize(320, 480));
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("okButton"));
    platform::addSubview(h.contentView(), button);
    platform::setFrame(button, QRectF(20, 100, 80, 40));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    h.tap(QStringLiteral("okButton"));
    EXPECT_EQ(clicked.count(), 1);

    auto* cover = new platform::View;
    cover->setObjectName(QStringLiteral("cover"));
    platform::addSubview(h.contentView(), cover);
    platform::setFrame(cover, QRectF(0, 0, 320, 480));
    EXPECT_NONFATAL_FAILURE(h.tap(button), "is covered by");
    EXPECT_EQ(clicked.count(), 1);
    button->hide();
    EXPECT_NONFATAL_FAILURE(h.tap(button), "not on screen");
    EXPECT_NONFATAL_FAILURE(h.tap(QStringLiteral("missing")), "no widget named missing");
}

TEST(WindowHarness, TypingReplacesTheTextKeyByKey)
{
    bltest::WindowHarness h;
    auto* field = new platform::TextField;
    field->setObjectName(QStringLiteral("codeField"));
    platform::addSubview(h.contentView(), field);
    platform::setFrame(field, QRectF(20, 100, 200, 30));
    field->setText(QStringLiteral("old"));
    AtMostThree delegate;
    field->setDelegate(&delegate);
    h.type(QStringLiteral("codeField"), QStringLiteral("12😀45"));
    // One key at a time: the emoji (two UTF-16 units, one key) would make
    // four units and is refused whole; "4" fits, "5" does not.
    EXPECT_EQ(field->text(), QStringLiteral("124"));
    EXPECT_EQ(delegate.asked, 1 + 5) << "clearing, then each key";
    EXPECT_TRUE(field->isFirstResponder());
}

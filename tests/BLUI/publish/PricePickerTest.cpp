// The price picker alone (no screen shows it: every live is free): the
// entry rules on OK, the starting price, the presets and the OK button's
// state.
#include "BLUI/Publish/BLPricePicker.h"
#include "platform/ManualTime.h"
#include "platform/ui/ConstraintLayout.h"

#include "support/RecordingHud.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// Each picker is mounted over the whole content view of the harness window. Any price the picker
// hands back is appended to answers, and toasts are collected by hud.
class PricePicker : public ::testing::Test {
protected:
    bltest::WindowHarness harness;
    bltest::RecordingHud hud;
    QStringList answers;
    BLPricePicker* picker = nullptr;

    // With withCallback false the block stays empty, so a test can check that OK closes with
    // nothing to call. settle() lets the constraints lay the picker out before a test touches its
    // widgets.
    void open(const QString& price, bool withCallback = true)
    {
        BLPricePicker::ResultBlock block;
        if (withCallback)
            block = [this](const QString& text) { answers << text; };
        picker = new BLPricePicker(price, block);
        platform::addSubview(harness.contentView(), picker);
        platform::Constraints::make(picker).edges();
        harness.settle();
    }
    // Searches the window instead of reading picker, so a picker that removed itself counts as
    // closed even though the pointer still holds a value.
    bool isOpen() { return harness.window().findChild<BLPricePicker*>() != nullptr; }
    // Returns one flag per preset, in the order of priceButtonArray; the starting-price test
    // expects four.
    QList<bool> selectedPresets() const
    {
        QList<bool> selected;
        for (auto* button : picker->priceButtonArray())
            selected << button->isSelected();
        return selected;
    }
};

TEST_F(PricePicker, OkTakesAsciiDigitsWithOneDecimalBelowAThousand)
{
    struct Case {
        const char* typed;
        const char* toast; // null: handed back as typed
    } cases[] = {
        {"12.5", nullptr},
        {"999.9", nullptr},
        {"05", nullptr},
        {"1000", "输入的价格必须小于1000元"},
        {"12.55", "格式不正确，最多允许小数点后1位"},
        {"1,5", "格式不正确，最多允许小数点后1位"},
        {".5", "格式不正确，最多允许小数点后1位"},
        {"5.", "格式不正确，最多允许小数点后1位"},
        {"１２", "格式不正确，最多允许小数点后1位"},
        {"abc", "格式不正确，最多允许小数点后1位"},
    };
    // Every case opens a new picker on the free price. Refused cases remove their picker by hand,
    // because a refused OK leaves it open and findChild in isOpen would then find an earlier
    // picker.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answers.clear();
        hud.toasts.clear();
        open(QStringLiteral("免费"));
        harness.type(picker->priceTextField(), QString::fromUtf8(c.typed));
        // The label shows whatever is typed, even entries that OK will refuse, e.g. "abc" shows as
        // "￥abc".
        EXPECT_EQ(picker->priceLabel()->text(), QStringLiteral("￥") + QString::fromUtf8(c.typed));
        harness.tap(picker->okButton());
        harness.settle();
        if (!c.toast) {
            EXPECT_EQ(answers, QStringList{QString::fromUtf8(c.typed)});
            EXPECT_FALSE(isOpen());
        } else {
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_EQ(hud.lastToast(), QString::fromUtf8(c.toast));
            EXPECT_TRUE(isOpen());
            EXPECT_EQ(picker->priceTextField()->text(), QString::fromUtf8(c.typed)) << "the entry is kept";
            picker->removeFromSuperview();
        }
    }
}

// "9.9" equals the third preset, so only index 2 is selected. "25" equals none, so no preset is
// selected and the price goes into the field instead.
TEST_F(PricePicker, TheStartingPriceSelectsItsPresetOrFillsTheField)
{
    open(QStringLiteral("免费"));
    EXPECT_EQ(picker->priceLabel()->text(), QStringLiteral("免费"));
    EXPECT_EQ(selectedPresets(), (QList<bool>{true, false, false, false}));
    EXPECT_TRUE(picker->priceTextField()->text().isEmpty());
    picker->removeFromSuperview();

    open(QStringLiteral("9.9"));
    EXPECT_EQ(picker->priceLabel()->text(), QStringLiteral("￥9.9"));
    EXPECT_EQ(selectedPresets(), (QList<bool>{false, false, true, false}));
    picker->removeFromSuperview();

    open(QStringLiteral("25"));
    EXPECT_EQ(picker->priceLabel()->text(), QStringLiteral("￥25"));
    EXPECT_EQ(selectedPresets(), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(picker->priceTextField()->text(), QStringLiteral("25"));
}

TEST_F(PricePicker, APresetClearsTheEntryAndAnEmptyEntryDisablesOk)
{
    open(QStringLiteral("免费"));
    harness.type(picker->priceTextField(), QStringLiteral("7"));
    // Deleting the only digit empties the entry, which blanks the label and disables and greys OK.
    picker->priceTextField()->deleteBackward();
    EXPECT_TRUE(picker->priceLabel()->text().isEmpty());
    EXPECT_FALSE(picker->okButton()->isEnabled());
    EXPECT_EQ(picker->okButton()->backgroundColor(), QColor(0xE6, 0xE6, 0xE3));
    harness.type(picker->priceTextField(), QStringLiteral("12"));
    EXPECT_TRUE(picker->okButton()->isEnabled());
    // The fourth preset empties the field, so OK then hands back that preset's 99.9 and not the
    // cleared "12".
    harness.tap(picker->priceButtonArray().at(3));
    EXPECT_TRUE(picker->priceTextField()->text().isEmpty());
    EXPECT_EQ(selectedPresets(), (QList<bool>{false, false, false, true}));
    harness.tap(picker->okButton());
    EXPECT_EQ(answers, QStringList{QStringLiteral("99.9")});
}

TEST_F(PricePicker, WithoutACallbackOkStillCloses)
{
    open(QStringLiteral("免费"), false);
    harness.tap(picker->priceButtonArray().at(1));
    harness.tap(picker->okButton());
    harness.settle();
    EXPECT_FALSE(isOpen());
}

TEST_F(PricePicker, TheDimmedAreaIgnoresTouchesAndCloseAnswersNothing)
{
    open(QStringLiteral("免费"));
    // A click at (10, 10) falls on the dimmed backdrop, which must leave the picker open; the
    // close button then removes it without calling the block.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(10, 10));
    harness.settle();
    EXPECT_TRUE(isOpen());
    harness.tap(picker->findChild<QWidget*>(QStringLiteral("closeButton")));
    harness.settle();
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace

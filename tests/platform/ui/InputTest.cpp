/*
 * Drives the platform's input widgets with synthetic mouse, key and input-method events, and
 * checks what each one reports. Tap and long-press recognisers are attached to a shown 200-point
 * view and counted as time is advanced between presses. Text fields and text views report to one
 * logging delegate that can refuse edits or returns. The keyboard's will-show and will-hide
 * notifications are collected from the default notification center, and a picker view is fed rows
 * by a three-column data source. Time in these tests moves only through ManualTime's advance
 * calls.
 */
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::GestureRecognizer;

namespace {

// The view is shown with a 200 by 200 frame, so synthetic presses at the default point land inside
// it. time is the clock each gesture test advances.
struct Gestures : ::testing::Test {
    platform::ManualTime time;
    platform::View view;
    QStringList log;
    Gestures()
    {
        platform::setFrame(&view, QRectF(0, 0, 200, 200));
        view.show();
    }
    // A press and release at one point with no time advanced between them. The default point (50,
    // 50) lies inside the 200-point view.
    void tap(QPoint at = QPoint(50, 50))
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    }
};

// One row of the tap table. required is the recogniser's tap count, taps is how many taps are
// made, gapMs is the time advanced after each tap including the last, and recognised is the
// expected count of Ended callbacks.
struct TapCase {
    const char* name;
    int required;
    int taps;
    qint64 gapMs;
    int recognised;
};

class TapCounts : public Gestures, public ::testing::WithParamInterface<TapCase> {};

} // namespace

TEST_P(TapCounts, RecognisesOnlyTheRequiredTapsInARow)
{
    const TapCase& c = GetParam();
    int fired = 0;
    // Only the Ended state is counted, so any other state the recogniser passes through adds
    // nothing.
    auto* recognizer = new platform::TapGestureRecognizer([&](GestureRecognizer* r) {
        if (r->state() == GestureRecognizer::State::Ended)
            ++fired;
    });
    recognizer->setNumberOfTapsRequired(c.required);
    platform::addGestureRecognizer(&view, recognizer);
    // Every tap is followed by the gap, so a case's taps sit gapMs apart and the last one is
    // followed by the same wait.
    for (int i = 0; i < c.taps; ++i) {
        tap();
        time.advance(std::chrono::milliseconds(c.gapMs));
    }
    EXPECT_EQ(fired, c.recognised);
}

// Read together, the rows bound the tap window. Taps 300 ms apart still make a sequence
// (FiveInARow), while three taps 500 ms apart make none. SixMakeTwoTriples shows the count starts
// again from zero after a recognised triple, giving 2 for 6 taps. FourOfFive shows that a sequence
// short of the required count ends with nothing.
INSTANTIATE_TEST_SUITE_P(GestureRecognizer, TapCounts,
                         ::testing::Values(TapCase{"One", 1, 2, 100, 2}, TapCase{"ThreeInARow", 3, 3, 200, 1},
                                           TapCase{"ThreeTooSlow", 3, 3, 500, 0},
                                           TapCase{"SixMakeTwoTriples", 3, 6, 100, 2},
                                           TapCase{"FiveInARow", 5, 5, 300, 1}, TapCase{"FourOfFive", 5, 4, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gestures, AButtonInsideTakesItsOwnTaps)
{
    // The button covers the view's top-left quarter, (0, 0) to (100, 100). A click at (10, 10)
    // hits it, and (150, 150) falls on the bare view.
    auto* button = new platform::Button(&view);
    platform::setFrame(button, QRectF(0, 0, 100, 100));
    button->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    int fired = 0;
    platform::addGestureRecognizer(&view, new platform::TapGestureRecognizer([&](GestureRecognizer*) { ++fired; }));
    // A click taken by the enabled button reaches its clicked signal and not the view's
    // recogniser.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fired, 0);
    tap(QPoint(150, 150));
    EXPECT_EQ(fired, 1) << "beside the button the view's recogniser has it";
    // Once the button is disabled, the same click at (10, 10) passes through to the view, so the
    // recogniser's count goes from 1 to 2.
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(fired, 2) << "a disabled button lets the recogniser have it";
}

TEST_F(Gestures, LongPressBeginsAfterHalfASecondAndEndsOnRelease)
{
    // Each state is logged as its integer value, so the log can be compared in order with the
    // expected states' numbers.
    auto* press = new platform::LongPressGestureRecognizer([&](GestureRecognizer* r) {
        log << QString::number(int(r->state()));
    });
    platform::addGestureRecognizer(&view, press);
    // minimumPressDuration is in seconds. The steps below check both sides of the edge: 499 ms
    // gives nothing, 500 ms gives Began.
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.5);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
    time.advance(499ms);
    EXPECT_TRUE(log.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(log, QStringList{QString::number(int(GestureRecognizer::State::Began))});
    // A release after Began ends the gesture; only the last entry is checked.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(log.last(), QString::number(int(GestureRecognizer::State::Ended)));

    log.clear();
    // A second press is released at 200 ms, well under 0.5 s, and then a full second passes.
    // Nothing is logged, so the release stopped the pending Began.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
    time.advance(200ms);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(20, 20));
    time.advance(1s);
    EXPECT_TRUE(log.isEmpty()) << "a short press is no long press";
}

namespace {

// One delegate serves both field kinds. It logs every question as text and answers from its
// fields, so tests can compare the log and change the answers between keystrokes.
struct FieldLog : platform::TextFieldDelegate, platform::TextViewDelegate {
    QStringList log;
    int maxLength = 100;
    bool returns = true;
    bool textFieldShouldChangeCharactersInRange(platform::TextField* field, const platform::TextRange& range,
                                                const QString& text) override
    {
        log << QStringLiteral("change %1,%2 \"%3\"").arg(range.location).arg(range.length).arg(text);
        // A change is allowed only if the resulting text fits maxLength: current size minus the
        // replaced length plus the new text. With maxLength 4 and "abcd", inserting "e" at (4, 0)
        // gives 4 - 0 + 1 = 5 and is refused. A backspace at (3, 1) gives 4 - 1 + 0 = 3 and is
        // allowed.
        return field->text().size() - range.length + text.size() <= maxLength;
    }
    bool textFieldShouldReturn(platform::TextField*) override
    {
        log << "return";
        // The answer to Return can be set, so a test can check both outcomes.
        return returns;
    }
    bool textViewShouldChangeTextInRange(platform::TextView*, const platform::TextRange& range, const QString& text) override
    {
        log << QStringLiteral("view %1,%2 \"%3\"").arg(range.location).arg(range.length).arg(text);
        return true;
    }
    void textViewDidChange(platform::TextView*) override { log << "didChange"; }
};

// Fields are locals of each test body and are handed the delegate by pointer. The fixture member
// is destroyed after those locals, so it outlives every field.
struct Typing : ::testing::Test {
    platform::ManualTime time;
    FieldLog delegate;
};

} // namespace

TEST_F(Typing, EveryChangeIsAskedAndCanBeRefused)
{
    platform::TextField field;
    field.setDelegate(&delegate);
    int changes = 0;
    QObject::connect(&field, &platform::TextField::editingChanged, [&] { ++changes; });
    // With a limit of four, the three typed characters and "d" fit but "e" does not, so
    // editingChanged fires four times.
    delegate.maxLength = 4;
    QTest::keyClicks(&field, QStringLiteral("abc"));
    EXPECT_EQ(field.text(), QStringLiteral("abc"));
    EXPECT_TRUE(field.insertText(QStringLiteral("d")));
    EXPECT_FALSE(field.insertText(QStringLiteral("e")));
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));
    EXPECT_EQ(changes, 4);
    // A backspace at the end of "abcd" asks about range (3, 1) with empty text and is the fifth
    // edit. The setText call below must leave the count at 5.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(delegate.log.last(), QStringLiteral("change 3,1 \"\""));
    field.setText(QStringLiteral("xyz"));
    EXPECT_EQ(changes, 5) << "setText is no edit";
}

TEST_F(Typing, BackspaceRemovesAWholeCharacterOutsideTheBasicPlane)
{
    platform::TextField field;
    field.setDelegate(&delegate);
    // The second character lies outside the basic plane and takes two UTF-16 units. The text is
    // therefore 3 units long, and position 3 is its end.
    field.setText(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"));
    field.setCursorPosition(3);
    EXPECT_TRUE(field.deleteBackward());
    // Ranges count UTF-16 units: the deletion covers both units of the pair, location 1 and length
    // 2, not just the last unit.
    EXPECT_EQ(delegate.log.last(), QStringLiteral("change 1,2 \"\""));
    EXPECT_EQ(field.text(), QStringLiteral("a"));
}

TEST_F(Typing, ComposingTextIsKnownButNotAskedUntilCommitted)
{
    platform::TextField field;
    field.setDelegate(&delegate);
    // Marked text is the input method's uncommitted composition. It is held apart from text(), and
    // the delegate is not asked about it.
    field.setMarkedText(QStringLiteral("zhong"));
    EXPECT_TRUE(field.hasMarkedText());
    EXPECT_EQ(field.markedText(), QStringLiteral("zhong"));
    EXPECT_TRUE(delegate.log.isEmpty());
    EXPECT_EQ(field.text(), QString());
    // An input-method event carrying only a commit string ends the composition. The delegate then
    // sees one insertion at (0, 0) of the committed string, and nothing about the marked text it
    // replaces.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(&field, &commit);
    EXPECT_FALSE(field.hasMarkedText());
    EXPECT_EQ(delegate.log, QStringList{QStringLiteral("change 0,0 \"中\"")});
    EXPECT_EQ(field.text(), QStringLiteral("中"));
}

TEST_F(Typing, ReturnAsksTheDelegateAndEndsOnExit)
{
    platform::TextField field;
    field.setDelegate(&delegate);
    int exits = 0;
    QObject::connect(&field, &platform::TextField::editingDidEndOnExit, [&] { ++exits; });
    // The first Return is answered yes and ends editing. The second is answered no: the delegate
    // is still asked, but no exit is sent. In both cases Return inserts nothing into a field.
    QTest::keyClick(&field, Qt::Key_Return);
    delegate.returns = false;
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(delegate.log, (QStringList{"return", "return"}));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(field.text(), QString());
}

TEST_F(Typing, TextViewReturnIsALineBreakAndThePlaceholderShowsWhileEmpty)
{
    platform::TextView view;
    view.setDelegate(&delegate);
    // The placeholder is shown while the text is empty.
    view.setPlaceholder(QStringLiteral("介绍下你的直播，快！"));
    EXPECT_TRUE(view.isShowingPlaceholder());
    QTest::keyClicks(&view, QStringLiteral("ab"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.text(), QStringLiteral("ab\n"));
    // The first four log entries are the questions and didChange notices for "a" and "b". Return
    // is then asked about as the insertion of a newline at (2, 0).
    EXPECT_EQ(delegate.log.mid(4), (QStringList{QStringLiteral("view 2,0 \"\n\""), "didChange"}));
    EXPECT_FALSE(view.isShowingPlaceholder());
    // A view that is not editable ignores typed keys, so the text stays "ab\n".
    view.setEditable(false);
    QTest::keyClicks(&view, QStringLiteral("c"));
    EXPECT_EQ(view.text(), QStringLiteral("ab\n"));
}

namespace {

// A screen's limit as it is written: after each change, a text past the
// limit is replaced by its first characters.
struct CuttingDelegate : platform::TextViewDelegate {
    // Thirty characters, the same length the field in the test below is cut to.
    int limit = 30;
    void textViewDidChange(platform::TextView* view) override
    {
        // The cut is made from inside textViewDidChange by setting the text again. The test checks
        // where the cursor ends up after that.
        if (view->text().size() > limit)
            view->setText(view->text().left(limit));
    }
};

} // namespace

TEST_F(Typing, TextCutByTheDelegateKeepsItsStartAndTheCursorAtItsEnd)
{
    // 26 letters and 7 digits make 33 characters, three past the limit of 30. The cut therefore
    // happens three times, and each time keeps the first 30.
    const QString typed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567");
    platform::TextField field;
    // The field has no delegate here. It is cut from the editingChanged signal instead, after the
    // character has already gone in.
    QObject::connect(&field, &platform::TextField::editingChanged, [&] {
        if (field.text().size() > 30)
            field.setText(field.text().left(30));
    });
    CuttingDelegate cutting;
    platform::TextView view;
    view.setDelegate(&cutting);
    QTest::keyClicks(&field, typed);
    QTest::keyClicks(&view, typed);
    EXPECT_EQ(field.text(), typed.left(30));
    // After each cut the cursor sits at the end of the kept text, position 30. The next typed
    // character is therefore appended and cut again, not inserted mid-text.
    EXPECT_EQ(field.cursorPosition(), 30);
    EXPECT_EQ(view.text(), typed.left(30));
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{30, 0}));
    view.setText(QStringLiteral("abc"));
    EXPECT_EQ(view.selectedRange(), (platform::TextRange{3, 0})) << "set in code, the cursor ends after the text";
}

TEST_F(Typing, FocusAnnouncesTheKeyboardWithItsFrame)
{
    QList<platform::Notification> seen;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both notifications go into one list so their order can be checked. The tokens hold the two
    // observer registrations.
    platform::ObserverToken show(center.addObserver(QString::fromLatin1(platform::Keyboard::kWillShowNotification),
                                                    [&](const platform::Notification& n) { seen << n; }));
    platform::ObserverToken hide(center.addObserver(QString::fromLatin1(platform::Keyboard::kWillHideNotification),
                                                    [&](const platform::Notification& n) { seen << n; }));
    platform::Window window;
    auto* first = new platform::TextField(window.contentView());
    auto* second = new platform::TextField(window.contentView());
    // The window is shown and made active so that becomeFirstResponder can take focus. The ASSERT
    // stops the test if it could not.
    window.makeKeyAndVisible();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(first->becomeFirstResponder());
    ASSERT_EQ(seen.size(), 1);
    // The will-show notification carries the keyboard's end frame, a 0.25 s duration and the curve
    // value 7, read back through Keyboard's accessors.
    EXPECT_EQ(platform::Keyboard::frameEnd(seen[0]), platform::Keyboard::shownFrame());
    EXPECT_DOUBLE_EQ(platform::Keyboard::animationDuration(seen[0]), 0.25);
    EXPECT_EQ(platform::Keyboard::animationCurve(seen[0]), 7);
    second->becomeFirstResponder();
    // Focus changes are checked only after pending events have run.
    bltest::processEvents();
    EXPECT_EQ(seen.size(), 2) << "moving between fields shows the keyboard again, never hides it";
    EXPECT_EQ(seen[1].name, QString::fromLatin1(platform::Keyboard::kWillShowNotification));
    second->resignFirstResponder();
    bltest::processEvents();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].name, QString::fromLatin1(platform::Keyboard::kWillHideNotification));
    EXPECT_FALSE(platform::Keyboard::isVisible());

    // postWillShow posts a will-show with the given frame, duration and curve. The observers
    // receive it like one caused by focus.
    platform::Keyboard::postWillShow(QRectF(0, 300, 375, 258), 0.5, 3);
    EXPECT_EQ(platform::Keyboard::frameEnd(seen.last()), QRectF(0, 300, 375, 258));
    EXPECT_EQ(platform::Keyboard::animationCurve(seen.last()), 3);
}

namespace {

// Serves as both data source and delegate, with three columns of 8, 24 and 6 rows. Titles are "day
// N" in column 0, the row number in column 1 and ten times the row in column 2, so row 5 of column
// 2 is "50". Selections the picker reports are logged as "column:row".
struct Wheel : platform::PickerViewDataSource, platform::PickerViewDelegate {
    QList<int> rows{8, 24, 6};
    QStringList log;
    int numberOfComponentsInPickerView(platform::PickerView*) override { return int(rows.size()); }
    int numberOfRowsInComponent(platform::PickerView*, int component) override { return rows[component]; }
    QString titleForRow(platform::PickerView*, int row, int component) override
    {
        return component == 0 ? QStringLiteral("day %1").arg(row) : QString::number(row * (component == 2 ? 10 : 1));
    }
    void didSelectRow(platform::PickerView*, int row, int component) override
    {
        log << QStringLiteral("%1:%2").arg(component).arg(row);
    }
};

} // namespace

TEST(PickerView, ColumnsRowsAndSelection)
{
    Wheel wheel;
    platform::PickerView picker;
    platform::setFrame(&picker, QRectF(0, 0, 375, 216));
    picker.setDataSource(&wheel);
    picker.setDelegate(&wheel);
    picker.reloadAllComponents();
    EXPECT_EQ(picker.numberOfComponents(), 3);
    EXPECT_EQ(picker.titleForRow(5, 2), QStringLiteral("50"));
    // Row 30 is past the 24 rows of column 1 and lands on row 23.
    picker.selectRow(30, 1, true);
    EXPECT_EQ(picker.selectedRowInComponent(1), 23) << "a row past the end is the last row";
    EXPECT_TRUE(wheel.log.isEmpty()) << "selection from code is not reported";
    // spinComponentToRow reports its selection, unlike selectRow above.
    picker.spinComponentToRow(2, 4);
    EXPECT_EQ(wheel.log, QStringList{"2:4"});
    // Reloading leaves one column of one row. Column 0 is reset to row 0, and a column that no
    // longer exists answers -1.
    wheel.rows = {1};
    picker.reloadAllComponents();
    EXPECT_EQ(picker.numberOfComponents(), 1);
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);
    EXPECT_EQ(picker.selectedRowInComponent(1), -1);
}

TEST(PickerView, ATapBelowTheBandTurnsToThatRow)
{
    Wheel wheel;
    platform::PickerView picker;
    platform::setFrame(&picker, QRectF(0, 0, 300, 216));
    picker.setDataSource(&wheel);
    picker.setDelegate(&wheel);
    picker.reloadAllComponents();
    picker.show();
    // The 216-point picker's centre line is at 108. Going by the expected log, a tap 64 points
    // below it in the middle of the three columns lands two rows below row 0 of column 1.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(150, 108 + 64));
    EXPECT_EQ(wheel.log, QStringList{"1:2"});
}

/*
 * Tests the bottom action sheet shown inside a page view or the key window. The Sheets fixture
 * shows each sheet in a full-window page and logs the index that the sheet's block reports. A
 * ManualTime clock drives the slide animations, so each test advances it to the moments it checks.
 * Deletion happens only after the slide out ends and the event loop runs, which is why a QPointer
 * is checked after processEvents. The parameterised suites check the panel's heights and its
 * layout on each logical screen.
 */
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Common/BLAlertView.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ManualTime.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

#include "support/ScreenHarness.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::frame;

namespace {

// Adds 100 to each index it logs, so delegate reports can be told apart from block reports in the
// same list.
struct ActionSheetRecorder : BLActionSheetDelegate {
    QList<int>* log;
    explicit ActionSheetRecorder(QList<int>* l) : log(l) {}
    void actionSheet(BLActionSheet*, int index) override { *log << 100 + index; }
};

// Every sheet the fixture shows goes into a page that covers the whole window, so the panel's
// frame can be compared with the window height.
struct Sheets : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    platform::View* page = nullptr;
    QList<int> reports;
    Sheets()
    {
        window.makeKeyAndVisible();
        page = new platform::View;
        platform::addSubview(window.contentView(), page);
        platform::setFrame(page, QRectF(window.rect()));
    }
    // The red argument is the index of the button whose title is drawn red; -1 marks none.
    QPointer<BLActionSheet> showSheet(const QString& title, const QStringList& buttons, int red)
    {
        QPointer<BLActionSheet> sheet =
            BLActionSheet::sheetWithTitle(title, buttons, red, [this](int index) { reports << index; });
        sheet->showInView(page);
        return sheet;
    }
};

// height is the expected panel height, and headerRise is how much taller than 30 the title header
// grows.
struct HeightCase {
    const char* name;
    QString title;
    int buttons;
    double height;
    double headerRise;
};

class SheetHeights : public Sheets, public ::testing::WithParamInterface<HeightCase> {};

} // namespace

TEST_P(SheetHeights, PanelHoldsTitleButtonsAndCancel)
{
    const HeightCase& c = GetParam();
    QStringList buttons;
    for (int i = 0; i < c.buttons; ++i)
        buttons << QStringLiteral("按钮%1").arg(i);
    auto sheet = showSheet(c.title, buttons, -1);
    // The panel height is read right after the show call, before the clock moves, so it does not
    // depend on how far the slide has gone.
    EXPECT_DOUBLE_EQ(frame(sheet->bottomView()).height(), c.height);
    auto* header = sheet->bottomView()->findChild<platform::View*>(QStringLiteral("titleHeader"));
    if (c.title.isEmpty()) {
        EXPECT_EQ(header, nullptr);
    } else {
        ASSERT_NE(header, nullptr);
        // The buttons start right under the header, so the first button's top equals the header
        // height.
        EXPECT_DOUBLE_EQ(frame(header).height(), 30 + c.headerRise);
        EXPECT_TRUE(sheet->bottomView()->rect().contains(header->geometry())) << "all of the title shows";
        EXPECT_DOUBLE_EQ(frame(sheet->buttons()[0]).top(), 30 + c.headerRise);
    }
    time.advance(300ms);
    // After the 300 ms slide the panel sits flush with the window's bottom edge, so the header's
    // window y is the window height minus the panel height.
    EXPECT_DOUBLE_EQ(frame(sheet->bottomView()).bottom(), window.height());
    if (header) {
        EXPECT_DOUBLE_EQ(header->mapTo(&window, QPointF(0, 0)).y(), window.height() - c.height);
    }
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->bottomView()->isVisible());
    EXPECT_EQ(sheet->geometry(), window.rect());
    for (auto* button : sheet->buttons())
        EXPECT_TRUE(button->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    BLActionSheet, SheetHeights,
    ::testing::Values(HeightCase{"NoTitleTwoButtons", QString(), 2, 132, 0},
                      HeightCase{"ShortTitle", QStringLiteral("选择"), 2, 162, 0},
                      HeightCase{"LongTitle", QString(80, QChar(0x957F)), 2, 177, 15},
                      HeightCase{"NoButtons", QString(), 0, 44, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel is appended as a fourth button and keeps the dark title colour even when it follows the
// red one.
TEST_F(Sheets, OnlyTheRedIndexIsRedAndCancelNever)
{
    auto sheet = showSheet(QString(), {QStringLiteral("举报"), QStringLiteral("拉黑"), QStringLiteral("删除")}, 2);
    const auto buttons = sheet->buttons();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->currentTitleColor(), QColor(0x2B, 0x27, 0x27));
    EXPECT_EQ(buttons[2]->currentTitleColor(), QColor(255, 0, 0));
    EXPECT_EQ(buttons[3]->currentTitle(), QStringLiteral("取消"));
    EXPECT_EQ(buttons[3]->currentTitleColor(), QColor(0x2B, 0x27, 0x27));

    auto none = showSheet(QString(), {QStringLiteral("a"), QStringLiteral("b")}, -1);
    for (auto* button : none->buttons())
        EXPECT_NE(button->currentTitleColor(), QColor(255, 0, 0));
    // On a two-button sheet index 2 falls on cancel, which still stays dark, so no button is red.
    auto beyond = showSheet(QString(), {QStringLiteral("a"), QStringLiteral("b")}, 2);
    for (auto* button : beyond->buttons())
        EXPECT_NE(button->currentTitleColor(), QColor(255, 0, 0));
}

// A tap on button 1 reports at once, to the delegate first (101) and then to the block (1). The
// sheet survives until its slide ends and deferred deletion runs, and the tap is never reported a
// second time.
TEST_F(Sheets, ButtonReportsAtOnceWhileTheSheetSlidesOut)
{
    ActionSheetRecorder delegate(&reports);
    QPointer<BLActionSheet> sheet = BLActionSheet::sheetWithTitle(
        QString(), {QStringLiteral("选取相册照片"), QStringLiteral("拍一张新的")}, -1, &delegate);
    sheet->setClickedBlock([this](int index) { reports << index; });
    sheet->showInView(page);
    time.advance(300ms);
    sheet->buttons()[1]->click();
    EXPECT_EQ(reports, (QList<int>{101, 1}));
    EXPECT_FALSE(sheet.isNull());
    time.advance(300ms);
    bltest::processEvents();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(reports, (QList<int>{101, 1}));
}

// For two buttons cancel has index 2. Its report waits for the whole 300 ms slide, which the 299
// ms and 1 ms steps pin down.
TEST_F(Sheets, CancelReportsTheButtonCountAfterTheSlide)
{
    auto sheet = showSheet(QString(), {QStringLiteral("a"), QStringLiteral("b")}, -1);
    time.advance(300ms);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->buttons().last()->click();
    EXPECT_TRUE(reports.isEmpty());
    time.advance(299ms);
    EXPECT_TRUE(reports.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(reports, QList<int>{2});
    bltest::processEvents();
    EXPECT_TRUE(sheet.isNull());
}

// Once shown, the dimmed layer is at 0.3 opacity. Tapping it closes the sheet without calling the
// block.
TEST_F(Sheets, TapOnTheDimmedBackgroundClosesWithoutReport)
{
    auto sheet = showSheet(QStringLiteral("标题"), {QStringLiteral("a")}, -1);
    time.advance(300ms);
    EXPECT_DOUBLE_EQ(platform::alpha(sheet->darkView()), 0.3);
    QTest::mouseClick(sheet->darkView(), Qt::LeftButton, {}, QPoint(100, 100));
    time.advance(300ms);
    bltest::processEvents();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(reports.isEmpty());
}

// A duration of 0.5 s is set before showing. At 300 ms the panel has moved but its animation is
// still running, and it has stopped at 500 ms.
TEST_F(Sheets, ZeroDurationAndOpacityMeanTheDefaults)
{
    auto sheet = showSheet(QString(), {QStringLiteral("a")}, -1);
    sheet->setAnimationDuration(0);
    sheet->setBackgroundOpacity(0);
    EXPECT_DOUBLE_EQ(sheet->animationDuration(), 0.3);
    EXPECT_DOUBLE_EQ(sheet->backgroundOpacity(), 0.3);
    EXPECT_EQ(sheet->cancelText(), QStringLiteral("取消"));
    sheet->setCancelText(QStringLiteral("算了"));
    sheet->setAnimationDuration(0.5);
    sheet->showInView(page);
    EXPECT_EQ(sheet->buttons().last()->currentTitle(), QStringLiteral("算了"));
    time.advance(300ms);
    // The panel starts with its top at the window's bottom, so a bottom above window height plus
    // panel height means it has begun to rise.
    EXPECT_LT(frame(sheet->bottomView()).bottom(), window.height() + frame(sheet->bottomView()).height());
    EXPECT_TRUE(platform::hasRunningAnimation(sheet->bottomView()));
    time.advance(200ms);
    EXPECT_FALSE(platform::hasRunningAnimation(sheet->bottomView()));
}

// Without a view, the sheet creates a back window as a child of the key window. With one button,
// cancel reports index 1.
TEST_F(Sheets, ShowWithoutViewCoversTheKeyWindow)
{
    QPointer<BLActionSheet> sheet = BLActionSheet::sheetWithTitle(QString(), {QStringLiteral("a")}, -1,
                                                                  [this](int index) { reports << index; });
    sheet->show();
    ASSERT_NE(sheet->backWindow(), nullptr);
    EXPECT_EQ(sheet->backWindow()->parentWidget(), &window);
    EXPECT_TRUE(sheet->backWindow()->isVisible());
    time.advance(300ms);
    sheet->buttons().last()->click();
    time.advance(300ms);
    EXPECT_EQ(reports, QList<int>{1});
}

// The grab name depends on the title's length, so the long title gets its own two-line image. The
// test checks only that each grab is not empty.
TEST(BLActionSheetGrab, SheetRendersItsChineseTexts)
{
    const QString titles[] = {QStringLiteral("请选择图片来源"),
                              QStringLiteral("这是一段很长的提示标题，一行放不下的时候会折成两行显示，两行都要看得见")};
    for (const QString& title : titles) {
        bltest::ScreenHarness harness;
        auto* screen = harness.show<BLViewController>();
        auto* sheet = BLActionSheet::sheetWithTitle(title, {QStringLiteral("选取相册照片"), QStringLiteral("拍一张新的")},
                                                    1, BLActionSheet::ClickedBlock());
        sheet->showInView(screen->view());
        harness.settle(300ms);
        EXPECT_FALSE(harness.grab(title.size() > 10 ? QStringLiteral("action-sheet-two-lines")
                                                    : QStringLiteral("action-sheet"))
                         .isEmpty());
    }
}

class SheetAndAlertOnEveryScreen : public ::testing::TestWithParam<QString> {};

// Runs once for each logical screen. The 162-high panel of a titled two-button sheet sits at the
// screen bottom at full width, and each button spans that width.
TEST_P(SheetAndAlertOnEveryScreen, SpanTheScreenAndStayInsideIt)
{
    bltest::ScreenHarness harness(GetParam());
    auto* screen = harness.show<BLViewController>();
    platform::ManualTime& time = harness.time;
    const QWidget& window = harness.window();
    const QRectF bounds = platform::mainScreenBounds();
    QPointer<BLActionSheet> sheet = BLActionSheet::sheetWithTitle(
        QStringLiteral("选择"), {QStringLiteral("选取相册照片"), QStringLiteral("拍一张新的")}, -1,
        BLActionSheet::ClickedBlock());
    sheet->showInView(screen->view());
    time.advance(300ms);
    EXPECT_EQ(frame(sheet->bottomView()), QRectF(0, bounds.height() - 162, bounds.width(), 162));
    EXPECT_EQ(sheet->geometry(), window.rect());
    for (auto* button : sheet->buttons())
        EXPECT_DOUBLE_EQ(frame(button).width(), bounds.width());

    auto* alert = new BLAlertView(QStringLiteral("退出登录？"), QString(), nullptr, QStringLiteral("取消"),
                                  {QStringLiteral("确定")});
    alert->show();
    time.advance(300ms);
    EXPECT_EQ(alert->geometry(), window.rect());
    // The alert's button box is the parent of its buttons. It must lie inside the screen bounds
    // and be centred horizontally.
    const QRectF box = frame(alert->buttonAtIndex(0)->parentWidget());
    EXPECT_TRUE(bounds.contains(box));
    EXPECT_DOUBLE_EQ(box.center().x(), bounds.width() / 2);
    harness.grab(QStringLiteral("alert-") + GetParam());
    alert->buttonAtIndex(1)->click();
    time.advance(1s);
}

// Each suite case is named by the part of the screen name before '@'.
INSTANTIATE_TEST_SUITE_P(BLActionSheet, SheetAndAlertOnEveryScreen, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

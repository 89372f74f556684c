// The introduction sheet through its widgets: the button of each type, the
// layout once risen, and what closes it with and without an event.
#include "BLUI/Live/BLLiveIntroduceView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include "support/WindowHarness.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Opened {
    // Opens a sheet of the given type with a fixed introduction and records each event as a view
    // and type pair. It does not settle, so a test can watch the sheet rise.
    explicit Opened(long type, const QString& screen = QStringLiteral("320x568@2")) : h(screen)
    {
        sheet = new BLLiveIntroduceView(type);
        sheet->setLiveRoomIntroduction(QStringLiteral("每晚十点，一起听雨"));
        // The block captures this, so Opened must outlive every event the sheet sends.
        sheet->setEventBlock([this](BLLiveIntroduceView* view, long type) { events << qMakePair(view, type); });
        sheet->showInView(h.contentView());
    }

    bltest::WindowHarness h;
    QPointer<BLLiveIntroduceView> sheet;
    QList<QPair<BLLiveIntroduceView*, long>> events;
};

} // namespace

TEST(BLLiveIntroduceView, TheHostsSheetOffersToEditEveryOtherOneToClose)
{
    const struct {
        long type;
        const char* title;
        bool topLine;
    } cases[] = {{0, "修改", false}, {1, "关闭", true}, {2, "关闭", true}, {7, "关闭", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Opened opened(c.type);
        opened.h.settle();
        platform::Button* button = opened.sheet->closeButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(opened.h.child<QWidget>(QStringLiteral("buttonLine")) != nullptr, c.topLine);
        if (c.type == 0) {
            // The edit button has a light title on a background whose top-left pixel is 0xFB5D51.
            EXPECT_EQ(button->titleColor(platform::Button::Normal), QColor(0xFC, 0xF4, 0xF3));
            EXPECT_TRUE(button->backgroundImage(platform::Button::Normal).has_value());
            EXPECT_EQ(button->backgroundImage(platform::Button::Normal)->image().pixelColor(0, 0),
                      QColor(0xFB, 0x5D, 0x51));
        } else {
            EXPECT_EQ(button->titleColor(platform::Button::Normal), QColor(0x2B, 0x27, 0x27));
        }
    }
}

TEST(BLLiveIntroduceView, RisesToThreeTenthsOfTheScreenOverADimmedRoom)
{
    for (const char* screen : {"320x568@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        Opened opened(1, QString::fromLatin1(screen));
        const QSizeF size = platform::frame(opened.h.contentView()).size();
        // Before any time passes, the content view sits at the screen's bottom edge.
        EXPECT_EQ(opened.sheet->contentView()->y(), size.height()) << "starts below the screen";
        // At 150 ms the content view must lie between the bottom edge and its final top at three
        // tenths of the screen height.
        opened.h.time.advance(150ms);
        EXPECT_LT(opened.sheet->contentView()->y(), size.height());
        EXPECT_GT(opened.sheet->contentView()->y(), 0.3 * size.height());
        opened.h.settle();
        EXPECT_EQ(platform::frame(opened.sheet), QRectF(QPointF(0, 0), size));
        // Once settled, the content starts at 30 percent of the height and fills the remaining 70
        // percent. For example, 568 gives y 170.4 and height 397.6.
        EXPECT_EQ(platform::frame(opened.sheet->contentView()),
                  QRectF(0, 0.3 * size.height(), size.width(), 0.7 * size.height()));
        EXPECT_DOUBLE_EQ(platform::alpha(opened.sheet->maskView()), 0.3);

        EXPECT_EQ(opened.h.child<platform::Label>(QStringLiteral("titleLabel"))->text(), QStringLiteral("直播简介"));
        EXPECT_EQ(platform::frame(opened.h.child<platform::Label>(QStringLiteral("titleLabel"))).topLeft(),
                  QPointF(12, 12));
        platform::TextView* text = opened.sheet->textView();
        EXPECT_EQ(text->text(), QStringLiteral("每晚十点，一起听雨"));
        EXPECT_FALSE(text->isEditable());
        const QRectF textFrame = platform::frame(text);
        const QRectF buttonFrame = platform::frame(opened.sheet->closeButton());
        EXPECT_EQ(textFrame.left(), 10);
        EXPECT_EQ(textFrame.right(), size.width() - 10);
        // The button takes the content's bottom 44 points. The text ends 10 points above it and is
        // inset 10 on each side.
        EXPECT_EQ(buttonFrame, QRectF(0, 0.7 * size.height() - 44, size.width(), 44));
        EXPECT_DOUBLE_EQ(buttonFrame.top() - textFrame.bottom(), 10);
        opened.h.grab(QStringLiteral("introduce-sheet-%1").arg(int(size.width())));
    }
}

// Above the sheet the room shows through a black veil at 0.3: white turns
// to a grey of 0.7 white, with no tint.
TEST(BLLiveIntroduceView, TheRoomAboveTheSheetIsDimmedByBlack)
{
    Opened opened(1);
    platform::setBackgroundColor(opened.h.contentView(), Qt::white);
    opened.h.settle();
    const QImage picture = opened.h.window().grab().toImage();
    // The point (160, 40) in points is scaled by the device pixel ratio into the grab's pixels. It
    // lies above the sheet, since 40 is less than 0.3 × 568.
    const QColor above = picture.pixelColor((QPointF(160, 40) * picture.devicePixelRatio()).toPoint());
    // 0.7 × 255 = 178.5, allowing 1.5 for rounding.
    EXPECT_NEAR(above.red(), 0.7 * 255, 1.5);
    EXPECT_EQ(above.red(), above.green());
    EXPECT_EQ(above.red(), above.blue());
}

TEST(BLLiveIntroduceView, ATouchAboveTheSheetClosesItWithoutAnEvent)
{
    Opened opened(0);
    opened.h.settle();
    // (160, 40) is above the sheet's top of 170.4 on a 320x568 screen.
    QTest::mouseClick(opened.sheet, Qt::LeftButton, {}, QPoint(160, 40));
    opened.h.settle();
    // Processing events after the settle lets the deferred deletion run.
    bltest::processEvents();
    EXPECT_TRUE(opened.sheet.isNull()) << "removed once down";
    EXPECT_TRUE(opened.events.isEmpty());
}

TEST(BLLiveIntroduceView, ATouchOnTheSheetKeepsItOpen)
{
    Opened opened(1);
    opened.h.settle();
    // y 200 lies below 170.4, inside the sheet's content.
    QTest::mouseClick(opened.sheet, Qt::LeftButton, {}, QPoint(160, 200));
    opened.h.settle();
    bltest::processEvents();
    ASSERT_FALSE(opened.sheet.isNull());
    EXPECT_DOUBLE_EQ(platform::alpha(opened.sheet->maskView()), 0.3);
}

TEST(BLLiveIntroduceView, TheButtonClosesThenReportsItsTypeOnce)
{
    for (long type : {0L, 1L, 2L}) {
        SCOPED_TRACE(type);
        Opened opened(type);
        opened.h.settle();
        BLLiveIntroduceView* sheet = opened.sheet;
        opened.h.tap(QStringLiteral("introduceSheetButton"));
        // The second tap must not report another event.
        opened.h.tap(QStringLiteral("introduceSheetButton"));
        ASSERT_EQ(opened.events.size(), 1);
        EXPECT_EQ(opened.events.first().first, sheet);
        EXPECT_EQ(opened.events.first().second, type);
        opened.h.time.advance(150ms);
        // At 150 ms the mask's alpha has already dropped below 0.3.
        EXPECT_LT(platform::alpha(opened.sheet->maskView()), 0.3) << "already on its way down";
        opened.h.settle();
        bltest::processEvents();
        EXPECT_TRUE(opened.sheet.isNull());
    }
}

TEST(BLLiveIntroduceView, WithoutAnEventBlockTheButtonOnlyCloses)
{
    bltest::WindowHarness h(QStringLiteral("375x667@2"));
    // With no introduction and no event block, the text is empty and the button only closes the
    // sheet.
    QPointer<BLLiveIntroduceView> sheet = new BLLiveIntroduceView(1);
    sheet->showInView(h.contentView());
    h.settle();
    EXPECT_TRUE(sheet->textView()->text().isEmpty());
    h.tap(QStringLiteral("introduceSheetButton"));
    h.settle();
    bltest::processEvents();
    EXPECT_TRUE(sheet.isNull());
}

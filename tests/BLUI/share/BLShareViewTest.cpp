// The share sheet through its widgets on the supported screen widths: its
// layout, texts and pictures, the slide in and out, and what closes it.
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLCore/BLClick.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Share/BLShareView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/ScreenHarness.h"

using namespace std::chrono_literals;

namespace {

struct Sheet {
    // Builds the harness on the named screen and shows a fresh page at once, so each Sheet owns
    // its own screen and page and the loops below start clean for every screen or closer.
    explicit Sheet(const QString& screen) : h(screen) { page = h.show<BLViewController>(); }

    BLShareView* open()
    {
        // An empty message is enough here, because these tests look only at the sheet's widgets
        // and timing and never at what would be shared.
        page->showSocialViewWithMessage(std::make_shared<BLSocialPageMessage>());
        // Finds the sheet by its object name, so open() returns null when the page put up no view
        // named shareView; callers assert on the result for that reason.
        sheet = h.child<BLShareView>(QStringLiteral("shareView"));
        return sheet;
    }

    bltest::ScreenHarness h;
    BLViewController* page = nullptr;
    // Held as a QPointer so a test can see the sheet being deleted: the pointer turns null once
    // the view is gone, which the close tests check.
    QPointer<BLShareView> sheet;
};

} // namespace

TEST(BLShareView, LaysOutFourTargetsWithEqualGapsOnEveryWidth)
{
    const struct {
        const char* screen;
        double width;
        double height;
    } screens[] = {{"320x480@2", 320, 480}, {"375x667@2", 375, 667}, {"414x736@3", 414, 736}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        Sheet sheet(QString::fromLatin1(s.screen));
        ASSERT_TRUE(sheet.open());
        sheet.h.settle();
        EXPECT_EQ(platform::frame(sheet.sheet), QRectF(0, 0, s.width, s.height));
        // The bottom panel is always 216 tall and sits at the foot of the screen; on 320x480 it
        // spans y 264 to 480.
        EXPECT_EQ(platform::frame(sheet.sheet->bottomView()), QRectF(0, s.height - 216, s.width, 216));
        EXPECT_DOUBLE_EQ(platform::alpha(sheet.sheet->darkView()), 0.3);

        const QList<platform::Button*> buttons = sheet.sheet->itemButtons();
        ASSERT_EQ(buttons.size(), 4);
        // Four 55-wide buttons share the width with five equal gaps; at 320 the gap is (320 - 220)
        // / 5 = 20, and at 375 it is 31.
        const double gap = (s.width - 4 * 55) / 5;
        const QStringList titles{QStringLiteral("微博"), QStringLiteral("微信"), QStringLiteral("朋友圈"), QStringLiteral("QQ")};
        const QStringList images{QStringLiteral("weibo"), QStringLiteral("weixin"), QStringLiteral("friends"), QStringLiteral("qq")};
        for (int i = 0; i < 4; ++i) {
            const QRectF frame = platform::frame(buttons[i]);
            // The left edge of button i is i buttons plus i + 1 gaps; at 375, button 3 gives 3*55
            // + 4*31 = 289.
            EXPECT_DOUBLE_EQ(frame.x(), i * 55 + gap * (i + 1)) << i;
            EXPECT_EQ(frame.size(), QSizeF(55, 78));
            // Whatever the width, every button's top is 62 below the panel's top.
            EXPECT_EQ(buttons[i]->mapTo(sheet.sheet->bottomView(), QPoint(0, 0)).y(), 62);
            EXPECT_EQ(buttons[i]->currentTitle(), titles[i]);
            EXPECT_EQ(buttons[i]->imageName(platform::Button::Normal), QStringLiteral("icon_bro_share_%1_n").arg(images[i]));
            EXPECT_EQ(buttons[i]->imageName(platform::Button::Highlighted), QStringLiteral("icon_bro_share_%1_p").arg(images[i]));
            // The tag equals the index, and it is the value the click callback reports (see the
            // last test).
            EXPECT_EQ(buttons[i]->property("tag").toInt(), i);
            // The picture above the whole title, both centred in the button.
            const QRectF image = buttons[i]->imageRect();
            const QRectF text = buttons[i]->titleRect();
            // The title rect is as wide as its content, so the title is shown whole and not cut.
            EXPECT_DOUBLE_EQ(text.width(), buttons[i]->titleContentSize().width());
            EXPECT_LE(image.bottom(), text.top());
            EXPECT_NEAR(image.center().x(), 27.5, 0.5);
            EXPECT_NEAR(text.center().x(), 27.5, 0.5);
            EXPECT_GE(image.top(), 0);
            EXPECT_LE(text.bottom(), 78);
        }
        auto* cancel = sheet.h.child<platform::Button>(QStringLiteral("cancelButton"));
        ASSERT_TRUE(cancel);
        // The cancel button starts at y 170 and is 46 tall, which fills the 216 panel to its
        // bottom edge.
        EXPECT_EQ(platform::frame(cancel), QRectF(0, 170, s.width, 46));
        EXPECT_EQ(cancel->currentTitle(), QStringLiteral("取消"));
        auto* title = sheet.h.child<platform::Label>(QStringLiteral("titleLabel"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), QStringLiteral("分享到以下平台"));
        EXPECT_EQ(platform::frame(title).y(), 16);
        EXPECT_NEAR(platform::frame(title).center().x(), s.width / 2, 0.5);
        // Saves a picture of the sheet, named by screen width, for each of the three screens.
        sheet.h.grab(QStringLiteral("share-sheet-%1").arg(int(s.width)));
    }
    // The static helper uses the same formula: at 320 the first button is at 20 and the fourth at
    // 3*55 + 4*20 = 245.
    EXPECT_DOUBLE_EQ(BLShareView::buttonX(0, 4, 320), 20);
    EXPECT_DOUBLE_EQ(BLShareView::buttonX(3, 4, 320), 245);
}

TEST(BLShareView, SlidesUpInThreeTenthsOfASecond)
{
    // On a 568-tall screen the panel ends its slide at 568 - 216 = 352.
    Sheet sheet(QStringLiteral("320x568@2"));
    sheet.open();
    // Read before the harness clock moves, so the panel is still just below the screen.
    EXPECT_EQ(sheet.sheet->bottomView()->y(), 568);
    // The harness clock only moves when a test advances it, so the slide can be checked halfway,
    // strictly between 568 and 352.
    sheet.h.time.advance(150ms);
    const double halfway = sheet.sheet->bottomView()->y();
    EXPECT_LT(halfway, 568);
    EXPECT_GT(halfway, 352);
    sheet.h.time.advance(150ms);
    EXPECT_EQ(platform::frame(sheet.sheet->bottomView()).y(), 352);
    EXPECT_DOUBLE_EQ(platform::alpha(sheet.sheet->darkView()), 0.3);
    // Once the sheet is up, the backdrop takes touches, which lets tapping it close the sheet.
    EXPECT_TRUE(platform::isUserInteractionEnabled(sheet.sheet->darkView()));
}

TEST(BLShareView, TheBackdropAndCancelCloseItWithoutSharing)
{
    // Each closer gets its own fresh screen and sheet, so the two runs do not affect each other.
    for (const char* closer : {"cancelButton", "darkView"}) {
        SCOPED_TRACE(closer);
        Sheet sheet(QStringLiteral("375x667@2"));
        sheet.open();
        sheet.h.settle();
        // Clears the recorded clicks after the sheet is up, so only events caused by closing are
        // checked.
        BLClick::client().clear();
        sheet.h.tap(QString::fromLatin1(closer));
        sheet.h.time.advance(150ms);
        // 451 is 667 - 216, the panel's raised position; halfway through the slide out it has
        // already moved lower.
        EXPECT_GT(platform::frame(sheet.sheet->bottomView()).y(), 451.0);
        sheet.h.settle();
        // Deletion is deferred, so events are processed before the QPointer is expected to be
        // null.
        bltest::processEvents();
        EXPECT_TRUE(sheet.sheet.isNull()) << "removed once hidden";
        // Closing without choosing a target records no analytics event.
        EXPECT_TRUE(BLClick::client().events().isEmpty());
    }
}

TEST(BLShareView, ATapReportsItsTagOnceAndClosesThreeTenthsLater)
{
    Sheet sheet(QStringLiteral("414x736@3"));
    // Built through the factory and shown with showInView, so that a click callback can collect
    // the tags.
    auto* view = BLShareView::shareView();
    QList<int> tags;
    view->setClickEvent([&](int tag) { tags << tag; });
    view->showInView(sheet.page->view());
    sheet.h.settle();
    const QList<platform::Button*> buttons = view->itemButtons();
    QPointer<BLShareView> alive(view);
    // The second tap comes before the sheet closes, and only the first tap is reported.
    sheet.h.tap(buttons[2]);
    sheet.h.tap(buttons[3]);
    EXPECT_EQ(tags, QList<int>{2}) << "later taps are ignored";
    // The sheet starts closing 300 ms after the tap, so at 299 ms the panel is still up at 520.
    sheet.h.time.advance(299ms);
    EXPECT_EQ(platform::frame(view->bottomView()).y(), 736 - 216) << "still up";
    // 2 ms passes the 300 ms mark, the next 300 ms covers the slide down, and processing events
    // runs the deferred deletion.
    sheet.h.time.advance(2ms);
    sheet.h.time.advance(300ms);
    bltest::processEvents();
    EXPECT_TRUE(alive.isNull());
}

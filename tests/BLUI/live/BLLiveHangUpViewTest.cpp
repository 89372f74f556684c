// The hang-up dialog: its box at every screen size, and what its two buttons
// and a tap beside the box do.
#include "BLUI/Live/BLLiveHangUpView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include "support/ScreenGrab.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// The default question, which the label's text is compared against.
const QString kQuestion = QStringLiteral("确定要结束直播吗？");

struct Dialog {
    explicit Dialog(bltest::WindowHarness& h, std::function<void()> ok = {}, const QString& text = kQuestion)
    {
        // Shown over the harness's content view with the picture name "pic_default". The settle of
        // zero milliseconds lets the test start right after showing.
        view = new BLLiveHangUpView(QStringLiteral("pic_default"), text);
        view->showInView(h.contentView(), std::move(ok));
        h.settle(std::chrono::milliseconds(0));
    }
    // Returns the index-th descendant of type T with that object name, or null when there are
    // fewer. The two "hangUpLine" views are told apart this way.
    template <class T>
    T* child(const QString& name, int index = 0) const
    {
        const auto found = view->findChildren<T*>(name);
        return index < found.size() ? found.at(index) : nullptr;
    }
    // This is false once the view is deleted or hidden.
    bool isShown() const { return view && view->isVisible(); }

    // A QPointer, so a test can see the view deleted after a button press.
    QPointer<BLLiveHangUpView> view;
};

} // namespace

TEST(BLLiveHangUpView, TheBoxIsLaidOutAsDrawnOnEveryScreen)
{
    // Runs over every logical screen size. SCOPED_TRACE tags each failure with its screen.
    for (const QString& screen : bltest::logicalScreens()) {
        SCOPED_TRACE(screen.toStdString());
        bltest::WindowHarness h(screen);
        Dialog dialog(h);
        const QRectF bounds = platform::mainScreenBounds();
        EXPECT_EQ(platform::frame(dialog.view), bounds);
        // A black veil at alpha 153, that is 60 percent of 255.
        EXPECT_EQ(dialog.view->backgroundColor(), QColor(0, 0, 0, 153));

        auto* box = dialog.child<platform::View>(QStringLiteral("hangUpBoxView"));
        ASSERT_NE(box, nullptr);
        // The 260 by 198 box is centred. For example, 320x568 gives an origin of (30, 185).
        EXPECT_EQ(platform::frame(box),
                  QRectF(QPointF((bounds.width() - 260) / 2, (bounds.height() - 198) / 2), QSizeF(260, 198)));
        EXPECT_EQ(box->backgroundColor(), QColor(Qt::white));
        EXPECT_EQ(box->cornerRadius(), 2);

        auto* picture = dialog.child<platform::ImageView>(QStringLiteral("hangUpImageView"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(platform::frame(picture), QRectF(95, 18, 70, 46));
        EXPECT_EQ(picture->contentMode(), platform::ImageView::ContentMode::ScaleAspectFit);
        auto* text = dialog.child<platform::Label>(QStringLiteral("hangUpTextLabel"));
        ASSERT_NE(text, nullptr);
        // The label's top of 78 is the picture's top 18, plus its height 46, plus a gap of 14.
        // Insets of 36 on each side of the 188-wide label make up the 260-wide box.
        EXPECT_EQ(platform::frame(text), QRectF(36, 18 + 46 + 14, 188, 45));
        EXPECT_EQ(text->text(), kQuestion);
        EXPECT_EQ(text->numberOfLines(), 0);
        EXPECT_EQ(text->textColor(), QColor(Qt::black));
        EXPECT_EQ(text->font().pixelSize(), 16);

        auto* ok = dialog.child<platform::Button>(QStringLiteral("hangUpOkButton"));
        auto* cancel = dialog.child<platform::Button>(QStringLiteral("hangUpCancelButton"));
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->currentTitle(), QStringLiteral("确认"));
        EXPECT_EQ(cancel->currentTitle(), QStringLiteral("取消"));
        // The two buttons split the bottom 44 points into halves of 130. 154 + 44 = 198, the box's
        // height.
        EXPECT_EQ(platform::frame(ok), QRectF(0, 154, 130, 44));
        EXPECT_EQ(platform::frame(cancel), QRectF(130, 154, 130, 44));
        for (auto* button : {ok, cancel}) {
            EXPECT_EQ(button->backgroundColor(), QColor(0xFC, 0xFC, 0xFC));
            EXPECT_EQ(button->currentTitleColor(), QColor(Qt::black));
        }
        auto* above = dialog.child<platform::View>(QStringLiteral("hangUpLine"), 0);
        auto* between = dialog.child<platform::View>(QStringLiteral("hangUpLine"), 1);
        ASSERT_TRUE(above && between);
        // The horizontal line sits one point above the buttons, and the vertical line lies on the
        // boundary between them.
        EXPECT_EQ(platform::frame(above), QRectF(0, 153, 260, 1));
        EXPECT_EQ(platform::frame(between), QRectF(130, 154, 1, 44));
        EXPECT_EQ(above->backgroundColor(), QColor(0xEC, 0xED, 0xEF));
        EXPECT_EQ(between->backgroundColor(), QColor(0xEC, 0xED, 0xEF));
        EXPECT_FALSE(h.grab(QStringLiteral("BLLiveHangUpView_") + screen).isEmpty());
    }
}

TEST(BLLiveHangUpView, ALongQuestionWrapsInsideItsLabelAndIsShownAsPlainText)
{
    bltest::WindowHarness h;
    const QString question = QStringLiteral("<b>主播</b>正在直播，结束后听众将无法继续收听，确定要结束吗？");
    Dialog dialog(h, {}, question);
    auto* text = dialog.child<platform::Label>(QStringLiteral("hangUpTextLabel"));
    ASSERT_NE(text, nullptr);
    // The markup is kept as characters and not rendered.
    EXPECT_EQ(text->text(), question) << "the characters of the tags stay";
    EXPECT_EQ(platform::frame(text).size(), QSizeF(188, 45));
    // A heightForWidth taller than one line of the font shows that the text wraps within 188
    // points.
    EXPECT_GT(text->heightForWidth(188), text->fontMetrics().height()) << "more than one line";
}

TEST(BLLiveHangUpView, ConfirmRunsTheCallbackOnceAndRemovesTheDialog)
{
    bltest::WindowHarness h;
    int runs = 0;
    Dialog dialog(h, [&runs] { ++runs; });
    auto* ok = dialog.child<platform::Button>(QStringLiteral("hangUpOkButton"));
    h.tap(ok);
    // The dialog is hidden at once but deleted only after settling, so the button is still there
    // for this second press. The press must not run the callback again.
    ok->click(); // a quick second press before the dialog is gone
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dialog.isShown());
    h.settle();
    EXPECT_TRUE(dialog.view.isNull());
    EXPECT_EQ(runs, 1);
}

TEST(BLLiveHangUpView, ConfirmWithoutACallbackOnlyRemovesTheDialog)
{
    bltest::WindowHarness h;
    Dialog dialog(h);
    h.tap(dialog.child<platform::Button>(QStringLiteral("hangUpOkButton")));
    h.settle();
    EXPECT_TRUE(dialog.view.isNull());
}

TEST(BLLiveHangUpView, CancelRemovesTheDialogAndNeverRunsTheCallback)
{
    bltest::WindowHarness h;
    int runs = 0;
    Dialog dialog(h, [&runs] { ++runs; });
    auto* cancel = dialog.child<platform::Button>(QStringLiteral("hangUpCancelButton"));
    auto* ok = dialog.child<platform::Button>(QStringLiteral("hangUpOkButton"));
    h.tap(cancel);
    // The button still exists until settling. Pressing it after cancel must not run the callback.
    ok->click(); // the confirm press that comes too late
    h.settle();
    EXPECT_TRUE(dialog.view.isNull());
    EXPECT_EQ(runs, 0);
}

TEST(BLLiveHangUpView, ATapBesideTheBoxDoesNothingAndReachesNothingBehind)
{
    bltest::WindowHarness h;
    // A button under the dialog at (10, 10, 60, 40). The tap at (40, 30) falls inside it and
    // outside the centred box.
    auto* behind = new platform::Button;
    behind->setObjectName(QStringLiteral("behindButton"));
    platform::addSubview(h.contentView(), behind);
    platform::setFrame(behind, QRectF(10, 10, 60, 40));
    int behindTaps = 0;
    QObject::connect(behind, &QAbstractButton::clicked, [&behindTaps] { ++behindTaps; });
    int runs = 0;
    Dialog dialog(h, [&runs] { ++runs; });

    h.tapAt(QPointF(40, 30)); // on the button behind, beside the box
    h.settle();
    // The tap beside the box neither dismisses the dialog nor reaches the button behind it.
    EXPECT_TRUE(dialog.isShown());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(behindTaps, 0);
}

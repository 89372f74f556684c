/*
 * Exercises shared views used by many screens: the text view with its placeholder, the placeholder
 * field, the loading view, the blur view, and the image view that plays the live, loading, splash
 * and head-frame sequences. The head-frame tests cover both the animated image sequence and, when
 * no head files exist, the fallback where views step a counter shared by all of them from one
 * timer. The last test stacks a base screen with bar, centred loading view and toast on every
 * logical screen size, checks that it fits the main screen bounds, and grabs an image of it.
 */
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/BLLoadingView.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLTextView.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

#include "support/ScreenGrab.h"
#include "support/ScreenHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Reduces frames to their names so whole sequences can be compared as one list.
QStringList names(const QList<platform::Image>& frames)
{
    QStringList result;
    for (const auto& frame : frames)
        result << frame.name();
    return result;
}

} // namespace

struct TextViewCalls : platform::TextViewDelegate {
    QStringList calls;
    bool textViewShouldChangeTextInRange(platform::TextView*, const platform::TextRange&, const QString& text) override
    {
        calls << QStringLiteral("change ") + text;
        // Returning true lets each change through, so typed text reaches the view.
        return true;
    }
    void textViewDidChange(platform::TextView*) override { calls << QStringLiteral("did"); }
};

TEST(BLTextView, PlaceholderLiesOverAnEmptyTextInTheTextViewsLook)
{
    bltest::WindowHarness h;
    auto* view = new BLTextView;
    platform::addSubview(h.contentView(), view);
    platform::setFrame(view, QRectF(10, 100, 300, 120));
    // The placeholder field is made lazily; before setPlaceholder there is none.
    EXPECT_EQ(view->findChild<BLPlaceHolderTextField*>(), nullptr) << "made on first use";
    TextViewCalls delegate;
    view->setDelegate(&delegate);
    // Font and alignment are set on the inner text view before the placeholder exists; the
    // placeholder field must still pick them up.
    view->textView()->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 20));
    view->textView()->setTextAlignment(Qt::AlignHCenter);
    view->setPlaceholder(QStringLiteral("请输入直播简介"));
    BLPlaceHolderTextField* field = view->placeholderTextField();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholder(), QStringLiteral("请输入直播简介"));
    EXPECT_EQ(field->placeholderColor(), QColor(255, 255, 255, 128));
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(field->font().pointSize(), 20);

    h.type(view->textView(), QStringLiteral("你好"));
    EXPECT_FALSE(field->isVisible());
    // Each typed character gives a change call with that character, then a did call.
    EXPECT_EQ(delegate.calls, (QStringList{"change 你", "did", "change 好", "did"})) << "the delegate hears the typing";
    view->textView()->selectAll();
    // Deleting all the text brings the placeholder back.
    view->textView()->deleteBackward();
    EXPECT_TRUE(field->isVisible());
    // A font change after creation is still carried to the placeholder.
    view->textView()->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
    EXPECT_EQ(field->font().pointSize(), 12);
}

TEST(BLPlaceHolderTextField, GreyPlaceholderInsetFivePoints)
{
    BLPlaceHolderTextField field;
    EXPECT_EQ(field.placeholderTextColor(), BLColors::kLine);
    EXPECT_EQ(field.placeholderColor(), BLColors::kLine);
    EXPECT_EQ(field.textMargins(), QMargins(5, 0, 5, 0));
    field.setPlaceholderTextColor(Qt::red);
    EXPECT_EQ(field.placeholderColor(), QColor(Qt::red));
}

TEST(BLLoadingView, StartsHiddenAndShowTurnsTheSpinner)
{
    platform::ManualTime time;
    platform::View parent;
    parent.resize(375, 667);
    parent.show();
    // Created as a child it starts hidden; show() both shows it and starts the spinner, and hide()
    // stops the spinner again.
    auto* loading = new BLLoadingView(&parent);
    EXPECT_FALSE(loading->isVisible());
    loading->show();
    EXPECT_TRUE(loading->isVisible());
    EXPECT_TRUE(loading->loadingView()->isAnimating());
    EXPECT_EQ(loading->label()->text(), QStringLiteral("加载中..."));
    loading->hide();
    EXPECT_FALSE(loading->isVisible());
    EXPECT_FALSE(loading->loadingView()->isAnimating());
}

TEST(BLLoadingView, SizeFollowsItsContents)
{
    BLLoadingView loading;
    const QSize label = loading.label()->sizeHint();
    // Width is the label's width plus 20; height is 10 + 20 + 5 + label height + 10, e.g. a 60x17
    // label gives 80x62.
    EXPECT_EQ(loading.sizeHint(), QSize(label.width() + 20, 10 + 20 + 5 + label.height() + 10));
}

TEST(BLBlurView, DarkStyleBlursOverBlackAndLightOverWhite)
{
    // Style 1 is dark over opaque black; 0 is light over white at alpha 204, and changing to 3
    // afterwards still gives light.
    BLBlurView dark(1);
    EXPECT_EQ(dark.backgroundColor(), QColor(0, 0, 0));
    EXPECT_EQ(dark.effectView()->blurStyle(), platform::VisualEffectView::BlurStyle::Dark);
    BLBlurView light(0);
    EXPECT_EQ(light.backgroundColor(), QColor(255, 255, 255, 204));
    EXPECT_EQ(light.effectView()->blurStyle(), platform::VisualEffectView::BlurStyle::Light);
    light.setStyle(3);
    EXPECT_EQ(light.effectView()->blurStyle(), platform::VisualEffectView::BlurStyle::Light);
}

TEST(BLDiscoveryLivingImageView, LiveIndicatorHasThreeFramesAndTheRefreshDrawingTen)
{
    BLDiscoveryLivingImageView view;
    EXPECT_DOUBLE_EQ(view.duration(), 0.5);
    EXPECT_FALSE(view.isAnimating());
    view.setupImageViewAnimated();
    EXPECT_EQ(names(view.imageArray()), (QStringList{"icon_find_live_01n", "icon_find_live_02n", "icon_find_live_03n"}));
    view.setupLoadingImageArrayWithDuration(1.2);
    // The loading drawing replaces the three live frames with ten, and its duration reaches the
    // inner image view.
    EXPECT_EQ(view.imageArray().size(), 10);
    EXPECT_EQ(view.imageArray().last().name(), QStringLiteral("pic_find_loading_after_drawing10"));
    EXPECT_DOUBLE_EQ(view.imageView()->animationDuration(), 1.2);
    // No frame may be a placeholder image, so every named asset must be found.
    for (const auto& frame : view.imageArray())
        EXPECT_FALSE(frame.isPlaceholder()) << frame.name().toStdString();
}

struct SplashCase {
    QString screen;
    QString first;
};

class SplashFrames : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashFrames, PrefixFollowsTheScreenHeight)
{
    // The first frame's prefix follows the screen height: 480 and 568 have their own, and taller
    // screens use the plain prefix.
    bltest::ScopedScreen screen(GetParam().screen);
    BLDiscoveryLivingImageView view;
    view.setupSplashAnimatingImageDuration(0.68);
    ASSERT_EQ(view.imageArray().size(), 8);
    EXPECT_EQ(view.imageArray().first().name(), GetParam().first);
    EXPECT_FALSE(view.imageArray().first().isPlaceholder());
    EXPECT_DOUBLE_EQ(view.duration(), 0.68);
}

INSTANTIATE_TEST_SUITE_P(BLDiscoveryLivingImageView, SplashFrames,
                         ::testing::Values(SplashCase{"320x480@2", "start_page4_1"},
                                           SplashCase{"320x568@2", "start_page5_1"},
                                           SplashCase{"375x667@2", "start_page_1"},
                                           SplashCase{"414x736@3", "start_page_1"}));

TEST(BLDiscoveryLivingImageView, HeadFramesPlayAsASequenceWhenTheyExist)
{
    platform::ManualTime time;
    BLDiscoveryLivingImageView view;
    view.setupLiveAnimatedWithDuration(1.0);
    // With head files present the sequence holds 30 frames, numbered 0 to 29.
    ASSERT_EQ(view.imageArray().size(), 30);
    EXPECT_EQ(view.imageArray()[29].name(), QStringLiteral("anim_head_29"));
    view.startAnimation();
    EXPECT_TRUE(view.imageView()->isAnimating());
    // Playing the image sequence needs no timer.
    EXPECT_EQ(view.timer(), nullptr);
    view.stopAnimation();
    EXPECT_FALSE(view.imageView()->isAnimating());
}

TEST(BLDiscoveryLivingImageView, WithoutHeadFilesStartFallsBackToOneSharedTimer)
{
    platform::ManualTime time;
    QTemporaryDir empty;
    // No head files, so setup leaves the frame list empty and start must fall back to the timer.
    bltest::ScopedEnv assets("BL_ASSETS_DIR", empty.path().toUtf8());
    BLDiscoveryLivingImageView view;
    view.setupLiveAnimatedWithDuration(1.0);
    EXPECT_TRUE(view.imageArray().isEmpty());
    const int before = BLDiscoveryLivingImageView::sharedFrameIndex();
    // Starting steps the shared index once straight away and creates the timer.
    view.startAnimation();
    platform::Timer* timer = view.timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(BLDiscoveryLivingImageView::sharedFrameIndex(), (before + 1) % 30);
    // A second start keeps the same timer instead of adding another.
    view.startAnimation();
    EXPECT_EQ(view.timer(), timer);
    // One second adds 12 more steps, 13 in all since the start, taken modulo 30.
    time.advance(1000ms);
    EXPECT_EQ(BLDiscoveryLivingImageView::sharedFrameIndex(), (before + 13) % 30);
    view.stopAnimation();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.timer(), nullptr);
    // Once stopped and the timer gone, further time leaves the shared index where it was.
    time.advance(1s);
    EXPECT_EQ(BLDiscoveryLivingImageView::sharedFrameIndex(), (before + 13) % 30);
}

TEST(BLDiscoveryLivingImageView, SharedCounterWrapsFrom29To0)
{
    BLDiscoveryLivingImageView first;
    BLDiscoveryLivingImageView second;
    // The counter is shared by all views, so first drives it to 29 whatever earlier tests left it
    // at.
    while (BLDiscoveryLivingImageView::sharedFrameIndex() != 29)
        first.changeImage();
    // Each call shows the frame at the current index and then advances it, so second shows 29 and
    // wraps the index to 0, then first shows 0.
    second.changeImage();
    EXPECT_EQ(BLDiscoveryLivingImageView::sharedFrameIndex(), 0);
    first.changeImage();
    EXPECT_EQ(BLDiscoveryLivingImageView::sharedFrameIndex(), 1);
    // Processing events lets the image updates apply before the names are read.
    bltest::processEvents();
    EXPECT_EQ(second.imageView()->imageName(), QStringLiteral("anim_head_29"));
    EXPECT_EQ(first.imageView()->imageName(), QStringLiteral("anim_head_0"));
}

namespace {

class GrabScreen : public BLViewController {
public:
    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        addNavigation();
        setTitle(QStringLiteral("我的直播间"));
        auto* loading = new BLLoadingView;
        platform::addSubview(view(), loading);
        // The loading view is centred in the screen's view, which the fit and centre checks below
        // rely on.
        platform::Constraints::make(loading).center();
        loading->show();
    }
};

} // namespace

class EveryScreen : public ::testing::TestWithParam<QString> {};

TEST_P(EveryScreen, BaseScreenWithBarLoadingAndToastFitsTheScreen)
{
    bltest::ScreenHarness harness(GetParam());
    harness.show<BLViewController>();
    // Two screens are shown in turn; only the second, with bar and loading view, is checked.
    auto* screen = harness.show<GrabScreen>();
    BLToast::showToast(QStringLiteral("网络不给力，请稍后再试"));
    // 300ms lets the toast and any transition settle before frames are read and the screen is
    // grabbed.
    harness.settle(300ms);
    const QWidget& window = harness.window();
    const QRectF bounds = platform::mainScreenBounds();
    EXPECT_EQ(QRectF(window.rect()), bounds);
    EXPECT_EQ(screen->view()->geometry(), window.rect());
    EXPECT_DOUBLE_EQ(platform::frame(screen->navigationBar()).width(), bounds.width());
    auto* loading = screen->view()->findChild<BLLoadingView*>();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(QRectF(window.rect()).contains(platform::frame(loading)));
    // The loading view must be horizontally centred to within half a point.
    EXPECT_NEAR(platform::frame(loading).center().x(), bounds.width() / 2, 0.5);
    const QString path = harness.grab(QStringLiteral("base-screen-") + GetParam());
    EXPECT_FALSE(path.isEmpty());
    const QImage grabbed(path);
    // The grabbed image must have the main screen's size in pixels, so nothing extends past or
    // falls short of it.
    EXPECT_EQ(grabbed.size(), bounds.size().toSize());
}

INSTANTIATE_TEST_SUITE_P(BLViewController, EveryScreen, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

/*
 * Checks the base screen BLViewController shown inside a BLNavigationController in a key window:
 * its status-bar style, its navigation bar's layout and contents, and what it reports and does
 * around visits. BarScreen builds its bar in viewDidLoad in the order screens use, with optional
 * titles set before and after the bar, and counts status-bar update requests. BaseScreen::show
 * makes a fresh window around each root and lays it out, and backButtons finds the bar's back
 * button by its image. ManualTime makes transitions and analytics timestamps depend only on the
 * advances each test makes.
 */
#include "BLCore/BLClick.h"
#include "BLUI/Common/BLNavigationBar.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ManualTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/ScreenGrab.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::frame;

namespace {

// A screen that builds its bar the way screens do: title, back button,
// then the bar, then maybe a title again.
class BarScreen : public BLViewController {
public:
    // These fields are read in viewDidLoad, so they must be set before show() loads the view.
    bool hideBack = false;
    QString titleBefore;
    QString titleAfter;
    int statusBarUpdates = 0;

    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        // isNull rather than isEmpty, so a title explicitly set to an empty string is still
        // applied.
        if (!titleBefore.isNull())
            setTitle(titleBefore);
        // The flag is applied before addNavigation, the only point where it decides whether the
        // back button is built.
        setLeftBackButtonHidden(hideBack);
        addNavigation();
        if (!titleAfter.isNull())
            setTitle(titleAfter);
    }
    // Counts requests, then passes them on so the status bar still updates.
    void setNeedsStatusBarAppearanceUpdate() override
    {
        ++statusBarUpdates;
        BLViewController::setNeedsStatusBarAppearanceUpdate();
    }
};

class OtherScreen : public BLViewController {};

struct BaseScreen : ::testing::Test {
    platform::ManualTime time;
    std::unique_ptr<platform::Window> window;

    BLNavigationController* show(BLViewController* root)
    {
        // Each call replaces the window, so a second show in one test destroys the first window
        // and everything in it.
        window = std::make_unique<platform::Window>();
        auto* nav = new BLNavigationController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Layout is forced so the frames the tests read are final.
        platform::layoutIfNeeded(window.get());
        return nav;
    }
    QList<platform::Button*> backButtons(BLNavigationBar* bar)
    {
        QList<platform::Button*> found;
        for (auto* button : bar->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The back button is recognised only by its normal-state image name.
            if (button->imageName(platform::Button::Normal) == QStringLiteral("tb_all_return_n"))
                found << button;
        }
        return found;
    }
};

} // namespace

TEST_F(BaseScreen, NewScreenShowsTheDefaultStatusBarOnItsGreyBackground)
{
    auto* screen = new BarScreen;
    show(screen);
    EXPECT_EQ(screen->statusBarStyle(), BLViewController::StatusBarStyle::Default);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
    EXPECT_EQ(window->statusBar()->style(), platform::StatusBarStyle::Default);
    // A point well below the 64-high bar shows the view's own grey background.
    EXPECT_EQ(screen->view()->grab().toImage().pixelColor(5, 200), QColor(0xED, 0xED, 0xED));
    // The page name is the class's qualified type name, anonymous namespace included.
    EXPECT_EQ(screen->pageName(), QStringLiteral("(anonymous namespace)::BarScreen"));
}

// Styles by their numbers: 0 hidden, 1 light,
// anything else the default.
struct StyleCase {
    // The raw number is cast to the enum, so 7 tests a value with no enumerator of its own.
    unsigned style;
    bool hidden;
    platform::StatusBarStyle look;
};

class StatusBarStyles : public BaseScreen, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StatusBarStyles, StyleDecidesTheStatusBar)
{
    auto* screen = new BarScreen;
    show(screen);
    screen->setStatusBarStyle(BLViewController::StatusBarStyle(GetParam().style));
    EXPECT_EQ(window->statusBar()->isStatusBarHidden(), GetParam().hidden);
    EXPECT_EQ(screen->prefersStatusBarHidden(), GetParam().hidden);
    if (!GetParam().hidden) {
        EXPECT_EQ(window->statusBar()->style(), GetParam().look);
    }
}

INSTANTIATE_TEST_SUITE_P(BLViewController, StatusBarStyles,
                         ::testing::Values(StyleCase{0, true, platform::StatusBarStyle::Default},
                                           StyleCase{1, false, platform::StatusBarStyle::LightContent},
                                           StyleCase{2, false, platform::StatusBarStyle::Default},
                                           StyleCase{7, false, platform::StatusBarStyle::Default}));

TEST_F(BaseScreen, SettingTheStoredStyleAgainRequestsNoUpdate)
{
    auto* screen = new BarScreen;
    show(screen);
    const int before = screen->statusBarUpdates;
    // Default is already the stored style, so no update is requested; changing to LightContent
    // requests exactly one.
    screen->setStatusBarStyle(BLViewController::StatusBarStyle::Default);
    EXPECT_EQ(screen->statusBarUpdates, before);
    screen->setStatusBarStyle(BLViewController::StatusBarStyle::LightContent);
    EXPECT_EQ(screen->statusBarUpdates, before + 1);
}

TEST_F(BaseScreen, TopScreenOfTheStackDecidesTheStatusBar)
{
    auto* first = new BarScreen;
    // A style set before the screen is shown still takes effect once it becomes the top screen.
    first->setStatusBarStyle(BLViewController::StatusBarStyle::LightContent);
    auto* nav = show(first);
    EXPECT_EQ(window->statusBar()->style(), platform::StatusBarStyle::LightContent);
    auto* second = new BarScreen;
    second->setStatusBarStyle(BLViewController::StatusBarStyle::Hidden);
    nav->pushViewController(second, true);
    // The push is animated; the advance lets the transition complete before the status bar is
    // read.
    time.advance(1s);
    EXPECT_TRUE(window->statusBar()->isStatusBarHidden());
    // After the pop the first screen is on top again, so its light style returns and the bar is
    // shown.
    nav->popViewController(false);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
    EXPECT_EQ(window->statusBar()->style(), platform::StatusBarStyle::LightContent);
}

class BarOnEveryScreen : public BaseScreen, public ::testing::WithParamInterface<QString> {};

TEST_P(BarOnEveryScreen, BarIs64HighWithTheTitleAndViewsTenBelowItsMiddle)
{
    bltest::ScopedScreen size(GetParam());
    auto* screen = new BarScreen;
    screen->titleAfter = QStringLiteral("直播间");
    auto* nav = show(screen);
    BLNavigationBar* bar = screen->navigationBar();
    ASSERT_NE(bar, nullptr);
    auto* a = new platform::View;
    auto* b = new platform::View;
    auto* c = new platform::View;
    auto* d = new platform::View;
    screen->addNavigationLeftView(a, QSizeF(30, 30));
    screen->addNavigationLeftView(b, QSizeF(40, 20));
    screen->addNavigationRightView(c, QSizeF(30, 30));
    screen->addNavigationRightView(d, QSizeF(40, 20));
    platform::layoutIfNeeded(window.get());

    const double W = window->width();
    // The bar is 64 high, a 20-point status area plus 44; the title's centre at y 42 is 20 + 44/2,
    // ten below the bar's middle at 32.
    EXPECT_EQ(frame(bar), QRectF(0, 0, W, 64));
    const QRectF title = frame(bar->titleLabel());
    EXPECT_NEAR(title.center().x(), W / 2, 0.5);
    EXPECT_NEAR(title.center().y(), 42, 0.5);
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("直播间"));

    const auto backs = backButtons(bar);
    ASSERT_EQ(backs.size(), 1);
    // The back button fills the 44x44 square at the left, just below the status area.
    EXPECT_EQ(frame(backs[0]), QRectF(0, 20, 44, 44));
    EXPECT_EQ(bar->leftViewArray(), (QList<QWidget*>{backs[0], a, b}));
    // Left views follow the back button with 16-point gaps: a at 44 + 16 = 60, b at 60 + 30 + 16 =
    // 106; each is centred on y 42, so y is 42 - 30/2 = 27 and 42 - 20/2 = 32.
    EXPECT_EQ(frame(a), QRectF(60, 27, 30, 30));
    EXPECT_EQ(frame(b), QRectF(106, 32, 40, 20));
    // Right views mirror this from the right edge: c ends 16 from it, and d ends 16 left of c, at
    // W - 46 - 16.
    EXPECT_EQ(frame(c), QRectF(W - 16 - 30, 27, 30, 30));
    EXPECT_EQ(frame(d), QRectF(W - 46 - 16 - 40, 32, 40, 20));
    EXPECT_EQ(bar->rightViewArray(), (QList<QWidget*>{c, d}));
    EXPECT_EQ(nav->topViewController(), screen);
    bltest::grabToPng(window.get(), QStringLiteral("navigation-bar-") + GetParam());
}

// Each logical screen runs once, named by the part of its description before the '@'.
INSTANTIATE_TEST_SUITE_P(BLNavigationBar, BarOnEveryScreen, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

TEST_F(BaseScreen, BackButtonHiddenBeforeTheBarIsAbsentAndLaterChangesNothing)
{
    auto* hidden = new BarScreen;
    hidden->hideBack = true;
    // Hidden before the bar is built, so no back button is made.
    show(hidden);
    EXPECT_TRUE(backButtons(hidden->navigationBar()).isEmpty());

    auto* shown = new BarScreen;
    show(shown);
    // Once the bar exists, hiding changes only the stored flag; the button stays on the bar.
    shown->setLeftBackButtonHidden(true);
    EXPECT_EQ(backButtons(shown->navigationBar()).size(), 1);
    EXPECT_TRUE(shown->isLeftBackButtonHidden());
}

TEST_F(BaseScreen, TitleSetBeforeTheBarIsNeverShown)
{
    auto* screen = new BarScreen;
    screen->titleBefore = QStringLiteral("早了");
    show(screen);
    // A title set before addNavigation never creates a title label on the bar.
    EXPECT_EQ(screen->navigationBar()->findChild<platform::Label*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    auto owned = std::make_unique<OtherScreen>();
    auto* plain = owned.get();
    // On a screen that never calls addNavigation, the title, colour and side-view calls must not
    // build a bar.
    plain->setTitle(QStringLiteral("无栏"));
    plain->setupTitleColor(Qt::red);
    plain->addNavigationLeftView(new platform::View(plain->view()), QSizeF(10, 10));
    EXPECT_EQ(plain->navigationBar(), nullptr);
}

TEST_F(BaseScreen, TransparentBackgroundLeavesTitleAndSideViewsVisible)
{
    auto* screen = new BarScreen;
    screen->titleAfter = QStringLiteral("我的");
    show(screen);
    auto* right = new platform::View;
    screen->addNavigationRightView(right, QSizeF(30, 30));
    // Background alpha reaches only the background image view; the title and side views keep alpha
    // 1 and stay visible.
    screen->setupNavigationBackgroundAlpha(0);
    EXPECT_EQ(platform::alpha(screen->navigationBar()->backgroundImageView()), 0);
    EXPECT_EQ(platform::alpha(screen->navigationBar()->titleLabel()), 1);
    EXPECT_EQ(platform::alpha(right), 1);
    EXPECT_TRUE(screen->navigationBar()->titleLabel()->isVisible());
    EXPECT_TRUE(right->isVisible());
    screen->setupNavigationTitleAlpha(0.5);
    EXPECT_EQ(platform::alpha(screen->navigationBar()->titleLabel()), 0.5);
}

TEST_F(BaseScreen, BarColourBecomesATwoByTwoImage)
{
    auto* screen = new BarScreen;
    show(screen);
    // A bar colour is turned into a 2x2 image filled with that colour.
    screen->setupNavigationWithColor(QColor(0xFB, 0x5D, 0x51));
    const QImage image = screen->navigationBar()->backgroundImageView()->image().image();
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0xFB, 0x5D, 0x51));
}

TEST(BLNavigationBar, PointReleasesKeepTheTintedBackground)
{
    // Point releases and other major version strings must all give the same tinted default
    // background.
    for (const char* version : {"9.3", "9.3.5", "10.0.2", "8.0"}) {
        bltest::ScopedEnv env("BL_OS_VERSION", version);
        BLNavigationBar bar;
        const QImage image = bar.backgroundImageView()->image().image();
        ASSERT_EQ(image.size(), QSize(2, 2)) << version;
        // "FAFAFA" at 0.7, within the rounding of a premultiplied image.
        const QColor pixel = image.pixelColor(1, 1);
        // Premultiplied storage rounds each channel, so one step of error is allowed per channel
        // and 0.01 on alpha.
        for (int channel : {pixel.red(), pixel.green(), pixel.blue()})
            EXPECT_NEAR(channel, 0xFA, 1) << version;
        EXPECT_NEAR(pixel.alphaF(), 0.7, 0.01) << version;
    }
}

TEST_F(BaseScreen, BackButtonPopsTheScreen)
{
    auto* nav = show(new BarScreen);
    auto* second = new BarScreen;
    nav->pushViewController(second, false);
    const auto backs = backButtons(second->navigationBar());
    ASSERT_EQ(backs.size(), 1);
    // The second screen is pushed without animation, so its back button exists at once; the
    // advance lets the pop finish.
    backs[0]->click();
    time.advance(1s);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(BaseScreen, EachVisitReportsOnePageTime)
{
    // The recording client is shared, so it is cleared first and only this test's records count.
    auto& analytics = BLClick::client();
    analytics.clear();
    auto* first = new BarScreen;
    auto* nav = show(first);
    time.advance(2s);
    // The first screen is covered at 2s, back on top at 3s and covered again at 6s, so its records
    // are begin, end 2000ms later, begin, end 3000ms later; the second covered second is not
    // counted.
    nav->pushViewController(new OtherScreen, false);
    time.advance(1s);
    nav->popViewController(false);
    time.advance(3s);
    nav->pushViewController(new OtherScreen, false);

    QList<sdk::analytics::AnalyticsRecord> mine;
    for (const auto& record : analytics.records()) {
        if (record.name == first->pageName())
            mine << record;
    }
    using Kind = sdk::analytics::AnalyticsRecord::Kind;
    ASSERT_EQ(mine.size(), 4);
    EXPECT_EQ(mine[0].kind, Kind::PageBegin);
    EXPECT_EQ(mine[1].kind, Kind::PageEnd);
    EXPECT_EQ(mine[2].kind, Kind::PageBegin);
    EXPECT_EQ(mine[3].kind, Kind::PageEnd);
    EXPECT_EQ(mine[1].timeMs - mine[0].timeMs, 2000);
    EXPECT_EQ(mine[3].timeMs - mine[2].timeMs, 3000);
}

TEST_F(BaseScreen, TouchOnTheBackgroundAndLeavingCloseTheKeyboard)
{
    auto* screen = new BarScreen;
    auto* nav = show(screen);
    auto* field = new QLineEdit;
    platform::addSubview(screen->view(), field);
    field->setGeometry(20, 100, 200, 30);
    // The window must be active before the field can take focus.
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // A click on empty background well below the field at (50, 400) must take the focus away.
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, QPoint(50, 400));
    EXPECT_FALSE(field->hasFocus());

    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Pushing another screen clears the focus even before any time is advanced.
    nav->pushViewController(new OtherScreen, true);
    EXPECT_FALSE(field->hasFocus());
}

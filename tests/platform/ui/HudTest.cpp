/*
 * Tests the shared HUD service as registered for widgets. A HUD shown with no view covers the key
 * window and can be looked up by view. It fades out after a delayed hide and is deleted
 * afterwards. Its text is laid out within the screen margins. Every case uses a manual clock, so
 * delays and fades advance only when the test moves time.
 */
#include "platform/ManualTime.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Window.h"

#include "support/ScreenGrab.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::Hud;

struct HudFixture : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    HudFixture() { window.makeKeyAndVisible(); }
    // Shows through the shared service with animation on and casts the result to ProgressHud; a
    // null view means the default view, the key window.
    platform::ProgressHud* show(const Hud::Options& options, QObject* view = nullptr)
    {
        return qobject_cast<platform::ProgressHud*>(Hud::shared()->show(view, options, true));
    }
};

TEST_F(HudFixture, ApplicationRegistersTheWidgetHudOverTheKeyWindow)
{
    ASSERT_NE(Hud::shared(), nullptr);
    EXPECT_EQ(Hud::shared()->defaultView(), &window);
    auto* hud = show({Hud::Mode::Text, QStringLiteral("你好"), 2});
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->parentWidget(), &window);
    EXPECT_EQ(hud->geometry(), window.rect());
    EXPECT_EQ(hud->indicator(), nullptr);
    // Looking up a null view finds the HUD shown on the default window.
    EXPECT_EQ(Hud::shared()->hudForView(nullptr), hud);
}

TEST_F(HudFixture, DelayedHideFadesOutAndLeavesTheView)
{
    QPointer<platform::ProgressHud> hud = show({Hud::Mode::Indeterminate, QStringLiteral("加载")});
    EXPECT_TRUE(hud->indicator()->isAnimating());
    Hud::shared()->hide(hud, true, 1500ms);
    // The hide starts exactly at 1500 ms: one millisecond short, it has not begun.
    time.advance(1499ms);
    EXPECT_FALSE(hud->isHiding());
    time.advance(1ms);
    EXPECT_TRUE(hud->isHiding());
    EXPECT_EQ(Hud::shared()->hudForView(&window), hud.data());
    // During the 300 ms fade the HUD stays registered for the window. Afterwards the lookup
    // returns null, and the object is gone after the next event pass.
    time.advance(300ms);
    EXPECT_TRUE(hud->hasFinished());
    EXPECT_EQ(Hud::shared()->hudForView(&window), nullptr);
    bltest::processEvents();
    EXPECT_TRUE(hud.isNull());
}

TEST_F(HudFixture, HideWithoutAnimationRemovesAFadingHudAtOnce)
{
    QPointer<platform::ProgressHud> hud = show({Hud::Mode::Text, QStringLiteral("a")});
    Hud::shared()->hide(hud, true);
    // A hide without animation cuts short the fade already running and finishes at once.
    Hud::shared()->hide(hud, false);
    EXPECT_TRUE(hud->hasFinished());
    EXPECT_FALSE(hud->isVisible());
}

TEST_F(HudFixture, BezelFitsItsLabelWithinTheScreen)
{
    auto* hud = show({Hud::Mode::Text, QString(200, QChar(0x5B57)), 2});
    const QRect bezel = hud->bezelView()->geometry();
    // The bezel is at most the window width minus the margin on each side, with 1 of rounding
    // slack.
    EXPECT_LE(bezel.width(), window.width() - 2 * platform::ProgressHud::kMargin + 1);
    EXPECT_EQ(hud->label()->displayedLines().size(), 2);
    EXPECT_EQ(bezel.center().x(), window.rect().center().x());
}

struct ToastLinesCase {
    const char* screen;
    QStringList lines;
};

class ToastLines : public ::testing::TestWithParam<ToastLinesCase> {};

TEST_P(ToastLines, AToastThatFitsOneLineKeepsItWhole)
{
    // Sets the screen described by the string for this case only, so line breaking is measured
    // against that width.
    const bltest::ScopedScreen logical(QString::fromLatin1(GetParam().screen));
    platform::ManualTime time;
    platform::Window window;
    window.makeKeyAndVisible();
    auto* hud = qobject_cast<platform::ProgressHud*>(
        Hud::shared()->show(nullptr, {Hud::Mode::Text, QStringLiteral("所选时间不能小于当前时间，请重新选择"), 2}, true));
    ASSERT_NE(hud, nullptr);
    // The 320-wide screen breaks the text into two lines, while the wider screens keep it on one.
    EXPECT_EQ(hud->label()->displayedLines(), GetParam().lines);
    hud->hideAnimated(false);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ToastLines,
    ::testing::Values(ToastLinesCase{"320x480@2", {QStringLiteral("所选时间不能小于当前时间，请重"), QStringLiteral("新选择")}},
                      ToastLinesCase{"375x667@2", {QStringLiteral("所选时间不能小于当前时间，请重新选择")}},
                      ToastLinesCase{"414x736@3", {QStringLiteral("所选时间不能小于当前时间，请重新选择")}}),
    [](const auto& info) { return std::string(info.param.screen).substr(0, 7); });

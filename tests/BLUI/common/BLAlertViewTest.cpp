/*
 * Tests the alert view's event callback, which receives a kind and a button index. A tap reports
 * kind 0 and then kind 2 at once, and kind 3 only after the close. A system cancel reports kind 1
 * with index -1. The kick-out and dismiss-message handlers close the alert quietly and set the
 * auto-dismiss flag, which show clears again. The ManualTime clock and processEvents let the
 * deferred deletion be checked through a QPointer.
 */
#include "BLUI/Common/BLAlertView.h"
#include "platform/ManualTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// events collects (kind, index) pairs in the order the callback delivers them.
struct Alerts : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    QList<QPair<int, int>> events;
    Alerts() { window.makeKeyAndVisible(); }

    BLAlertView* make()
    {
        auto* alert = new BLAlertView(QStringLiteral("退出登录？"), QString(), nullptr, QStringLiteral("取消"),
                                      {QStringLiteral("确定")});
        alert->setEventCallback([this](int kind, int index) { events << qMakePair(kind, index); });
        return alert;
    }
};

} // namespace

TEST_F(Alerts, TapReportsKindsZeroTwoThreeInOrder)
{
    QPointer<BLAlertView> alert = make();
    alert->show();
    alert->buttonAtIndex(1)->click();
    EXPECT_EQ(events, (QList<QPair<int, int>>{{0, 1}, {2, 1}}));
    time.advance(1s);
    EXPECT_EQ(events, (QList<QPair<int, int>>{{0, 1}, {2, 1}, {3, 1}}));
    bltest::processEvents();
    EXPECT_TRUE(alert.isNull());
}

TEST_F(Alerts, SystemCancelReportsKindOneWithMinusOne)
{
    BLAlertView* alert = make();
    alert->show();
    alert->alertViewCancel(alert);
    EXPECT_EQ(events, (QList<QPair<int, int>>{{1, -1}}));
    // Closes the alert without animation so it does not outlive the test.
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(Alerts, QuietDismissalReportsNothingAndShowClearsIt)
{
    QPointer<BLAlertView> alert = make();
    alert->show();
    alert->handleKickOut({});
    EXPECT_TRUE(alert->isAutoTriggerDissmiss());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(alert->isVisible());
    bltest::processEvents();
    EXPECT_TRUE(alert.isNull());

    BLAlertView* again = make();
    // Calling the handler before show sets the flag, and showing then clears it, so later taps
    // report as usual.
    again->handleDismissMessage({});
    again->show();
    EXPECT_FALSE(again->isAutoTriggerDissmiss());
    again->buttonAtIndex(0)->click();
    EXPECT_EQ(events.first(), qMakePair(0, 0));
    time.advance(1s);
}

// Once addNotification has run, the background, kick_out and dismiss_message posts do not hide the
// alert or set the flag. Only a tap closes it.
TEST_F(Alerts, AddNotificationLeavesTheAlertToItsButtons)
{
    QPointer<BLAlertView> alert = make();
    alert->addNotification();
    alert->show();
    for (const char* name : {"UIApplicationDidEnterBackgroundNotification", "kick_out", "dismiss_message"})
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
    EXPECT_TRUE(alert->isAlertVisible());
    EXPECT_FALSE(alert->isAutoTriggerDissmiss());
    alert->buttonAtIndex(1)->click();
    time.advance(1s);
    EXPECT_EQ(events, (QList<QPair<int, int>>{{0, 1}, {2, 1}, {3, 1}}));
}

// An alert with only a cancel button has it at index 0. With no callback set, it still closes and
// deletes itself.
TEST_F(Alerts, AlertWithoutCallbackShowsAndCloses)
{
    QPointer<BLAlertView> alert =
        new BLAlertView(QStringLiteral("提示"), QStringLiteral("该设备不支持拍照"), nullptr, QStringLiteral("确定"));
    alert->show();
    EXPECT_TRUE(alert->isAlertVisible());
    alert->buttonAtIndex(0)->click();
    time.advance(1s);
    bltest::processEvents();
    EXPECT_TRUE(alert.isNull());
}

/*
 * Checks how an alert numbers its buttons and the order of delegate callbacks a tap produces. The
 * first test only builds alerts. The second shows one over a key window and drives time by hand
 * with ManualTime, so the final callback and the widget's removal happen only after the test
 * advances time and then processes events.
 */
#include "platform/ManualTime.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Records each delegate callback as a "clicked N", "will N" or "did N" string, so a test can
// compare the whole call order as one list.
struct AlertRecorder : platform::AlertViewDelegate {
    QStringList calls;
    void alertViewClickedButtonAtIndex(platform::AlertView*, int i) override { calls << QStringLiteral("clicked %1").arg(i); }
    void alertViewWillDismissWithButtonIndex(platform::AlertView*, int i) override { calls << QStringLiteral("will %1").arg(i); }
    void alertViewDidDismissWithButtonIndex(platform::AlertView*, int i) override { calls << QStringLiteral("did %1").arg(i); }
};

} // namespace

TEST(AlertView, CancelIsIndexZeroAndTheOthersFollow)
{
    platform::AlertView alert(QStringLiteral("退出登录？"), QString(), nullptr, QStringLiteral("取消"),
                              {QStringLiteral("确定")});
    EXPECT_EQ(alert.numberOfButtons(), 2);
    EXPECT_EQ(alert.cancelButtonIndex(), 0);
    EXPECT_EQ(alert.buttonTitleAtIndex(1), QStringLiteral("确定"));
    platform::AlertView noCancel(QString(), QStringLiteral("m"), nullptr, QString(), {QStringLiteral("好")});
    // An empty cancel title means no cancel button: the index is -1 and the other titles start at
    // 0.
    EXPECT_EQ(noCancel.cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel.buttonTitleAtIndex(0), QStringLiteral("好"));
}

TEST(AlertView, TapReportsClickedWillAndDidThenTheAlertGoes)
{
    platform::ManualTime time;
    platform::Window window;
    window.makeKeyAndVisible();
    AlertRecorder recorder;
    QPointer<platform::AlertView> alert = new platform::AlertView(QStringLiteral("提示"), QStringLiteral("该设备不支持拍照"),
                                                                  &recorder, QStringLiteral("确定"));
    alert->show();
    EXPECT_EQ(alert->parentWidget(), &window);
    EXPECT_TRUE(alert->isAlertVisible());
    alert->buttonAtIndex(0)->click();
    EXPECT_EQ(recorder.calls, (QStringList{"clicked 0", "will 0"}));
    // Dismissal completes only when the manual clock moves, so "did 0" stays absent until this
    // advance.
    time.advance(1s);
    EXPECT_EQ(recorder.calls, (QStringList{"clicked 0", "will 0", "did 0"}));
    // The alert is deleted later rather than at once, so the QPointer turns null only after
    // pending events run.
    bltest::processEvents();
    EXPECT_TRUE(alert.isNull());
}

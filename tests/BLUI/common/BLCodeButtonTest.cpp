/*
 * Tests the countdown button, whose per-second timer rewrites its normal and disabled titles. The
 * first title change waits for the first one-second tick. Each tick shows the whole seconds left,
 * worked out from the saved start time by rounding half up. When the count ends, or when stop is
 * called, the titles become the retry text. The didChange and didFinished callbacks supply the
 * titles in place of the defaults.
 */
#include "BLUI/Common/BLCodeButton.h"
#include "platform/ManualTime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::Button;

namespace {

// Both helpers give an empty string when a state has no title of its own.
struct CountDown : ::testing::Test {
    platform::ManualTime time;
    BLCodeButton button;
    CountDown() { button.setTitle(QStringLiteral("获取验证码")); }
    QString normal() const { return button.title(Button::Normal).value_or(QString()); }
    QString disabled() const { return button.title(Button::Disabled).value_or(QString()); }
};

} // namespace

// At 60 s the title reads 0 s and counting is still on. One tick later the retry title shows and
// second() still holds 60.
TEST_F(CountDown, CountsTheSecondsAndOffersARetry)
{
    time.setNowMs(5000);
    button.startWithSecond(60);
    EXPECT_EQ(button.startDate(), 5000) << "the start is kept to count from";
    EXPECT_EQ(normal(), QStringLiteral("获取验证码")) << "the title waits for the first tick";
    time.advance(1s);
    EXPECT_EQ(normal(), QStringLiteral("59秒"));
    EXPECT_EQ(disabled(), QStringLiteral("59秒"));
    time.advance(59s);
    EXPECT_EQ(normal(), QStringLiteral("0秒"));
    EXPECT_TRUE(button.isCounting());
    time.advance(1s);
    EXPECT_EQ(normal(), QStringLiteral("重新获取"));
    EXPECT_EQ(disabled(), QStringLiteral("重新获取"));
    EXPECT_FALSE(button.isCounting());
    EXPECT_EQ(button.second(), 60);
    time.advance(5s);
    EXPECT_EQ(normal(), QStringLiteral("重新获取"));
}

// These checks call timerStart directly with a set clock. The clock reads 1 s, then 1.6 s more, so
// 2.6 s have passed, which rounds to 3 and shows 60 - 3 = 57. Stepping back 100 ms each time gives
// 2.5 s, which also shows 57, and 2.4 s, which shows 58.
TEST_F(CountDown, ALateTickShowsTheSecondsByTheClock)
{
    button.startWithSecond(60);
    time.advance(1s);
    // The next tick comes 0.6 s late.
    time.setNowMs(time.nowMs() + 1600);
    button.timerStart();
    EXPECT_EQ(normal(), QStringLiteral("57秒")) << "2.6 s rounded half up is 3";
    time.setNowMs(time.nowMs() - 100);
    button.timerStart();
    EXPECT_EQ(normal(), QStringLiteral("57秒")) << "2.5 s rounds up";
    time.setNowMs(time.nowMs() - 100);
    button.timerStart();
    EXPECT_EQ(normal(), QStringLiteral("58秒")) << "2.4 s rounds down";
}

// didChange is asked once for each of the two title states, so one tick records 1 twice. The
// finish callback is likewise called twice.
TEST_F(CountDown, CallbacksGiveTheTitlesForBothStates)
{
    QList<qint64> asked;
    button.didChange([&](BLCodeButton*, qint64 seconds) {
        asked << seconds;
        return QStringLiteral("%1 s").arg(seconds);
    });
    int finishes = 0;
    button.didFinished([&](BLCodeButton*, qint64 total) {
        ++finishes;
        return QStringLiteral("again after %1").arg(total);
    });
    button.startWithSecond(2);
    time.advance(1s);
    EXPECT_EQ(normal(), QStringLiteral("1 s"));
    EXPECT_EQ(asked, (QList<qint64>{1, 1})) << "asked once per state";
    time.advance(2s);
    EXPECT_EQ(normal(), QStringLiteral("again after 2"));
    EXPECT_EQ(finishes, 2);
}

// stop before any start leaves the title alone. During a count, stop shows the retry title at
// once, keeps second() at 30, and lets no later tick change the title.
TEST_F(CountDown, StopOnlyActsWhileCounting)
{
    button.stop();
    EXPECT_EQ(normal(), QStringLiteral("获取验证码"));
    button.startWithSecond(30);
    time.advance(3s);
    button.stop();
    EXPECT_EQ(normal(), QStringLiteral("重新获取"));
    EXPECT_EQ(button.second(), 30);
    time.advance(10s);
    EXPECT_EQ(normal(), QStringLiteral("重新获取"));
}

// The touch handler gets the button and its tag of 7 when the button is clicked.
TEST_F(CountDown, TouchHandlerGetsTheButtonAndItsTag)
{
    int tag = -1;
    button.setTag(7);
    button.addToucheHandler([&](BLCodeButton* b, int t) {
        EXPECT_EQ(b, &button);
        tag = t;
    });
    button.click();
    EXPECT_EQ(tag, 7);
}

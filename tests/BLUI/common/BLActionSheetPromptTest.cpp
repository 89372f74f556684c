// Action sheets read from outside as prompts (tests, the automation
// channel): their buttons, then cancel, each a widget a tap chooses.
#include "BLUI/Common/BLActionSheet.h"
#include "platform/ManualTime.h"
#include "platform/ui/ChoicePrompt.h"
#include "platform/ui/Window.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BLActionSheetPrompt, ListsItsButtonsThenCancelWhileShown)
{
    platform::ManualTime time;
    platform::Window window;
    window.makeKeyAndVisible();
    QList<int> reports;
    QPointer<BLActionSheet> sheet = BLActionSheet::sheetWithTitle(
        QStringLiteral("分享"), {QStringLiteral("微信"), QStringLiteral("微博")}, -1,
        [&reports](int index) { reports << index; });
    platform::ChoicePrompt* prompt = sheet.data();
    EXPECT_FALSE(prompt->isPromptShown());

    sheet->show();
    time.advance(1s);
    EXPECT_TRUE(prompt->isPromptShown());
    EXPECT_EQ(prompt->promptTitle(), "分享");
    EXPECT_EQ(prompt->promptButtonTitles(), (QStringList{"微信", "微博", "取消"}));
    ASSERT_NE(prompt->promptButton(1), nullptr);
    EXPECT_EQ(prompt->promptButton(3), nullptr);

    QTest::mouseClick(prompt->promptButton(1), Qt::LeftButton);
    EXPECT_EQ(reports, QList<int>{1});
    EXPECT_FALSE(sheet && prompt->isPromptShown()) << "on its way out";
}

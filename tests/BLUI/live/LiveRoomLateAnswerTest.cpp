// Answers that reach the room screen after the room moved on: an
// introduction saved before the host started the live answers with the
// room as it was then, and must not take the live off the air in the
// screen.
#include "LiveRoomFixture.h"

#include "BLUI/Live/BLLiveAlertView.h"
#include "BLUI/Live/BLModifyIntroductionViewController.h"
#include "platform/ui/NavigationController.h"

namespace roomtest {

namespace {

// "/room/update"'s answer: the room as the service held it when the save
// arrived, before the start.
QByteArray savedBeforeTheStart(const QString& introduce)
{
    return QStringLiteral(R"({"roomId": %1, "shortRoomId": %2, "uid": %3, "status": 1, "title": "夜谈",
                             "introduce": "%4", "isImmeStart": false, "pushFlow": ""})")
        .arg(roomId())
        .arg(shortRoomId())
        .arg(kHostUid)
        .arg(introduce)
        .toUtf8();
}

} // namespace

TEST_F(RoomTest, AnIntroductionSavedBeforeTheStartKeepsTheLiveOnAirAndItsEnd)
{
    signIn(kHostUid);
    signInRealtime(kHostUid);
    auto* screen = open(room(BLRoom::NotStarted, false, 300));
    screen->startLive();
    settle(3500ms);
    settle();
    ASSERT_EQ(screen->room().roomState(), BLRoom::Living);
    settle(3000ms); // the toast goes

    h->tap("introduceButton");
    settle();
    h->tap("introduceSheetButton");
    settle();
    auto* editor = qobject_cast<BLModifyIntroductionViewController*>(h->navigationController()->topViewController());
    ASSERT_NE(editor, nullptr) << topScreenName().toStdString();
    const QString saved = QStringLiteral("开播前保存的简介");
    h->type(editor->textView(), saved);
    api.answers["/room/update"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), savedBeforeTheStart(saved));
    h->tap("saveButton");
    settle();
    ASSERT_EQ(topScreenName(), QStringLiteral("BLLiveViewController"));

    EXPECT_EQ(screen->room().introduce(), saved);
    EXPECT_EQ(screen->room().roomState(), BLRoom::Living) << "the save's answer is older than the start";
    EXPECT_TRUE(screen->isHostingOnAir());

    // The close asks whether to end the live, as on air.
    h->tap("closeButton");
    settle();
    EXPECT_NE(h->child<BLLiveAlertView>("BLLiveAlertView"), nullptr) << "the end question";
    EXPECT_EQ(topScreenName(), QStringLiteral("BLLiveViewController"));
    EXPECT_FALSE(roomPaths().contains(QStringLiteral("/room/end")));
}

} // namespace roomtest

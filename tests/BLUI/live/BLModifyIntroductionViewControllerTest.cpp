// The introduction editor against a scripted loopback server: what it
// sends, when "保存" is usable, and where a success, a failure and a late
// answer leave the page.
#include "BLBusiness/Models/BLRoom.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Live/BLModifyIntroductionViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include "support/LoopbackHttpServer.h"
#include "support/RecordingHud.h"
#include "support/ScreenHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The room id the editor's room carries, checked in the update request and echoed in the canned
// room reply.
constexpr qint64 kIntroducedRoomId = 31;

// Points the API root at a loopback server, pushes a base screen, a room screen too when underRoom
// is set, and then the editor, whose callback collects every room it hands back.
class ModifyIntroduction : public ::testing::Test {
protected:
    void SetUp() override
    {
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) {
            // reply is read when the request arrives, so a test may change it after SetUp and
            // before the save; every other path gets a plain 200 envelope.
            if (request.path.endsWith(QStringLiteral("/room/update")))
                return reply;
            return bltest::CannedReply::envelope(200);
        });
        // With this base screen the stack holds two controllers while the editor shows and one
        // once it pops, the counts the tests check; over a room it is three and two.
        h.show<BLViewController>();
        if (underRoom)
            h.show<BLViewController>();
        BLRoom room;
        room.setRoomID(kIntroducedRoomId);
        room.setIntroduce(QStringLiteral("旧的简介"));
        editor = new BLModifyIntroductionViewController;
        editor->setRoom(room);
        editor->setCallBack([this](const BLRoom& room) { saved << room; });
        h.showScreen(editor);
    }
    // Clearing the API root keeps later tests from sending to this fixture's server.
    void TearDown() override { BLHttpSettings::setApiRoot(QString()); }

    // Waits until no request is running, runs queued events so answer callbacks fire, then settles
    // so a pop started by the answer finishes.
    void answer()
    {
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
        h.settle();
    }
    // Only room/update requests; any other request the screens send is left out.
    QList<bltest::RecordedRequest> updates() const
    {
        QList<bltest::RecordedRequest> list;
        for (const auto& request : server.requests())
            if (request.path.endsWith(QStringLiteral("/room/update")))
                list << request;
        return list;
    }
    // A 200 envelope whose body is the room with the given introduction; the text goes into the
    // JSON unescaped, so it must hold no quote or backslash.
    static bltest::CannedReply roomReply(const QString& introduce)
    {
        return bltest::CannedReply::envelope(
            200, QStringLiteral("ok"),
            QStringLiteral(R"({"roomId": %1, "introduce": "%2"})").arg(kIntroducedRoomId).arg(introduce).toUtf8());
    }

    bltest::LoopbackHttpServer server;
    bltest::CannedReply reply = roomReply(QStringLiteral("新的简介"));
    bltest::RecordingHud hud;
    bltest::ScreenHarness h{QStringLiteral("320x568@2")};
    // Guarded so tests can see the editor was destroyed once popped.
    QPointer<BLModifyIntroductionViewController> editor;
    QList<BLRoom> saved;
    bool underRoom = false;
};

// Space-separated steps and the number of update requests, and of saved rooms, they must lead to.
struct TapCase {
    const char* taps;
    int requests;
};

std::ostream& operator<<(std::ostream& out, const TapCase& c)
{
    return out << c.taps;
}

// The editor as the room pushes it: home page, room, editor.
class ModifyIntroductionOverRoom : public ModifyIntroduction, public ::testing::WithParamInterface<TapCase> {
protected:
    void SetUp() override
    {
        underRoom = true;
        ModifyIntroduction::SetUp();
    }
};

} // namespace

// The text view sits at x 15 and y 64 and is 320 - 2 × 15 = 290 wide; a will-hide notice stretches
// it to the bottom, 568, and a did-show with a 200-high keyboard lifts its bottom to 368.
TEST_F(ModifyIntroduction, OpensWithTheRoomsTextUnderItsBarWithTheKeyboardUp)
{
    EXPECT_EQ(editor->textView()->text(), QStringLiteral("旧的简介"));
    EXPECT_TRUE(editor->textView()->isEditable());
    EXPECT_TRUE(editor->textView()->isFirstResponder());
    EXPECT_TRUE(editor->saveButton()->isEnabled()) << "enabled before any edit";
    EXPECT_EQ(editor->saveButton()->currentTitle(), QStringLiteral("保存"));
    EXPECT_EQ(h.child<platform::Button>(QStringLiteral("cancelButton"))->currentTitle(), QStringLiteral("取消"));
    const QRectF text = platform::frame(editor->textView());
    EXPECT_EQ(text.topLeft(), QPointF(15, 64));
    EXPECT_EQ(text.width(), 290);
    EXPECT_EQ(text.bottom(), 568 - platform::Keyboard::height()) << "above the keyboard that opened with it";

    platform::Keyboard::postWillHide();
    h.settle();
    EXPECT_EQ(platform::frame(editor->textView()).bottom(), 568);
    platform::Keyboard::postDidShow(QRectF(0, 568 - 200, 320, 200));
    h.settle();
    EXPECT_EQ(platform::frame(editor->textView()).bottom(), 568 - 200);
    h.grab(QStringLiteral("modify-introduction-320"));
}

// Empty text, spaces, and spaces with newlines and a tab all count as blank; calling
// rightButtonDidClick directly skips the disabled button and still sends nothing.
TEST_F(ModifyIntroduction, BlankTextDisablesSaveAndIsNeverSent)
{
    for (const char* blank : {"", "   ", " \n\t \n"}) {
        SCOPED_TRACE(blank);
        h.type(QStringLiteral("textView"), QString::fromUtf8(blank));
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        editor->rightButtonDidClick();
        answer();
    }
    EXPECT_TRUE(updates().isEmpty());
    h.type(QStringLiteral("textView"), QStringLiteral(" a "));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

// Leading and trailing spaces and newlines are cut before the text is sent, and the success pops
// the editor, leaving one controller.
TEST_F(ModifyIntroduction, SavesTheTrimmedTextHandsBackTheRoomAndPops)
{
    h.type(QStringLiteral("textView"), QStringLiteral("\n  新的简介  \n"));
    h.tap(QStringLiteral("saveButton"));
    answer();
    ASSERT_EQ(updates().size(), 1);
    EXPECT_EQ(updates().first().field(QStringLiteral("introduce")), QStringLiteral("新的简介"));
    EXPECT_EQ(updates().first().field(QStringLiteral("roomId")), QString::number(kIntroducedRoomId));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().introduce(), QStringLiteral("新的简介"));
    EXPECT_EQ(h.navigationController()->viewControllers().size(), 1) << "popped";
}

// A reply with code 1 counts as a failure: save stays off while the request is out, even across an
// edit, and comes back on after the answer; a toast is shown, no room is handed back and the later
// edit is kept.
TEST_F(ModifyIntroduction, AFailureKeepsThePageAndItsText)
{
    reply = bltest::CannedReply::envelope(1, QStringLiteral("busy"));
    h.type(QStringLiteral("textView"), QStringLiteral("新的简介"));
    h.tap(QStringLiteral("saveButton"));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "the save is on its way";
    h.type(QStringLiteral("textView"), QStringLiteral("新的简介!"));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "an edit does not hide the save on its way";
    answer();
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(hud.toasts, QStringList{QStringLiteral("修改直播间简介失败")});
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(h.navigationController()->viewControllers().size(), 2);
    EXPECT_EQ(editor->textView()->text(), QStringLiteral("新的简介!"));
}

TEST_F(ModifyIntroduction, CancelPopsWithoutSaving)
{
    h.type(QStringLiteral("textView"), QStringLiteral("新的简介"));
    h.tap(QStringLiteral("cancelButton"));
    answer();
    EXPECT_TRUE(updates().isEmpty());
    EXPECT_EQ(h.navigationController()->viewControllers().size(), 1);
}

// A save cannot be taken back once sent: its room reaches the room also
// when the page went before the answer; a failure then has no page to show.
TEST_F(ModifyIntroduction, ASaveAnsweredAfterThePageHasGoneStillReachesTheRoom)
{
    // Each pass saves, pops without animation and deletes the editor before the answer arrives; a
    // success still hands its room to the callback, and a failure shows no toast.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        // The first pass uses SetUp's editor; the second builds one because the first pass deleted
        // it.
        if (!editor) {
            BLRoom room;
            room.setRoomID(kIntroducedRoomId);
            editor = new BLModifyIntroductionViewController;
            editor->setRoom(room);
            editor->setCallBack([this](const BLRoom& room) { saved << room; });
            h.showScreen(editor);
        }
        saved.clear();
        hud.toasts.clear();
        reply = succeeds ? roomReply(QStringLiteral("新的简介")) : bltest::CannedReply::envelope(1, QStringLiteral("busy"));
        h.type(QStringLiteral("textView"), QStringLiteral("新的简介"));
        h.tap(QStringLiteral("saveButton"));
        h.navigationController()->popViewController(false);
        delete editor.data();
        answer();
        EXPECT_EQ(saved.size(), succeeds ? 1 : 0);
        if (succeeds && !saved.isEmpty()) {
            EXPECT_EQ(saved.first().introduce(), QStringLiteral("新的简介"));
        }
        EXPECT_TRUE(hud.toasts.isEmpty());
        EXPECT_EQ(h.navigationController()->viewControllers().size(), 1);
    }
}

// Taps that come before the answer, or while the page slides out, leave the
// room where it is: one save, one pop.
TEST_P(ModifyIntroductionOverRoom, OneSaveAndOnePopWhateverTheTaps)
{
    h.type(QStringLiteral("textView"), QStringLiteral("新的简介"));
    // No time passes between the steps: a tap after the answer or after
    // "取消" lands while the page slides out, and so does a late answer.
    const auto letAnswersIn = [] {
        // Unlike answer(), lets replies in without settling, so a pop they start is still
        // mid-slide for the next step.
        bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        bltest::processEvents();
    };
    // "answer" lets replies in, "save" taps save, and any other step taps cancel.
    for (const QString& step : QString::fromLatin1(GetParam().taps).split(' ')) {
        if (step == QLatin1String("answer"))
            letAnswersIn();
        else
            h.tap(step == QLatin1String("save") ? QStringLiteral("saveButton") : QStringLiteral("cancelButton"));
    }
    letAnswersIn();
    h.settle();
    // "cancel save" sends nothing, as a save tapped after cancel is ignored; every other case
    // sends exactly one.
    EXPECT_EQ(updates().size(), GetParam().requests);
    EXPECT_EQ(saved.size(), GetParam().requests) << "the saved room reaches the room once";
    EXPECT_EQ(h.navigationController()->viewControllers().size(), 2) << "the room stays";
    EXPECT_TRUE(editor.isNull());
}

// Each sequence starts with save or cancel; an answer step moves the reply ahead of the second
// tap.
INSTANTIATE_TEST_SUITE_P(Taps, ModifyIntroductionOverRoom,
                         ::testing::Values(TapCase{"save save", 1}, TapCase{"save answer save", 1},
                                           TapCase{"save cancel", 1}, TapCase{"save answer cancel", 1},
                                           TapCase{"cancel save", 0}));

// Profile editing: the limits and counters, sex that can change but not
// be cleared, what a save sends, the keyboard's moves per screen, and what
// success and failure do.
#include "BLUI/Profile/BLStandInViewController.h"
#include "BLUI/Profile/BLUserInfoViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <QScrollBar>
#include <QTextCursor>

#include "ProfileTestSupport.h"

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

// Builds on ProfileScreenTest's loopback server, signed-in user and recording HUD.
class ProfileEditing : public ProfileScreenTest {
protected:
    BLUserInfoViewController* showEditor(bltest::ScreenHarness& harness, const BLUser& user)
    {
        harness.show<BLStandInViewController>(QStringLiteral("own"), QStringLiteral("own"));
        return harness.show<BLUserInfoViewController>(user);
    }
    // Every user gets the signed-in uid. Sex 0 is the default, and with it the editor shows
    // neither sex button selected.
    static BLUser userNamed(const QString& name, qint64 sex = 0, const QString& introduction = QString())
    {
        BLUser user;
        user.setUid(kSignedInUid);
        user.setName(name);
        user.setSex(sex);
        user.setIntroduction(introduction);
        return user;
    }
    // Returns the first field with that name. The "<absent>" marker lets a test tell a field that
    // was never sent from one sent empty.
    static QString field(const bltest::RecordedRequest& request, const QString& name)
    {
        for (const auto& [key, value] : request.fields())
            if (key == name)
                return value;
        return QStringLiteral("<absent>");
    }
};

} // namespace

TEST_F(ProfileEditing, TheNicknameStopsAt15UnitsWithoutSplittingACharacter)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QString()));
    // Typing 16 'a's leaves 15, and the counter reads 15 − 15 = 0.
    harness.type(QStringLiteral("nicknameTextfield"), QString(16, QLatin1Char('a')));
    EXPECT_EQ(editor->nicknameTextfield()->text(), QString(15, QLatin1Char('a')));
    EXPECT_EQ(editor->nicknameLengthLabel()->text(), QStringLiteral("还可以输入0个字"));

    // 14 letters and an emoji of two units: the emoji does not fit whole.
    editor->nicknameTextfield()->setText(QString(14, QLatin1Char('b')) + QString::fromUtf8("😀"));
    // The text was set in code rather than typed, so the change handler is called by hand to apply
    // the limit. The 14 letters plus the 2-unit emoji make 16 units, so the whole emoji goes: 14
    // units remain and the counter reads 1.
    editor->textFieldDidChange();
    EXPECT_EQ(editor->nicknameTextfield()->text(), QString(14, QLatin1Char('b')));
    EXPECT_EQ(editor->nicknameLengthLabel()->text(), QStringLiteral("还可以输入1个字"));
}

TEST_F(ProfileEditing, ALongerLoadedNicknameStaysWholeUntilItsFirstEdit)
{
    bltest::ScreenHarness harness("375x667@2");
    const QString loaded(20, QChar(0x540D));
    auto* editor = showEditor(harness, userNamed(loaded, 0, QStringLiteral("<b>%1</b>")));
    EXPECT_EQ(editor->nicknameTextfield()->text(), loaded);
    // The markup in the introduction is shown as literal text.
    EXPECT_EQ(editor->summaryTextView()->text(), QStringLiteral("<b>%1</b>"));
    // The 20 loaded characters are not trimmed, so the counter reads 15 − 20 = −5. A
    // keyboard-shown notice leaves it as is, and only the first change cuts the text to its first
    // 15 characters.
    EXPECT_EQ(editor->nicknameLengthLabel()->text(), QStringLiteral("还可以输入-5个字"));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(platform::Keyboard::kDidShowNotification));
    EXPECT_EQ(editor->nicknameLengthLabel()->text(), QStringLiteral("还可以输入-5个字"));
    editor->textFieldDidChange();
    EXPECT_EQ(editor->nicknameTextfield()->text(), loaded.left(15));
}

TEST_F(ProfileEditing, TheIntroductionKeepsItsFirst30Units)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QStringLiteral("名")));
    // Forty units cut to 30 once the handler runs, and the counter reads 0.
    editor->summaryTextView()->setText(QString(40, QLatin1Char('x')));
    editor->textViewDidChange(editor->summaryTextView());
    EXPECT_EQ(editor->summaryTextView()->text().size(), 30);
    EXPECT_EQ(editor->summaryLengthLabel()->text(), QStringLiteral("还可以输入0个字"));
}

TEST_F(ProfileEditing, TypingPastTheIntroductionLimitKeepsTheFirst30InOrder)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QStringLiteral("名")));
    // Typing 33 characters keeps the first 30 in their order and leaves the cursor at 30 with
    // nothing selected.
    harness.type(QStringLiteral("summaryTextView"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567"));
    EXPECT_EQ(editor->summaryTextView()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"));
    EXPECT_EQ(editor->summaryTextView()->selectedRange(), (platform::TextRange{30, 0}));
    EXPECT_EQ(editor->summaryLengthLabel()->text(), QStringLiteral("还可以输入0个字"));
}

TEST_F(ProfileEditing, SexChangesButIsNeverCleared)
{
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QStringLiteral("名")));
    EXPECT_FALSE(editor->manButton()->isSelected());
    EXPECT_FALSE(editor->womanButton()->isSelected());
    harness.tap(editor->womanButton());
    // A second tap on the selected button keeps it selected, so sex is never reset to 0. Woman is
    // 2 and man is 1, and picking one deselects the other.
    harness.tap(editor->womanButton());
    EXPECT_TRUE(editor->womanButton()->isSelected());
    EXPECT_EQ(editor->sex(), 2);
    harness.tap(editor->manButton());
    EXPECT_TRUE(editor->manButton()->isSelected());
    EXPECT_FALSE(editor->womanButton()->isSelected());
    EXPECT_EQ(editor->sex(), 1);
}

TEST_F(ProfileEditing, ASaveWithoutSexOrAvatarSendsNeitherAndPopsOnSuccess)
{
    // Answers the save with a user named "新名字". The stored signed-in user takes that name from the
    // reply.
    answer(QStringLiteral("/user/setUserInfo"),
           QJsonDocument(userJson(kSignedInUid, QStringLiteral("新名字"))).toJson(QJsonDocument::Compact));
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QStringLiteral("旧名字")));
    harness.type(QStringLiteral("nicknameTextfield"), QStringLiteral("新名字"));
    harness.tap(QStringLiteral("saveButton"));
    EXPECT_TRUE(waitFor(harness, [&] { return hud.lastToast() == QStringLiteral("保存成功"); }));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(harness.navigationController()->viewControllers().size(), 1) << "the editor popped";
    const auto saved = requestsTo(QStringLiteral("/user/setUserInfo")).last();
    EXPECT_EQ(field(saved, QStringLiteral("nickname")), QStringLiteral("新名字"));
    // With sex 0 and no avatar chosen, neither gender nor source is sent, and no part carries a
    // file name, so nothing is uploaded.
    EXPECT_EQ(field(saved, QStringLiteral("gender")), QStringLiteral("<absent>"));
    EXPECT_EQ(field(saved, QStringLiteral("source")), QStringLiteral("<absent>"));
    EXPECT_TRUE(saved.parts.isEmpty() || std::none_of(saved.parts.begin(), saved.parts.end(),
                                                      [](const auto& part) { return part.fileName.has_value(); }));
    EXPECT_EQ(BLUserInfo::user().name(), QStringLiteral("新名字"));
    Q_UNUSED(editor);
}

TEST_F(ProfileEditing, AFailedSaveKeepsTheInputAndHidesTheProgress)
{
    // The 500 envelope's message becomes the toast. The editor stays on top with the typed name.
    // Sex 1 from the loaded user is still sent, as gender "1".
    fail(QStringLiteral("/user/setUserInfo"), QStringLiteral("昵称已被占用"));
    bltest::ScreenHarness harness("375x667@2");
    auto* editor = showEditor(harness, userNamed(QStringLiteral("旧名字"), 1));
    harness.type(QStringLiteral("nicknameTextfield"), QStringLiteral("新名字"));
    harness.tap(QStringLiteral("saveButton"));
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("昵称已被占用"));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(harness.navigationController()->topViewController(), editor);
    EXPECT_EQ(editor->nicknameTextfield()->text(), QStringLiteral("新名字"));
    EXPECT_EQ(field(requestsTo(QStringLiteral("/user/setUserInfo")).last(), QStringLiteral("gender")),
              QStringLiteral("1"));
}

// One screen size, whether the introduction or the nickname has focus, and where the avatar's top
// should be while the keyboard shows.
struct KeyboardCase {
    const char* screen;
    bool introduction;
    double top;
};

class KeyboardMoves : public ProfileEditing, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardMoves, TheAvatarMovesOnlyOnTheSmallScreens)
{
    const KeyboardCase c = GetParam();
    bltest::ScreenHarness harness(QString::fromLatin1(c.screen));
    auto* editor = showEditor(harness, userNamed(QStringLiteral("名")));
    if (c.introduction)
        editor->summaryTextView()->becomeFirstResponder();
    else
        editor->nicknameTextfield()->becomeFirstResponder();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(platform::Keyboard::kWillShowNotification));
    harness.settle();
    EXPECT_DOUBLE_EQ(platform::frame(editor->avatarButton()).top(), c.top);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(platform::Keyboard::kWillHideNotification));
    harness.settle();
    // Once the keyboard hides, the avatar returns to its resting top of 94 on every screen.
    EXPECT_DOUBLE_EQ(platform::frame(editor->avatarButton()).top(), 94);
}

// On 320x480 the avatar rises to −60 for the introduction and 20 for the nickname. On 320x568 only
// the introduction moves it, to 30. The larger screens keep it at 94.
INSTANTIATE_TEST_SUITE_P(Screens, KeyboardMoves,
                         ::testing::Values(KeyboardCase{"320x480@2", true, -60}, KeyboardCase{"320x480@2", false, 20},
                                           KeyboardCase{"320x568@2", true, 30}, KeyboardCase{"320x568@2", false, 94},
                                           KeyboardCase{"375x667@2", true, 94}, KeyboardCase{"414x736@3", true, 94}));

namespace {

// The lines of the text view that are only partly in sight, as "first
// character of the line" numbers. Lines are laid out at fractions of a
// point, so a point of overlap is no cut.
QList<int> linesCutByTheEdge(platform::TextView* view)
{
    QList<int> cut;
    // The region in sight is the viewport's rect cut down to the bounding box of its visible
    // region.
    const QRect sight = view->viewport()->rect().intersected(view->viewport()->visibleRegion().boundingRect());
    // INT_MIN matches no real top, so the first line is always measured.
    int lastTop = INT_MIN;
    // Steps through every cursor position, the end included. A line is taken to start where the
    // cursor rect's top changes from the previous position.
    for (int position = 0; position <= view->text().size(); ++position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QRect line = view->cursorRect(cursor);
        if (line.top() == lastTop)
            continue;
        lastTop = line.top();
        const int inSight = sight.intersected(line).height();
        // A line counts as cut only with more than 1 and fewer than height − 1 pixels in sight.
        // For a 20-pixel line, 10 in sight is a cut, while 19 or 0 is not.
        if (inSight > 1 && inSight < line.height() - 1)
            cut << position;
    }
    return cut;
}

} // namespace

TEST_F(ProfileEditing, TheIntroductionShowsWholeLinesAndTheLineBeingTyped)
{
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        bltest::ScreenHarness harness(QString::fromLatin1(screen));
        // Thirty of one wide character, which the test expects to fill two lines. All typing still
        // passes through the 30-unit limit.
        const QString twoLines(30, QChar(0x7B80));
        auto* editor = showEditor(harness, userNamed(QStringLiteral("名"), 0, twoLines));
        platform::TextView* summary = editor->summaryTextView();
        EXPECT_EQ(linesCutByTheEdge(summary), QList<int>()) << "as loaded";

        harness.type(QStringLiteral("summaryTextView"), twoLines.left(25));
        harness.settle();
        EXPECT_EQ(linesCutByTheEdge(summary), QList<int>()) << "typed";
        const QRect typing = summary->cursorRect();
        // The cursor's own line must show within one pixel of its height.
        EXPECT_GE(summary->viewport()->rect().intersected(typing).height(), typing.height() - 1)
            << "the line being typed is in sight";

        summary->moveCursor(QTextCursor::Start);
        harness.settle();
        EXPECT_EQ(linesCutByTheEdge(summary), QList<int>()) << "back on the first line";
        // On each screen the introduction box is 40 points high.
        EXPECT_EQ(platform::frame(summary).height(), 40);
        harness.grab(QStringLiteral("profile-introduction-%1").arg(QString::fromLatin1(screen).left(3)));
    }
}

} // namespace profiletest

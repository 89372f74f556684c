// The automation channel over a real local socket, against a window of
// platform widgets in this process.
#include "SampleScreens.h"

#include "platform/NotificationCenter.h"
#include "platform/Profile.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/automation/AutomationServer.h"
#include "platform/automation/SyntheticTouch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Refresh.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include "support/AutomationClient.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using automationtest::SampleDetailScreen;
using automationtest::SampleFormScreen;
using namespace std::chrono_literals;

namespace {

// Records each button index the alert reports through its delegate call, in order, so a test can
// check exactly which buttons were pressed.
class AlertRecorder : public platform::AlertViewDelegate {
public:
    QList<int> clicked;
    void alertViewClickedButtonAtIndex(platform::AlertView*, int index) override { clicked << index; }
};

// One automation server serves the whole suite, and each test gets a fresh window and client.
// Every command goes over the socket, so each expectation exercises both the wire format and the
// widgets it acts on.
class Channel : public ::testing::Test {
protected:
    // Runs once before the first test. The server listens on a socket file under the profile
    // folder, and the listen error text is shown if it fails.
    static void SetUpTestSuite()
    {
        QString error;
        s_server = platform::AutomationServer::listen(platform::Profile::filePath(QStringLiteral("channel.sock")), &error);
        ASSERT_NE(s_server, nullptr) << error.toStdString();
    }
    // Deleting the server after the last test closes the socket. Resetting the pointer keeps a
    // later suite from using a dangling server.
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // Builds a window whose root is a navigation controller holding the form screen, then connects
    // the client. Tests that push, present or swap the root all start from this layout.
    void SetUp() override
    {
        form = new SampleFormScreen;
        navigation = new platform::NavigationController(form);
        window = std::make_unique<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // A new client per test means requests and answers from one test never mix with another's
        // connection.
        ASSERT_TRUE(client.connectTo(s_server->path()));
    }

    // Sends one command with its arguments and blocks until its answer comes back.
    QJsonObject call(const QString& command, QJsonObject arguments = {}) { return client.call(command, arguments); }

    // Static so that a single listening server outlives every fixture instance. SetUpTestSuite and
    // TearDownTestSuite create and destroy it.
    static inline platform::AutomationServer* s_server = nullptr;
    // The window is the only object the fixture owns outright. Navigation and form are held as raw
    // pointers and never deleted by the test.
    std::unique_ptr<platform::Window> window;
    platform::NavigationController* navigation = nullptr;
    SampleFormScreen* form = nullptr;
    bltest::AutomationClient client;
};

// On failure, prints the whole answer as JSON so the server's error text shows up in the test log.
#define EXPECT_OK(answer) EXPECT_TRUE((answer).value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString()

} // namespace

TEST_F(Channel, TopNamesTheScreenSeenItsStackAndTheRoot)
{
    // Pushing without animation lets "top" see the detail screen on the next call.
    navigation->pushViewController(new SampleDetailScreen, false);
    const QJsonObject top = call(QStringLiteral("top"));
    EXPECT_OK(top);
    EXPECT_EQ(top.value("screen").toString(), "automationtest::SampleDetailScreen");
    EXPECT_EQ(top.value("stack").toArray(),
              (QJsonArray{"automationtest::SampleFormScreen", "automationtest::SampleDetailScreen"}));
    EXPECT_EQ(top.value("root").toString(), "platform::NavigationController");
    // With a navigation controller at the root there is no tab bar, and the answer reports tab -1.
    EXPECT_EQ(top.value("tab").toInt(), -1);

    // Tabs of stacks, with a screen presented over them.
    auto* tabs = new platform::TabBarController;
    // Each tab holds its own navigation stack. Selecting index 1 below gives the answer a
    // non-default tab number to report.
    tabs->setViewControllers({new platform::NavigationController(new SampleFormScreen),
                              new platform::NavigationController(new SampleFormScreen)});
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    // A screen presented over the tabs is reported as the top screen with an empty stack, because
    // it is not part of either tab's navigation stack.
    tabs->presentViewController(new SampleDetailScreen, false);
    // Lets the root swap and the presentation take effect before asking.
    bltest::processEvents();
    const QJsonObject presented = call(QStringLiteral("top"));
    EXPECT_EQ(presented.value("screen").toString(), "automationtest::SampleDetailScreen");
    EXPECT_EQ(presented.value("stack").toArray(), QJsonArray());
    EXPECT_EQ(presented.value("root").toString(), "platform::TabBarController");
    EXPECT_EQ(presented.value("tab").toInt(), 1);
}

TEST_F(Channel, GetReadsWhatTheUserSees)
{
    // The answer describes a widget as the user sees it: its class, text, visibility, enabled
    // state and window rectangle as x, y, width, height.
    const QJsonObject title = call(QStringLiteral("get"), QJsonObject({{"name", "titleLabel"}}));
    EXPECT_OK(title);
    EXPECT_EQ(title.value("class").toString(), "platform::Label");
    EXPECT_EQ(title.value("text").toString(), "登录");
    EXPECT_TRUE(title.value("visible").toBool());
    EXPECT_TRUE(title.value("enabled").toBool());
    EXPECT_EQ(title.value("rect").toArray(), (QJsonArray{20, 30, 200, 30}));

    EXPECT_EQ(call(QStringLiteral("get"), QJsonObject({{"name", "logoView"}})).value("image").toString(), "anim_head_0");
    EXPECT_EQ(call(QStringLiteral("get"), QJsonObject({{"name", "phoneField"}})).value("placeholder").toString(),
              "请输入手机号");
    // A widget found by name but hidden is still answered, with visible false, not as an error.
    EXPECT_FALSE(call(QStringLiteral("get"), QJsonObject({{"name", "hiddenLabel"}})).value("visible").toBool());

    // Of two widgets of one name, the one on screen comes first.
    navigation->pushViewController(new SampleDetailScreen, false);
    // Lets the push complete so the detail screen's label is the one on screen.
    bltest::processEvents();
    EXPECT_EQ(call(QStringLiteral("get"), QJsonObject({{"name", "titleLabel"}})).value("text").toString(), "详情");
    // Index 1 selects the second match, here the form's title label, now covered by the detail
    // screen and so reported not visible.
    const QJsonObject below = call(QStringLiteral("get"), QJsonObject({{"name", "titleLabel"}, {"index", 1}}));
    EXPECT_EQ(below.value("text").toString(), "登录");
    EXPECT_FALSE(below.value("visible").toBool());
}

TEST_F(Channel, TapIsAFingerOnTheWindow)
{
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "loginButton"}})));
    EXPECT_EQ(form->taps, 1);
    // With count 3 the button gets three more taps, so the total goes from 1 to 4.
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "loginButton"}, {"count", 3}})));
    EXPECT_EQ(form->taps, 4);

    // A view over the button takes the finger first.
    auto* alert = new platform::AlertView(QStringLiteral("提示"), QStringLiteral("内容"), nullptr, QStringLiteral("确定"));
    // The shown alert lies over the button, so obstruction reports the covering class instead of a
    // free spot.
    alert->show();
    EXPECT_TRUE(platform::SyntheticTouch::obstruction(form->loginButton).startsWith("covered by platform::AlertView"));
    EXPECT_EQ(platform::SyntheticTouch::obstruction(form->hiddenLabel), "not on screen");
    // Dismissing without animation leaves no alert over the window for later tests.
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(Channel, TouchesWaitForTheScreenToSettleAndOnlyThenLookForTheirWidget)
{
    QStringList backTaps;
    auto* first = new SampleDetailScreen;
    auto* second = new SampleDetailScreen;
    first->name = QStringLiteral("first");
    second->name = QStringLiteral("second");
    // Both screens append their name to one list, so the order of back taps across screens can be
    // checked.
    first->backTaps = second->backTaps = &backTaps;
    navigation->pushViewController(first, false);
    navigation->pushViewController(second, false);
    bltest::processEvents();
    // Back twice in a row, as quickly as the channel goes: the second tap
    // is for the screen under the one sliding out, not for the leaving one
    // still in front of it.
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "backButton"}})));
    // The first pop is still animating when the second tap is sent. This is the case where the
    // leaving screen's back button is still in front.
    EXPECT_TRUE(navigation->isTransitioning());
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "backButton"}})));
    // Expected order: the second screen handles the first tap, and the first screen handles the
    // second tap once the slide has settled.
    EXPECT_EQ(backTaps, (QStringList{"second", "first"}));
    // Allows up to three seconds for both pops to finish, leaving only the form screen.
    EXPECT_TRUE(bltest::waitUntil([&] { return navigation->viewControllers().size() == 1; }, 3s))
        << navigation->viewControllers().size() << " screens";
}

TEST_F(Channel, ASliverOfAWidgetAtTheWindowsEdgeIsTouchedOnIt)
{
    const double width = form->view()->width();
    // Placing the button at width minus 1 leaves a single column of it inside the window. The tap
    // must land on that column instead of the button's middle, which lies off screen.
    platform::setFrame(form->loginButton, QRectF(width - 1, 70, 100, 40));
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "loginButton"}})));
    EXPECT_EQ(form->taps, 1);
}

// A finger put between pixels lands on the pixel Qt rounds its position
// to: a view whose edge is at that pixel (a screen sliding away) takes the
// finger, and the widget counts as covered until the view has moved on.
TEST_F(Channel, AFingerBetweenPixelsIsCheckedWhereQtPutsIt)
{
    auto* target = new platform::Button(form->view());
    target->setObjectName(QStringLiteral("oddButton"));
    // The button spans x 0 to 101, and the sliding view below starts at x 51. A finger at x 50.5
    // is rounded by Qt to pixel 51, where the view's edge lies.
    target->setGeometry(0, 400, 101, 40);
    int taps = 0;
    QObject::connect(target, &platform::Control::clicked, [&] { ++taps; });
    target->show();
    auto* sliding = new QWidget(form->view());
    sliding->setGeometry(51, 380, 200, 80);
    sliding->show();
    bltest::processEvents();
    // Before the view moves, the rounded point is covered, even though 50.5 lies to the left of
    // the view's edge at 51.
    EXPECT_TRUE(platform::SyntheticTouch::obstruction(target, QPointF(50.5, 20)).startsWith("covered by"));

    // After 200 ms the view moves to x 52, which frees pixel 51. The tap should wait for that and
    // then land on the button exactly once.
    QTimer::singleShot(200, sliding, [sliding] { sliding->move(52, 380); });
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "oddButton"}, {"x", 50.5}, {"y", 20}})));
    EXPECT_EQ(taps, 1);
}

TEST_F(Channel, LongPressHoldsTheFingerDown)
{
    // The finger is held down for 700 ms, long enough for the form to count one long press.
    EXPECT_OK(call(QStringLiteral("longpress"), QJsonObject({{"name", "titleLabel"}, {"ms", 700}})));
    EXPECT_EQ(form->longPresses, 1);
}

TEST_F(Channel, TypeAsksTheShouldChangeHookKeyByKey)
{
    form->phoneField->setText(QStringLiteral("999"));
    // The field starts with "999". The 16 characters are sent one by one: the 'a' is refused,
    // digits are accepted up to 11, and the trailing "1234" is refused. That leaves "13800138000".
    const QJsonObject typed = call(QStringLiteral("type"), QJsonObject({{"name", "phoneField"}, {"text", "1380a01380001234"}}));
    EXPECT_OK(typed);
    EXPECT_EQ(typed.value("text").toString(), "13800138000") << "digits only, at most 11";
    EXPECT_EQ(form->phoneField->text(), "13800138000");
    EXPECT_EQ(form->replacements.first(), "") << "the old text is deleted first";
    // One replacement clears the old text, then one replacement is asked for each of the 16 typed
    // characters, whether accepted or refused.
    EXPECT_EQ(form->replacements.size(), 1 + 16);

    form->replacements.clear();
    // With composing set, the text becomes marked text. It is not committed to the field, and the
    // change hook is only asked about the initial delete.
    const QJsonObject composing =
        call(QStringLiteral("type"), QJsonObject({{"name", "phoneField"}, {"text", "zhong"}, {"composing", true}}));
    EXPECT_OK(composing);
    EXPECT_EQ(composing.value("marked").toString(), "zhong");
    EXPECT_EQ(form->phoneField->text(), "");
    EXPECT_EQ(form->replacements, QStringList{""}) << "composing text is not asked about";
}

TEST_F(Channel, KeysGoToTheField)
{
    form->phoneField->setText(QStringLiteral("123"));
    // Backspace deletes the last character, and the hook is asked about the deletion as a
    // replacement by an empty string.
    EXPECT_OK(call(QStringLiteral("key"), QJsonObject({{"name", "phoneField"}, {"key", "Backspace"}})));
    EXPECT_EQ(form->phoneField->text(), "12");
    EXPECT_EQ(form->replacements, QStringList{""});
    // Return counts as a return on the form, not as a character typed into the field.
    EXPECT_OK(call(QStringLiteral("key"), QJsonObject({{"name", "phoneField"}, {"key", "Return"}})));
    EXPECT_EQ(form->returns, 1);
}

TEST_F(Channel, RowsListTheCellsOnScreenAndTapRowScrollsToOne)
{
    // The table is not scrolled yet, so the visible cells begin at row 0.
    const QJsonObject rows = call(QStringLiteral("rows"), QJsonObject({{"name", "tableView"}}));
    EXPECT_OK(rows);
    EXPECT_EQ(rows.value("sections").toInt(), 1);
    EXPECT_EQ(rows.value("count").toInt(), SampleFormScreen::kRows);
    const QJsonArray visible = rows.value("visible").toArray();
    ASSERT_GE(visible.size(), 6);
    // Each visible entry carries its row number and the texts of its cell's labels in order.
    EXPECT_EQ(visible[2].toObject().value("row").toInt(), 2);
    EXPECT_EQ(visible[2].toObject().value("texts").toArray(), (QJsonArray{"房间 2", "20"}));

    // Row 25 is off screen at first. The table must scroll to it before selecting, which the
    // positive content offset below shows.
    EXPECT_OK(call(QStringLiteral("tapRow"), QJsonObject({{"name", "tableView"}, {"row", 25}})));
    EXPECT_EQ(form->selectedRows, QList<int>{25});
    EXPECT_GT(form->tableView->contentOffset().y(), 0);

    // Scrolling to top and bottom should land exactly on the minimum and maximum content offsets,
    // with no overshoot left behind.
    EXPECT_OK(call(QStringLiteral("scroll"), QJsonObject({{"name", "tableView"}, {"to", "top"}})));
    EXPECT_EQ(form->tableView->contentOffset().y(), form->tableView->minimumContentOffset().y());
    EXPECT_OK(call(QStringLiteral("scroll"), QJsonObject({{"name", "tableView"}, {"to", "bottom"}})));
    EXPECT_EQ(form->tableView->contentOffset().y(), form->tableView->maximumContentOffset().y());
}

TEST_F(Channel, DragMovesAScrollViewAsAFingerWould)
{
    // A finger moving up 150 points over 200 ms begins and ends one drag and scrolls the table
    // down by more than 50 points.
    EXPECT_OK(call(QStringLiteral("drag"), QJsonObject({{"name", "tableView"}, {"dx", 0}, {"dy", -150}, {"ms", 200}})));
    EXPECT_EQ(form->dragsBegun, 1);
    EXPECT_EQ(form->dragsEnded, 1);
    EXPECT_GT(form->tableView->contentOffset().y(), 50);
}

// A finger put down where the test says: the wheel's left column turns,
// the right one stays; a point needs both of its numbers.
TEST_F(Channel, DragStartsAtTheGivenPointOfTheWidget)
{
    // A picker with two columns of ten rows each, so a drag in one column can be told apart from a
    // drag in the other.
    struct Wheel : platform::PickerViewDataSource {
        int numberOfComponentsInPickerView(platform::PickerView*) override { return 2; }
        int numberOfRowsInComponent(platform::PickerView*, int) override { return 10; }
    } wheel;
    auto* picker = new platform::PickerView;
    picker->setObjectName(QStringLiteral("wheelView"));
    picker->setDataSource(&wheel);
    platform::addSubview(form->view(), picker);
    // The picker spans 300 points across two columns, so x 50 lies in the left column.
    platform::setFrame(picker, QRectF(0, 0, 300, platform::PickerView::kDefaultHeight));
    picker->reloadAllComponents();
    picker->show();
    picker->raise();

    // The drag starts at the given point instead of the widget's middle. Only the left column
    // turns; the right one stays at row 0.
    EXPECT_OK(call(QStringLiteral("drag"),
                   QJsonObject({{"name", "wheelView"}, {"x", 50}, {"y", 108}, {"dx", 0}, {"dy", -70}, {"ms", 300}})));
    EXPECT_GT(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    // Giving x without y is refused, since a start point needs both numbers.
    EXPECT_FALSE(call(QStringLiteral("drag"), QJsonObject({{"name", "wheelView"}, {"x", 50}, {"dx", 0}, {"dy", -70}}))
                     .value("ok")
                     .toBool());
    // The picker uses the stack-local data source, so it is deleted before that source goes out of
    // scope.
    delete picker;
}

// A tap at a given point reaches a cover where a sheet lying on it hides
// the cover's middle; the middle itself is out of reach.
TEST_F(Channel, TapAtAGivenPointReachesWhatTheMiddleCannot)
{
    int taps = 0;
    auto* cover = new platform::Button;
    cover->setObjectName(QStringLiteral("coverButton"));
    platform::addSubview(form->view(), cover);
    // The cover spans y 0 to 400 and the sheet spans y 100 to 400. The cover's middle at (150,
    // 200) is under the sheet, but (150, 50) is not.
    platform::setFrame(cover, QRectF(0, 0, 300, 400));
    QObject::connect(cover, &QAbstractButton::clicked, [&] { ++taps; });
    auto* sheet = new platform::View;
    sheet->setObjectName(QStringLiteral("sheetView"));
    platform::addSubview(form->view(), sheet);
    platform::setFrame(sheet, QRectF(0, 100, 300, 300));
    cover->show();
    sheet->show();

    // A tap at the middle fails, and the error names the view in the way.
    const QJsonObject missed = call(QStringLiteral("tap"), QJsonObject({{"name", "coverButton"}}));
    EXPECT_TRUE(missed.value("error").toString().contains("sheetView")) << missed.value("error").toString().toStdString();
    // The point (150, 50) lies above the sheet, so this tap reaches the cover.
    EXPECT_OK(call(QStringLiteral("tap"), QJsonObject({{"name", "coverButton"}, {"x", 150}, {"y", 50}})));
    EXPECT_EQ(taps, 1);
    delete sheet;
    delete cover;
}

TEST_F(Channel, DragDownPullsToRefresh)
{
    int refreshes = 0;
    // Attaches a pull-to-refresh header that counts how many times a refresh starts.
    platform::setRefreshHeader(form->tableView,
                               platform::RefreshComponent::create<platform::RefreshHeader>([&] { ++refreshes; }));
    // A finger moving down 250 points from the top pulls the table past its top far enough to
    // start a refresh.
    EXPECT_OK(call(QStringLiteral("drag"), QJsonObject({{"name", "tableView"}, {"dx", 0}, {"dy", 250}, {"ms", 300}})));
    // The refresh callback may run after the drag's answer, so the test waits for it.
    EXPECT_TRUE(bltest::waitUntil([&] { return refreshes == 1; }));
    EXPECT_TRUE(platform::refreshHeader(form->tableView)->isRefreshing());
}

TEST_F(Channel, AlertShowsTheFrontAlertAndTapsItsButtons)
{
    // Before any alert is shown, the answer reports none shown.
    EXPECT_FALSE(call(QStringLiteral("alert")).value("shown").toBool());
    AlertRecorder recorder;
    auto* alert = new platform::AlertView(QStringLiteral("退出"), QStringLiteral("确定退出吗？"), &recorder,
                                          QStringLiteral("取消"), {QStringLiteral("确定")});
    // The guarded pointer becomes null once the alert is deleted, which lets the test see that the
    // alert goes away.
    QPointer<platform::AlertView> leaving(alert);
    alert->show();
    const QJsonObject shown = call(QStringLiteral("alert"));
    EXPECT_TRUE(shown.value("shown").toBool());
    EXPECT_EQ(shown.value("title").toString(), "退出");
    EXPECT_EQ(shown.value("message").toString(), "确定退出吗？");
    EXPECT_EQ(shown.value("buttons").toArray(), (QJsonArray{"取消", "确定"}));
    // Button 1 is the first of the other buttons, after the cancel button at index 0.
    EXPECT_OK(call(QStringLiteral("alertTap"), QJsonObject({{"button", 1}})));
    EXPECT_EQ(recorder.clicked, QList<int>{1});
    // After a button is tapped the alert is dismissed, so a second tap has no alert to hit and
    // fails.
    EXPECT_FALSE(call(QStringLiteral("alertTap"), QJsonObject({{"button", 0}})).value("ok").toBool());
    // The recorder is a stack local, so the alert must be gone before the test returns and the
    // recorder is destroyed.
    EXPECT_TRUE(bltest::waitUntil([&] { return leaving.isNull(); })) << "gone before its delegate goes";
}

TEST_F(Channel, ToastsAreKeptAndWaitedFor)
{
    platform::Hud::Options options;
    options.mode = platform::Hud::Mode::Text;
    options.labelText = QStringLiteral("网络不给力");
    // The toast appears 100 ms later, after the wait has begun. This makes the wait actually poll
    // for it.
    QTimer::singleShot(100, window.get(), [&] { platform::Hud::shared()->show(nullptr, options, false); });
    // The toast condition matches on part of the label's text, not the whole of it.
    EXPECT_OK(call(QStringLiteral("wait"), QJsonObject({{"until", QJsonObject{{"toast", "不给力"}}}, {"timeout_ms", 5000}})));
    // Shown toasts stay listed, so their texts can be read after they appear.
    EXPECT_TRUE(call(QStringLiteral("toasts")).value("toasts").toArray().contains("网络不给力"));
}

TEST_F(Channel, WaitAnswersLaterWithoutHoldingUpTheClient)
{
    // The label changes 150 ms after the wait is sent, so that wait cannot be answered at once.
    QTimer::singleShot(150, window.get(), [&] { form->titleLabel->setText(QStringLiteral("已登录")); });
    // Sent without waiting for an answer, so the pending wait does not block the test.
    client.sendRaw(R"({"id": 1, "cmd": "wait", "until": {"text": {"name": "titleLabel", "equals": "已登录"}}})"
                   "\n");
    // Meanwhile another connection is answered at once.
    bltest::AutomationClient other;
    // A second connection gets its "get" answered while the first one's wait is still pending, and
    // still sees the old text.
    ASSERT_TRUE(other.connectTo(s_server->path()));
    EXPECT_EQ(other.call(QStringLiteral("get"), QJsonObject({{"name", "titleLabel"}})).value("text").toString(), "登录");
    // The pending wait's answer arrives later, tagged with the request's id.
    const auto answer = client.nextAnswer();
    ASSERT_TRUE(answer);
    EXPECT_OK(*answer);
    EXPECT_EQ(answer->value("id").toInt(), 1);

    // The hidden label never becomes visible, so a 60 ms wait ends with the error "timeout".
    const QJsonObject late =
        call(QStringLiteral("wait"), QJsonObject({{"until", QJsonObject{{"visible", "hiddenLabel"}}}, {"timeout_ms", 60}}));
    EXPECT_FALSE(late.value("ok").toBool());
    EXPECT_EQ(late.value("error").toString(), "timeout");
}

TEST_F(Channel, WaitConditionsHoldAsTheScreenSays)
{
    struct Case {
        QJsonObject until;
        bool holds;
    };
    // Each case is checked with a zero timeout, so only the screen's state at the moment of the
    // call decides. The 30 and 31 row bounds pin the row count the condition sees.
    const QList<Case> cases{
        {{{"top", "automationtest::SampleFormScreen"}}, true},
        {{{"top", "automationtest::SampleDetailScreen"}}, false},
        {{{"visible", "loginButton"}}, true},
        {{{"visible", "hiddenLabel"}}, false},
        {{{"gone", "hiddenLabel"}}, true},
        {{{"gone", "nothingNamedSo"}}, true},
        {{{"text", QJsonObject{{"name", "titleLabel"}, {"contains", "登"}}}}, true},
        {{{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 30}}}}, true},
        {{{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 31}}}}, false},
        {{{"alert", false}}, true},
        {{{"alert", true}}, false},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = call(QStringLiteral("wait"), QJsonObject({{"until", c.until}, {"timeout_ms", 0}}));
        EXPECT_EQ(answer.value("ok").toBool(), c.holds) << QJsonDocument(c.until).toJson().toStdString();
    }
}

TEST_F(Channel, BadRequestsAreAnsweredAndTheConnectionStaysOpen)
{
    struct Case {
        QByteArray line;
        QJsonValue id;
        QString error;
    };
    // A padded request of about 70 KiB, beyond the 64 KiB line limit. It is refused even though it
    // is otherwise a valid "top" command.
    const QByteArray longLine = "{\"id\": 9, \"cmd\": \"top\", \"pad\": \"" + QByteArray(70 * 1024, 'x') + "\"}";
    // Lines that cannot be read as a JSON object get a null id. Otherwise the request's own id,
    // number or string, is echoed back.
    const QList<Case> cases{
        {"this is not json", QJsonValue::Null, "not JSON"},
        {"[1, 2]", QJsonValue::Null, "not a JSON object"},
        {longLine, QJsonValue::Null, "line longer than 64 KiB"},
        {R"({"id": 3, "cmd": "fly"})", 3, "unknown command \"fly\""},
        {R"({"id": "a", "cmd": "get"})", "a", "\"name\" is missing"},
        {R"({"id": 4, "cmd": "get", "name": "noSuchWidget"})", 4, "no widget named \"noSuchWidget\""},
        {R"({"id": 5, "cmd": "tap", "name": "loginButton", "count": "two"})", 5, "\"count\" must be a whole number"},
        {R"({"id": 6, "cmd": "rows", "name": "loginButton"})", 6, "is a platform::Button, not a table"},
        {R"({"id": 7, "cmd": "grab", "path": "/tmp/outside.png"})", 7, "is not inside the profile folder"},
        {R"({"id": 8, "cmd": "wait", "until": {"colour": "red"}})", 8, "unknown condition \"colour\""},
        {R"({"id": 10, "cmd": "type", "name": "titleLabel", "text": "x"})", 10, "not an editable text field"},
    };
    for (const Case& c : cases) {
        // Each request is a single line ended by a newline. All cases go over the same connection
        // to show it survives each bad request.
        client.sendRaw(c.line + '\n');
        const auto answer = client.nextAnswer();
        ASSERT_TRUE(answer) << c.line.left(80).toStdString();
        EXPECT_FALSE(answer->value("ok").toBool()) << c.line.left(80).toStdString();
        EXPECT_EQ(answer->value("id"), c.id) << c.line.left(80).toStdString();
        EXPECT_TRUE(answer->value("error").toString().contains(c.error))
            << answer->value("error").toString().toStdString();
    }
    // After every refusal the same connection still answers a valid command.
    EXPECT_OK(call(QStringLiteral("top")));
    // The refused grab outside the profile must not have written its file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/outside.png")));
}

TEST_F(Channel, RequestsInFlightAreAnsweredInOrder)
{
    // Three requests are sent at once. The wait fails after 80 ms, while the other two could be
    // answered immediately.
    client.sendRaw(R"({"id": 1, "cmd": "wait", "until": {"visible": "hiddenLabel"}, "timeout_ms": 80})"
                   "\n"
                   R"({"id": 2, "cmd": "top"})"
                   "\n"
                   R"({"id": 3, "cmd": "get", "name": "titleLabel"})"
                   "\n");
    // Answers come in the order the requests were sent, so the slow failing wait holds up the two
    // answers behind it.
    for (int id = 1; id <= 3; ++id) {
        const auto answer = client.nextAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value("id").toInt(), id);
        EXPECT_EQ(answer->value("ok").toBool(), id != 1);
    }
}

TEST_F(Channel, GrabWritesAPictureOfTheWindowInsideTheProfile)
{
    // A relative path is resolved inside the profile folder, and the answer reports the window's
    // size.
    const QJsonObject grabbed = call(QStringLiteral("grab"), QJsonObject({{"path", "grabs-shot.png"}}));
    EXPECT_OK(grabbed);
    EXPECT_EQ(grabbed.value("width").toInt(), window->width());
    EXPECT_EQ(grabbed.value("height").toInt(), window->height());
    const QString file = platform::Profile::filePath(QStringLiteral("grabs-shot.png"));
    EXPECT_EQ(QImage(file).size(), window->size());
    // A path that climbs out of the profile with ".." is refused.
    EXPECT_FALSE(call(QStringLiteral("grab"), QJsonObject({{"path", "../escaped.png"}})).value("ok").toBool());
}

TEST_F(Channel, StateDrivesTheApplicationNotifications)
{
    auto& application = platform::Application::shared();
    QStringList posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::ObserverToken> observers;
    // Observes the four application state notifications in one list, so the order they are posted
    // in can be checked.
    for (const char* name : {platform::Application::kDidBecomeActiveNotification,
                             platform::Application::kWillResignActiveNotification,
                             platform::Application::kDidEnterBackgroundNotification,
                             platform::Application::kWillEnterForegroundNotification})
        observers.emplace_back(center.addObserver(
            QString::fromLatin1(name), [&posted](const platform::Notification& n) { posted << n.name; }));
    // Starts from active so the next state change has a known origin. Anything posted by this
    // setup is then cleared.
    application.setApplicationState(platform::Application::State::Active);
    posted.clear();
    // Going to background posts two notifications: first the will-resign-active one, then the
    // did-enter-background one.
    EXPECT_OK(call(QStringLiteral("state"), QJsonObject({{"value", "background"}})));
    EXPECT_EQ(posted, (QStringList{"ApplicationWillResignActive", "ApplicationDidEnterBackground"}));
    posted.clear();
    EXPECT_OK(call(QStringLiteral("state"), QJsonObject({{"value", "active"}})));
    EXPECT_EQ(posted, (QStringList{"ApplicationWillEnterForeground", "ApplicationDidBecomeActive"}));
    // An unknown state name is refused.
    EXPECT_FALSE(call(QStringLiteral("state"), QJsonObject({{"value", "asleep"}})).value("ok").toBool());
}

TEST_F(Channel, HooksAreListedAndCalled)
{
    // A hook takes the request's "args" object and returns an answer object. Echo hands its
    // arguments back as the answer.
    platform::AutomationHooks::add(QStringLiteral("echo"), [](const QJsonObject& a) { return a; });
    platform::AutomationHooks::add(QStringLiteral("refuse"),
                                   [](const QJsonObject&) { return platform::AutomationHooks::failure("no room"); });
    // "hook" with no name lists the registered hooks.
    EXPECT_TRUE(call(QStringLiteral("hook")).value("hooks").toArray().contains("echo"));
    const QJsonObject echoed = call(QStringLiteral("hook"), QJsonObject({{"name", "echo"}, {"args", QJsonObject{{"roomId", 42}}}}));
    EXPECT_OK(echoed);
    EXPECT_EQ(echoed.value("roomId").toInt(), 42);
    // A failure from a hook comes back as the answer's error text.
    EXPECT_EQ(call(QStringLiteral("hook"), QJsonObject({{"name", "refuse"}})).value("error").toString(), "no room");
    EXPECT_FALSE(call(QStringLiteral("hook"), QJsonObject({{"name", "missing"}})).value("ok").toBool());
    // Removing both hooks keeps them from leaking into later tests through the shared registry.
    platform::AutomationHooks::remove(QStringLiteral("echo"));
    platform::AutomationHooks::remove(QStringLiteral("refuse"));
}

TEST_F(Channel, TheScreensHookListsTheScreensShownInOrderAndTheTextsOnTheLastOne)
{
    bltest::processEvents();
    // The list of shown screens accumulates across tests, so only the entries added after this
    // point are checked, by looking at the last three.
    const QJsonArray before = call(QStringLiteral("hook"), QJsonObject({{"name", "screens"}})).value("shown").toArray();
    navigation->pushViewController(new SampleDetailScreen, false);
    // Each push and pop is processed before the next step, so each screen is recorded as shown.
    bltest::processEvents();
    navigation->popViewController(false);
    bltest::processEvents();
    const QJsonObject answer = call(QStringLiteral("hook"), QJsonObject({{"name", "screens"}}));
    EXPECT_OK(answer);
    const QJsonArray shown = answer.value("shown").toArray();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(shown.size() - 3).toString(), "automationtest::SampleFormScreen");
    EXPECT_EQ(shown.at(shown.size() - 2).toString(), "automationtest::SampleDetailScreen");
    EXPECT_EQ(shown.last().toString(), "automationtest::SampleFormScreen");
    EXPECT_GT(shown.size(), before.size());
    // Besides the history, the hook reports the current screen and the texts on it.
    EXPECT_EQ(answer.value("screen").toString(), "automationtest::SampleFormScreen");
    EXPECT_TRUE(answer.value("texts").toArray().contains(form->titleLabel->text())) << "the texts on screen";
}

namespace {

// Keeps what the picker reported: the picked original image, or that it was cancelled.
struct PickRecord : platform::ImagePickerControllerDelegate {
    std::optional<QImage> picked;
    bool cancelled = false;
    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController*,
                                                            const platform::ImagePickerInfo& info) override
    {
        picked = info.originalImage;
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController*) override { cancelled = true; }
};

} // namespace

TEST_F(Channel, ThePickerHookDecidesWhatTheNextPickersPick)
{
    // Presents a fresh picker, waits up to 3 seconds for a pick or cancel, then dismisses it. The
    // record is returned so each call starts clean.
    auto pick = [&] {
        PickRecord record;
        auto* picker = new platform::ImagePickerController;
        picker->setDelegate(&record);
        form->presentViewController(picker, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return record.picked || record.cancelled; }, 3000));
        form->dismissViewController(false);
        return record;
    };
    auto hook = [&](const QJsonObject& args) {
        return call(QStringLiteral("hook"), QJsonObject({{"name", "imagePicker"}, {"args", args}}));
    };

    // A colour and size make the next pickers pick a 30 by 30 image filled with that colour. The
    // choice holds for both showings below.
    EXPECT_OK(hook({{"color", "#33aa77"}, {"size", 30}}));
    for (int showing = 0; showing < 2; ++showing) {
        const PickRecord record = pick();
        ASSERT_TRUE(record.picked) << "showing " << showing;
        EXPECT_EQ(record.picked->size(), QSize(30, 30));
        EXPECT_EQ(record.picked->pixelColor(5, 5), QColor("#33aa77"));
    }

    // A 12 by 8 image saved in the profile lets a path choice be checked by the picked image's
    // size.
    QImage file(12, 8, QImage::Format_RGB32);
    file.fill(Qt::blue);
    ASSERT_TRUE(file.save(platform::Profile::filePath(QStringLiteral("pick.png"))));
    EXPECT_OK(hook({{"path", "pick.png"}}));
    EXPECT_EQ(pick().picked.value_or(QImage()).size(), QSize(12, 8));

    // Cancel makes the next picker report a cancel instead of a picture.
    EXPECT_OK(hook({{"cancel", true}}));
    EXPECT_TRUE(pick().cancelled);

    // A file in the profile that is not a picture, for the refusal below.
    QFile text(platform::Profile::filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Refused choices: no arguments, an unreadable colour, size 0, a path out of the profile, and
    // a file that is not an image.
    const QJsonObject refused[] = {
        hook({}),
        hook({{"color", "no colour"}}),
        hook({{"color", "#fff"}, {"size", 0}}),
        hook({{"path", "../outside.png"}}),
        hook({{"path", "notes.txt"}}),
    };
    for (const QJsonObject& answer : refused) {
        EXPECT_FALSE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
        EXPECT_FALSE(answer.value("error").toString().isEmpty());
    }
    // The last accepted choice was cancel, so the picker still cancels after the refused calls.
    EXPECT_TRUE(pick().cancelled) << "a refused call keeps the last choice";
    // Resets the picker choice so later tests and suites start from the default.
    platform::ImagePickerController::resetChooser();
}

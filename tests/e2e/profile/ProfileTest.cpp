// The profile pages with a real client against the stand-in service: a
// listener follows and unfollows a host from the host's page (also with
// its answers held back and two quick taps, and from the resident-host
// list), reports the host, saves a new nickname, and signs out from the
// settings.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/StoredSession.h"

#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

// Fixture whose helpers fall into two groups. Those taking a ClientProcess send JSON commands
// through its call() and read fields of the answer. Those using world.api() ask the service
// directly with a session's token. Together they let a test compare what a page shows with what
// the service holds.
class ProfileTest : public SharedWorldTest<> {
protected:
    using Session = StoredSession;

    // Binds the world's account for this mobile to the profile directory. The returned Session's
    // uid and token are what the helpers below use to ask the service as that user.
    Session storeSession(const QString& profile, const QString& mobile)
    {
        return e2etest::storeSession(world, profile, mobile);
    }

    // Starts the client on the profile against this world's API root. It succeeds only once the
    // discovery screen is on top, so every test begins from the same first screen. It returns
    // false if the process fails to start or the wait times out.
    bool start(ClientProcess& client, const QString& profile)
    {
        ClientOptions options;
        options.apiRoot = world.apiRoot();
        options.profile = profile;
        return client.start(options) && waitFor(client, {{"top", "BLDiscoveryViewController"}});
    }

    // Asks the client itself to wait up to 15 s for the condition. The 20 s call timeout leaves
    // the client 5 s to answer after its own wait ends. On a miss it records a non-fatal failure
    // with the current top screen and the transcript, then returns false so the caller's ASSERT
    // can stop the test.
    static bool waitFor(ClientProcess& client, const QJsonObject& until)
    {
        const QJsonObject answer = client.call(QStringLiteral("wait"), {{"until", until}, {"timeout_ms", 15000}}, 20s);
        if (!answer.value(QStringLiteral("ok")).toBool())
            ADD_FAILURE() << "still " << QJsonDocument(client.call(QStringLiteral("top"))).toJson().toStdString()
                          << client.transcript();
        return answer.value(QStringLiteral("ok")).toBool();
    }

    // A tap the client could not make (the widget hidden or covered) fails
    // here, with the client's reason, rather than as a later wait.
    static void tap(ClientProcess& client, const QJsonObject& target)
    {
        const QJsonObject answer = client.call(QStringLiteral("tap"), target);
        EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool()) << QJsonDocument(answer).toJson().toStdString();
    }

    static QString textOf(ClientProcess& client, const QString& name)
    {
        // A missing text field converts to an empty string, so an unknown name reads as "".
        return client.call(QStringLiteral("get"), {{"name", name}}).value(QStringLiteral("text")).toString();
    }

    // Lets the client run on for a while: answers held back arrive.
    static void idle(ClientProcess& client, int ms)
    {
        // Waits on a toast text the tests never expect, so in practice the wait runs to its
        // timeout and the answer is ignored. The extra 5 s on the call timeout lets the client
        // report its own timeout first.
        client.call(QStringLiteral("wait"), {{"until", QJsonObject{{"toast", "never shown"}}}, {"timeout_ms", ms}},
                    std::chrono::milliseconds(ms + 5000));
    }

    static bool enabled(ClientProcess& client, const QString& name)
    {
        // Reads false also when the call fails or the name is unknown, since a missing enabled
        // field converts to false.
        return client.call(QStringLiteral("get"), {{"name", name}}).value(QStringLiteral("enabled")).toBool();
    }

    // The next `count` answers of the path come `ms` late; the requests
    // themselves take effect at once.
    void holdAnswers(const QString& path, int ms, int count = 1)
    {
        // An ASSERT in a void helper ends only this helper, not the test. For example,
        // holdAnswers("/userrelation/follow", 1500, 2) makes each of the next two follow answers
        // arrive 1.5 s late.
        ASSERT_EQ(world.api()
                      .post(QStringLiteral("/dev/fault"),
                            {{"path", path}, {"delay", QString::number(ms)}, {"count", QString::number(count)}})
                      .code,
                  200);
    }

    // The fan count of the user, as the service counts it.
    qint64 serviceFans(const Session& asker, qint64 uid)
    {
        const devservertest::Answer user =
            world.api().post(QStringLiteral("/user/queryUserInfo"), {{"uid", QString::number(uid)}}, asker.token);
        // Gives -1 when statisticInfo.followerNumber is absent, so a failed query cannot equal a
        // real count.
        return user.object().value("statisticInfo").toObject().value("followerNumber").toInteger(-1);
    }

    // The fan count the page shows ("N\n粉丝").
    static qint64 shownFans(ClientProcess& client)
    {
        // Keeps the text before the first newline and parses it. "12\n粉丝" gives 12, and text that
        // is not a number gives 0.
        return textOf(client, QStringLiteral("fanButtonTitleLabel")).section(QLatin1Char('\n'), 0, 0).toLongLong();
    }

    // The uids the user follows, as the user asks for them.
    QList<qint64> followsOf(const Session& user)
    {
        // Reads page 1 with up to 20 entries and collects each entry's user.id.
        const devservertest::Answer answer = world.api().get(
            QStringLiteral("/userrelation/getfollows"),
            {{"uid", QString::number(user.uid)}, {"pageNo", "1"}, {"pageSize", "20"}}, user.token);
        QList<qint64> follows;
        for (const QJsonValue& entry : answer.list(QStringLiteral("data")))
            follows << entry.toObject().value("user").toObject().value("id").toInteger();
        return follows;
    }

    void unfollow(const Session& listener, qint64 uid)
    {
        // The answer is not checked, so unfollowing a host who is not followed is fine as a way to
        // reach a known state.
        world.api().post(QStringLiteral("/userrelation/unfollow"),
                         {{"fromUid", QString::number(listener.uid)}, {"toUid", QString::number(uid)}}, listener.token);
    }

    // The uids of the host's fans, as the host asks for them.
    QList<qint64> fansOf(const Session& host)
    {
        // Same paging as followsOf, but on the followers list and with the host's own token.
        const devservertest::Answer answer = world.api().get(
            QStringLiteral("/userrelation/getfollowers"),
            {{"uid", QString::number(host.uid)}, {"pageNo", "1"}, {"pageSize", "20"}}, host.token);
        QList<qint64> fans;
        for (const QJsonValue& entry : answer.list(QStringLiteral("data")))
            fans << entry.toObject().value("user").toObject().value("id").toInteger();
        return fans;
    }
};

} // namespace

// Follows and then unfollows from the host's page. After each tap it checks the button text, the
// service's fan list and the shown fan count, then reports the host.
TEST_F(ProfileTest, AListenerFollowsAndUnfollowsAHostFromTheHostsPage)
{
    // Each session gets its own temporary profile directory, removed when the directory object
    // goes out of scope.
    QTemporaryDir hostProfile;
    QTemporaryDir listenerProfile;
    const Session host = storeSession(hostProfile.path(), RoomWorld::hostMobile(2));
    const Session listener = storeSession(listenerProfile.path(), RoomWorld::listenerMobile(2));
    // From a known state: the listener does not follow the host yet.
    world.api().post(QStringLiteral("/userrelation/unfollow"),
                     {{"fromUid", QString::number(listener.uid)}, {"toUid", QString::number(host.uid)}}, listener.token);
    ClientProcess client(QStringLiteral("listener"));
    ASSERT_TRUE(start(client, listenerProfile.path())) << client.transcript();

    // The openUser hook opens the host's page by uid. The test stops if the client does not accept
    // the hook.
    ASSERT_TRUE(client.call(QStringLiteral("hook"), {{"name", "openUser"}, {"args", QJsonObject{{"uid", host.uid}}}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor(client, {{"top", "BLGuestViewController"}}));
    // Waiting for "＋关注" first confirms the page has the unfollowed state before the fan count is
    // read.
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followControl"}, {"equals", "＋关注"}}}}));
    // The counts come with the host's profile, apart from the follow state.
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "fanButtonTitleLabel"}, {"contains", "粉丝"}}}}));
    // The whole label text is kept. After the follow it only has to differ, and after the unfollow
    // it must come back exactly.
    const QString fansBefore = textOf(client, QStringLiteral("fanButtonTitleLabel"));

    tap(client, {{"name", "followControl"}});
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followControl"}, {"equals", "已关注"}}}}));
    // Checked only once the button has turned, that is once the client has the follow answer, so
    // the service already holds the relation.
    EXPECT_TRUE(fansOf(host).contains(listener.uid));
    EXPECT_NE(textOf(client, QStringLiteral("fanButtonTitleLabel")), fansBefore) << "the fan count rose";

    // The same control, tapped again on "已关注", unfollows.
    tap(client, {{"name", "followControl"}});
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followControl"}, {"equals", "＋关注"}}}}));
    EXPECT_FALSE(fansOf(host).contains(listener.uid));
    EXPECT_EQ(textOf(client, QStringLiteral("fanButtonTitleLabel")), fansBefore);

    // A report, confirmed, is recorded: only then the thanks show.
    tap(client, {{"name", "reportButton"}});
    // Button 1 of the alert confirms the report, and the toast must follow only after it.
    ASSERT_TRUE(waitFor(client, {{"alert", true}}));
    client.call(QStringLiteral("alertTap"), {{"button", 1}});
    EXPECT_TRUE(waitFor(client, {{"toast", "感谢你的举报"}}));
}

// Two quick taps on a follow whose answers are held back follow once and
// count one fan; a page whose follow state is still on its way shows
// "＋关注" but takes no tap, so a host followed already gains no fan.
TEST_F(ProfileTest, HeldFollowAnswersAndQuickTapsCountOneFanAsTheServiceDoes)
{
    QTemporaryDir hostProfile;
    QTemporaryDir listenerProfile;
    const Session host = storeSession(hostProfile.path(), RoomWorld::hostMobile(1));
    const Session listener = storeSession(listenerProfile.path(), RoomWorld::listenerMobile(1));
    // Starts without this listener among the host's fans, so the baseline below is exact.
    unfollow(listener, host.uid);
    ClientProcess client(QStringLiteral("listener"));
    ASSERT_TRUE(start(client, listenerProfile.path())) << client.transcript();
    // Opens the host's page by uid through the hook. It is used for both visits.
    const auto openHost = [&] {
        EXPECT_TRUE(client.call(QStringLiteral("hook"), {{"name", "openUser"}, {"args", QJsonObject{{"uid", host.uid}}}})
                        .value("ok")
                        .toBool());
    };

    openHost();
    ASSERT_TRUE(waitFor(client, {{"top", "BLGuestViewController"}}));
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "fanButtonTitleLabel"}, {"contains", "粉丝"}}}}));
    // The control stays disabled until the page knows the follow state. Waiting here keeps the
    // first tap from landing on the disabled case that the second visit tests.
    ASSERT_TRUE(bltest::waitUntil([&] { return enabled(client, QStringLiteral("followControl")); }, 15s));
    // The service's count is the baseline, and the page must agree with it before any tap.
    const qint64 fansBefore = serviceFans(listener, host.uid);
    ASSERT_EQ(shownFans(client), fansBefore);
    // If two follow requests go out, both answers come 1.5 s late, so the second tap lands while
    // the first is still pending.
    holdAnswers(QStringLiteral("/userrelation/follow"), 1500, 2);
    // count 2 makes the client tap twice in quick succession.
    tap(client, {{"name", "followControl"}, {"count", 2}});
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followControl"}, {"equals", "已关注"}}}}));
    // 2 s outlasts the 1.5 s hold on any second answer, so a double follow would reach the service
    // before the counts are compared.
    idle(client, 2000);
    // With a baseline of 7, a follow counted twice would give 9 and fail here.
    EXPECT_EQ(serviceFans(listener, host.uid), fansBefore + 1);
    EXPECT_EQ(shownFans(client), fansBefore + 1) << "the page counts the fans the service counts";

    // The host is followed now; the page opened again hears so late.
    tap(client, {{"name", "backButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLDiscoveryViewController"}}));
    // The follow-state answer is held 2.5 s, so the page opens with its counts but without knowing
    // the follow state.
    holdAnswers(QStringLiteral("/userrelation/isfollow"), 2500);
    openHost();
    ASSERT_TRUE(waitFor(client, {{"top", "BLGuestViewController"}}));
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "fanButtonTitleLabel"}, {"contains", "粉丝"}}}}));
    // While the state is unknown, the control reads "＋关注" yet is disabled.
    EXPECT_EQ(textOf(client, QStringLiteral("followControl")), QStringLiteral("＋关注"));
    EXPECT_FALSE(enabled(client, QStringLiteral("followControl")));
    // The answer is deliberately not checked as tap() would check it, because the control is
    // disabled here.
    client.call(QStringLiteral("tap"), {{"name", "followControl"}});
    // The late answer turns the control to "已关注". The counts below then show the blocked tap sent
    // no second follow.
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followControl"}, {"equals", "已关注"}}}}));
    idle(client, 500);
    EXPECT_EQ(serviceFans(listener, host.uid), fansBefore + 1);
    EXPECT_EQ(shownFans(client), fansBefore + 1);
}

// The resident-host list with the follow's answer held back: a second tap
// 0.25 s after the first sends nothing, and the row ends showing what the
// service has.
TEST_F(ProfileTest, AResidentHostRowTappedTwiceOnAHeldFollowShowsWhatTheServiceHas)
{
    QTemporaryDir listenerProfile;
    const Session listener = storeSession(listenerProfile.path(), RoomWorld::listenerMobile(1));
    // Clears follows of hosts 0 to 3, so the list starts with none followed and the size check
    // below can be exact.
    for (int i = 0; i < 4; ++i)
        unfollow(listener, world.account(RoomWorld::hostMobile(i)).uid.toLongLong());
    ASSERT_TRUE(followsOf(listener).isEmpty());
    ClientProcess client(QStringLiteral("listener"));
    ASSERT_TRUE(start(client, listenerProfile.path())) << client.transcript();
    // Waits for the label to carry its count before tapping it.
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "anthorCountButton"}, {"contains", "位播主"}}}}));
    tap(client, {{"name", "anthorCountButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLAnthorListViewController"}}));
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "followButton"}, {"equals", "＋关注"}}}}));

    // A single follow answer is held 2 s.
    holdAnswers(QStringLiteral("/userrelation/follow"), 2000);
    tap(client, {{"name", "followButton"}});
    // After 0.25 s the first follow is still waiting for its held answer.
    idle(client, 250);
    // A raw call: the second tap may be refused while the first is pending, and that is not a
    // failure here.
    client.call(QStringLiteral("tap"), {{"name", "followButton"}});
    // 2.5 s outlasts the 2 s hold, so the row shows its final state.
    idle(client, 2500);
    const QString shown = textOf(client, QStringLiteral("followButton"));
    EXPECT_EQ(shown, QStringLiteral("已关注"));
    // The service must hold one follow when the row says "已关注" and none otherwise, so the row and
    // the service must agree whichever text the row ends on.
    EXPECT_EQ(followsOf(listener).size(), shown == QStringLiteral("已关注") ? 1 : 0)
        << "the row shows " << shown.toStdString();
}

TEST_F(ProfileTest, AHostDeletesAFreeEndedLiveFromTheOwnTab)
{
    QTemporaryDir profile;
    const Session host = storeSession(profile.path(), RoomWorld::hostMobile(3));
    // A non-positive id means the room was not created.
    const qint64 roomId = world.createRoom(RoomWorld::hostMobile(3));
    ASSERT_GT(roomId, 0);
    // Sets the room's status through the dev endpoint. This checks the HTTP status, not the
    // answer's code field.
    ASSERT_EQ(world.api().post(QStringLiteral("/dev/room/state"), {{"roomId", QString::number(roomId)}, {"status", "10"}}).http,
              200);
    // True when the room id is in page 1 (up to 20 entries) of the host's live list. It is asked
    // before and after the deletion.
    const auto listed = [&] {
        const devservertest::Answer lives = world.api().get(
            QStringLiteral("/room/liveList"), {{"uid", QString::number(host.uid)}, {"pageNo", "1"}, {"pageSize", "20"}},
            host.token);
        for (const QJsonValue& room : lives.list(QStringLiteral("data")))
            if (room.toObject().value("roomId").toInteger() == roomId)
                return true;
        return false;
    };
    ASSERT_TRUE(listed());

    ClientProcess client(QStringLiteral("host"));
    ASSERT_TRUE(start(client, profile.path())) << client.transcript();
    tap(client, {{"name", "meButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLMeViewController"}}));
    ASSERT_TRUE(waitFor(client, {{"text", QJsonObject{{"name", "liveLabel"}, {"contains", "我的直播"}}}}));
    ASSERT_TRUE(waitFor(client, {{"visible", "liveListCell"}}));
    const QString before = textOf(client, QStringLiteral("liveLabel"));
    // Takes everything from the second space-separated field. "我的直播 3" gives 3, while a label
    // without a number gives 0 and stops the test.
    const int count = before.section(QLatin1Char(' '), 1).toInt();
    ASSERT_GT(count, 0) << before.toStdString();

    // A long press on the cell asks for the deletion. The alert's message is checked before button
    // 1 confirms it.
    client.call(QStringLiteral("longpress"), {{"name", "liveListCell"}});
    ASSERT_TRUE(waitFor(client, {{"alert", true}}));
    EXPECT_EQ(client.call(QStringLiteral("alert")).value("message").toString(), QStringLiteral("确认删除该回放？"));
    client.call(QStringLiteral("alertTap"), {{"button", 1}});
    // The label dropping by exactly one shows the page updated, and listed() then shows the
    // service removed the live.
    ASSERT_TRUE(waitFor(
        client, {{"text", QJsonObject{{"name", "liveLabel"}, {"equals", QStringLiteral("我的直播 %1").arg(count - 1)}}}}));
    EXPECT_FALSE(listed());
}

TEST_F(ProfileTest, ASavedNicknameReachesTheService)
{
    QTemporaryDir profile;
    const Session me = storeSession(profile.path(), RoomWorld::hostMobile(1));
    ClientProcess client(QStringLiteral("editor"));
    ASSERT_TRUE(start(client, profile.path())) << client.transcript();
    tap(client, {{"name", "meButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLMeViewController"}}));
    tap(client, {{"name", "editButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLUserInfoViewController"}}));
    // The type answer echoes the field's text, so a field that refused or changed the input stops
    // the test here rather than at the save.
    const QJsonObject typed = client.call(QStringLiteral("type"), {{"name", "nicknameTextfield"}, {"text", "改过的名字"}});
    ASSERT_EQ(typed.value(QStringLiteral("text")).toString(), QStringLiteral("改过的名字")) << QJsonDocument(typed).toJson().toStdString();
    const QJsonObject tapped = client.call(QStringLiteral("tap"), {{"name", "saveButton"}});
    ASSERT_TRUE(tapped.value(QStringLiteral("ok")).toBool()) << QJsonDocument(tapped).toJson().toStdString();
    ASSERT_TRUE(waitFor(client, {{"toast", "保存成功"}})) << client.transcript();
    // Reads the nickname back from the service with the same session, after the success toast.
    const devservertest::Answer user =
        world.api().post(QStringLiteral("/user/queryUserInfo"), {{"uid", QString::number(me.uid)}}, me.token);
    EXPECT_EQ(user.object().value("nickname").toString(), QStringLiteral("改过的名字")) << user.raw.toStdString();
}

TEST_F(ProfileTest, SigningOutFromTheSettingsEndsTheSession)
{
    QTemporaryDir profile;
    const Session me = storeSession(profile.path(), RoomWorld::listenerMobile(0));
    ClientProcess client(QStringLiteral("leaving"));
    ASSERT_TRUE(start(client, profile.path())) << client.transcript();
    tap(client, {{"name", "meButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLMeViewController"}}));
    tap(client, {{"name", "settingButton"}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLSettingViewController"}}));
    // index 1 picks the second widget of that name.
    tap(client, {{"name", "setttingTitleLabel"}, {"index", 1}});
    ASSERT_TRUE(waitFor(client, {{"alert", true}}));
    client.call(QStringLiteral("alertTap"), {{"button", 1}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLLoginViewController"}}));
    // The sign-out request goes out as the login page comes up; its answer
    // is not waited for.
    devservertest::Answer old;
    // Polls the balance with the old token until the answer's code is 10. The last answer is kept,
    // so a timeout prints it.
    EXPECT_TRUE(bltest::waitUntil([&] {
        old = world.api().get(QStringLiteral("/account/balance"), {}, me.token);
        return old.code == 10;
    })) << old.raw.toStdString();
}

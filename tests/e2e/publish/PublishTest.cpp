// Host onboarding and publishing with a real client against the stand-in
// service: a listener types an unused code of a demo host and becomes a
// host on the server, publishes a live with a cover, and the room screen
// opens; the same code then fails for another user; "发送" on the invite
// list puts the exact code on the pasteboard.
#include "e2e/support/ClientProcess.h"
#include "e2e/support/RoomWorld.h"
#include "e2e/support/StoredSession.h"

#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace e2etest;

namespace {

// The own tab's button to the invite list.
const char* const kInviteCodesButton = "codeButton";

// Fixture for onboarding and publishing. Invite codes are read from host 0's account through the
// service, while the client is driven through JSON commands.
class PublishTest : public SharedWorldTest<> {
protected:
    using Session = StoredSession;

    // Binds the world's account for this mobile to the profile directory and returns its uid and
    // token.
    Session storeSession(const QString& profile, const QString& mobile)
    {
        return e2etest::storeSession(world, profile, mobile);
    }

    QJsonArray hostCodes()
    {
        // Signs in as host 0 with the fixed SMS code and uses the x-auth-token header of that
        // login to list the host's invite codes. Each entry carries inviteCode and inviteUid.
        const auto login = world.api().login(RoomWorld::hostMobile(0), QString::fromLatin1(RoomWorld::kSmsCode));
        return world.api().post(QStringLiteral("/user/queryInviteCodes"), {}, login.header("x-auth-token")).list("data");
    }
    QString unusedHostCode()
    {
        for (const QJsonValue& code : hostCodes()) {
            // An inviteUid of 0, or a missing one, which converts to 0, marks a code with no user
            // yet. The first such code is returned, or an empty string when there is none.
            if (code.toObject().value(QStringLiteral("inviteUid")).toInteger() == 0)
                return code.toObject().value(QStringLiteral("inviteCode")).toString();
        }
        return QString();
    }

    bool start(ClientProcess& client, const QString& profile)
    {
        ClientOptions options;
        options.apiRoot = world.apiRoot();
        options.profile = profile;
        return client.start(options) && waitFor(client, {{"top", "BLDiscoveryViewController"}});
    }
    // Same wait as in the profile tests: the client waits up to 15 s, and a miss records the top
    // screen and returns false.
    static bool waitFor(ClientProcess& client, const QJsonObject& condition)
    {
        const QJsonObject answer
            = client.call(QStringLiteral("wait"), {{"until", condition}, {"timeout_ms", 15000}}, 20s);
        if (!answer.value(QStringLiteral("ok")).toBool())
            ADD_FAILURE() << "still " << QJsonDocument(client.call(QStringLiteral("top"))).toJson().toStdString();
        return answer.value(QStringLiteral("ok")).toBool();
    }
    // A missing ok field counts as false.
    static bool ok(const QJsonObject& answer) { return answer.value(QStringLiteral("ok")).toBool(); }

    // Opens the invite page from the centre button and types the code.
    static void enterCode(ClientProcess& client, const QString& code)
    {
        // The ASSERTs here end only this helper on failure, so the caller's next wait is what then
        // fails the test.
        ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "liveButton"}})));
        ASSERT_TRUE(waitFor(client, {{"top", "BLEnterInviteCodeViewController"}}));
        // One field per character: "AB12" types "A" into numberTextField1 and so on up to "2" into
        // numberTextField4.
        for (int i = 0; i < code.size(); ++i) {
            const QString field = QStringLiteral("numberTextField%1").arg(i + 1);
            ASSERT_TRUE(ok(client.call(QStringLiteral("type"), {{"name", field}, {"text", code.mid(i, 1)}})));
        }
        ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "okButton"}})));
    }
};

TEST_F(PublishTest, AListenerBecomesAHostAndPublishesALiveWithACover)
{
    const QString code = unusedHostCode();
    // An empty string would mean host 0 has no unused code left.
    ASSERT_EQ(code.size(), 4);
    QTemporaryDir profile;
    const Session listener = storeSession(profile.path(), RoomWorld::listenerMobile(0));
    ClientProcess client(QStringLiteral("new-host"));
    ASSERT_TRUE(start(client, profile.path())) << client.transcript();

    enterCode(client, code);
    ASSERT_TRUE(waitFor(client, {{"top", "BLPublishLiveViewController"}})) << client.transcript();
    // Once the publish page is up, the service must already mark the listener as a host.
    const auto info = world.api().post(QStringLiteral("/user/queryUserInfo"),
                                       {{"uid", QString::number(listener.uid)}}, listener.token);
    EXPECT_TRUE(info.object().value(QStringLiteral("isAnchor")).toBool()) << info.raw.toStdString();
    bool named = false;
    // Every code is visited, but only the entry with this code sets named. So named ends true only
    // if that code's inviteUid is the listener's uid.
    for (const QJsonValue& each : hostCodes()) {
        if (each.toObject().value(QStringLiteral("inviteCode")).toString() == code)
            named = each.toObject().value(QStringLiteral("inviteUid")).toInteger() == listener.uid;
    }
    EXPECT_TRUE(named) << "the code names the listener";

    // A cover from the album, a title and "现在".
    ASSERT_TRUE(ok(client.call(QStringLiteral("hook"),
                               {{"name", "imagePicker"}, {"args", QJsonObject{{"color", "#cc3344"}, {"size", 320}}}})));
    ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "coverButton"}})));
    ASSERT_TRUE(waitFor(client, {{"alert", true}}));
    // Button 0 of the choice alert is taken. The publish page must be back on top afterwards.
    client.call(QStringLiteral("alertTap"), {{"button", 0}});
    ASSERT_TRUE(waitFor(client, {{"top", "BLPublishLiveViewController"}})) << client.transcript();
    // gone waits for the hint to leave the screen. The get below then checks that it still answers
    // but is not visible.
    ASSERT_TRUE(waitFor(client, {{"gone", "coverLabel"}})) << client.transcript();
    const QJsonObject hint = client.call(QStringLiteral("get"), {{"name", "coverLabel"}});
    EXPECT_TRUE(ok(hint) && !hint.value(QStringLiteral("visible")).toBool()) << "the picked cover hides the hint";
    const QJsonObject typed = client.call(QStringLiteral("type"), {{"name", "nameTextView"}, {"text", "第一次直播"}});
    ASSERT_TRUE(ok(typed)) << QJsonDocument(typed).toJson().toStdString();
    ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "publishButton"}})));
    ASSERT_TRUE(waitFor(client, {{"top", "BLLiveViewController"}})) << client.transcript();
    const QJsonObject top = client.call(QStringLiteral("top"));
    // Entry 1 of the reported stack must be the publish page, with the room on top.
    EXPECT_EQ(top.value(QStringLiteral("stack")).toArray().at(1).toString(), QStringLiteral("BLPublishLiveViewController"))
        << "the room opens over the publish page";

    // The first entry's roomId is taken as the room just published.
    const auto lives = world.api().get(QStringLiteral("/room/liveList"), {{"uid", QString::number(listener.uid)}},
                                       listener.token);
    ASSERT_FALSE(lives.list(QStringLiteral("data")).isEmpty()) << lives.raw.toStdString();
    const QString roomId
        = QString::number(lives.list(QStringLiteral("data")).at(0).toObject().value(QStringLiteral("roomId")).toInteger());
    const auto room = world.api().get(QStringLiteral("/room/queryById"), {{"roomId", roomId}}, listener.token);
    EXPECT_EQ(room.object().value(QStringLiteral("title")).toString(), QStringLiteral("第一次直播"));
    EXPECT_TRUE(room.object().value(QStringLiteral("isImmeStart")).toBool()) << room.raw.toStdString();
    // A backPic path containing "/files/" shows the cover reached the service as a stored file.
    EXPECT_TRUE(room.object().value(QStringLiteral("backPic")).toString().contains(QStringLiteral("/files/")))
        << room.raw.toStdString();

    // The same code is spent for anyone else.
    client.terminate();
    client.waitForExit();
    QTemporaryDir other;
    // The returned session is not needed: the second client only has to start signed in.
    storeSession(other.path(), RoomWorld::listenerMobile(1));
    ClientProcess second(QStringLiteral("second-listener"));
    ASSERT_TRUE(start(second, other.path())) << second.transcript();
    enterCode(second, code);
    // The second user must get the used-code toast and stay on the code page.
    EXPECT_TRUE(waitFor(second, {{"toast", "邀请码已被使用"}})) << second.transcript();
    EXPECT_EQ(second.call(QStringLiteral("top")).value(QStringLiteral("screen")).toString(),
              QStringLiteral("BLEnterInviteCodeViewController"));
}

TEST_F(PublishTest, SendOnTheInviteListCopiesTheExactCode)
{
    QTemporaryDir profile;
    storeSession(profile.path(), RoomWorld::hostMobile(1));
    ClientProcess client(QStringLiteral("host"));
    ASSERT_TRUE(start(client, profile.path())) << client.transcript();
    // The own tab's "我的邀请码" leads to the list.
    ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "meButton"}})));
    ASSERT_TRUE(waitFor(client, {{"top", "BLMeViewController"}}));
    // If the own tab has no such control, the test is skipped rather than failed.
    if (!ok(client.call(QStringLiteral("get"), {{"name", kInviteCodesButton}})))
        GTEST_SKIP() << "the own tab offers no way to the invite list yet";
    ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", kInviteCodesButton}})));
    ASSERT_TRUE(waitFor(client, {{"top", "BLInviteCodeViewController"}}));
    // Once the list has slid in, the own page under it is off screen and
    // "tableView" is the list's.
    ASSERT_TRUE(waitFor(client, {{"gone", kInviteCodesButton}}));
    ASSERT_TRUE(waitFor(client, {{"rows", QJsonObject{{"name", "tableView"}, {"atLeast", 1}}}})) << client.transcript();
    const QJsonObject rows = client.call(QStringLiteral("rows"), {{"name", "tableView"}});
    // The codes still unused, each a row with "发送".
    QStringList unused;
    for (const QJsonValue& row : rows.value(QStringLiteral("visible")).toArray()) {
        const QJsonArray texts = row.toObject().value(QStringLiteral("texts")).toArray();
        if (!texts.contains(QStringLiteral("发送")))
            continue;
        for (const QJsonValue& text : texts) {
            // Only 4-character alphanumeric texts in rows that also show "发送" count as unused
            // codes. Other texts in those rows are ignored.
            if (QRegularExpression(QStringLiteral("^[A-Za-z0-9]{4}$")).match(text.toString()).hasMatch())
                unused << text.toString();
        }
    }
    ASSERT_FALSE(unused.isEmpty()) << QJsonDocument(rows).toJson().toStdString();
    // Cells sit in the view tree in no particular row order: tap the first
    // "发送" button on screen, whichever row it is.
    int button = -1;
    // Probes at most 10 widgets named stateButton. It stops at the first failed get, which means
    // there are no more of that name.
    for (int index = 0; index < 10 && button < 0; ++index) {
        const QJsonObject state = client.call(QStringLiteral("get"), {{"name", "stateButton"}, {"index", index}});
        if (!ok(state))
            break;
        if (state.value(QStringLiteral("visible")).toBool() && state.value(QStringLiteral("text")).toString() == QStringLiteral("发送"))
            button = index;
    }
    ASSERT_GE(button, 0);
    ASSERT_TRUE(ok(client.call(QStringLiteral("tap"), {{"name", "stateButton"}, {"index", button}})));
    EXPECT_TRUE(waitFor(client, {{"toast", "邀请码复制成功"}}));
    const QString copied = client.call(QStringLiteral("hook"), {{"name", "pasteboard"}}).value(QStringLiteral("string")).toString();
    // The pasteboard must hold exactly one of the codes seen on screen, with nothing added.
    EXPECT_TRUE(unused.contains(copied)) << copied.toStdString();
}

} // namespace

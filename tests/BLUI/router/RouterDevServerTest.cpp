// The router's look-ups against the real stand-in service: a room moved to
// a state through the development control opens what that state opens.
#include "RouterTestSupport.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpRequestManager.h"
#include "devserver/support/SharedServer.h"

using namespace routertest;
using devservertest::SharedServer;

namespace {

// The look-ups here go to the shared development service, with a listener signed up on it, not to
// the fixture's loopback server.
class RouterDevServerTest : public RouterFixture {
protected:
    void SetUp() override
    {
        RouterFixture::SetUp();
        SharedServer& shared = SharedServer::get();
        host = shared.makeHost();
        const devservertest::Session listener = shared.signUp();
        // Must come after RouterFixture::SetUp, which points the API root at the loopback server;
        // this replaces it with the shared service's address.
        BLHttpSettings::setApiRoot(shared.process().baseUrl().toString() + QStringLiteral("/api/"));
        BLUserInfo::saveAccessToken(QString::fromUtf8(listener.token));
        BLUser user;
        user.setUid(listener.uid);
        BLUserInfo::saveUser(user);
    }
    void TearDown() override
    {
        // The base teardown settles pending look-ups and clears the API root first; only then are
        // the saved token and user removed.
        RouterFixture::TearDown();
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
    }

    // The room is created for the host, then moved to `state` through the development control; its
    // id comes from the reply's "roomId" field.
    qint64 roomInState(int state)
    {
        const qint64 roomID = SharedServer::get().createRoom(host).value(QLatin1String("roomId")).toInteger();
        SharedServer::get().setRoomState(roomID, state);
        return roomID;
    }
    void tapFeedCard(qint64 roomID)
    {
        // The card always claims Living, so what opens shows that the router looked the room up
        // again and followed the service's state.
        BLRoom stale;
        stale.setRoomID(roomID);
        stale.setRoomState(BLRoom::Living);
        BLJumpUtil::jumpLiveRoom(stale, std::nullopt, false, nullptr, true,
                                 [this](const QString& message) { failures << message; });
        settle();
    }

    devservertest::Session host;
    QStringList failures;
};

} // namespace

TEST_F(RouterDevServerTest, RoomsOpenByTheirStateOnTheService)
{
    const qint64 expired = roomInState(BLRoom::Expired);
    tapFeedCard(expired);
    EXPECT_EQ(hud.toasts, QStringList{"该直播已经过期"});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(stack(0)->viewControllers().size(), 1);

    // LivingAgain opens a live room, with the host's uid taken from the service.
    const qint64 live = roomInState(BLRoom::LivingAgain);
    tapFeedCard(live);
    EXPECT_EQ(made, QStringList{QStringLiteral("liveRoom %1").arg(live)});
    auto* screen = topAs<StandInScreen>();
    ASSERT_TRUE(screen && screen->user);
    EXPECT_EQ(screen->user->uid(), host.uid);
    EXPECT_EQ(screen->room.roomState(), BLRoom::LivingAgain);

    const qint64 ended = roomInState(BLRoom::EndedRecorded);
    tapFeedCard(ended);
    EXPECT_EQ(made.last(), QStringLiteral("playBack %1").arg(ended));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(RouterDevServerTest, AnUnknownRoomReachesTheFailureCallbackWithTheServiceMessage)
{
    const qint64 unknown = 987654321;
    // The id is asked for directly first, so the expected failure message is the service's own
    // text; the test needs that reply to be something other than 200.
    const auto direct = SharedServer::get().api().get(QStringLiteral("/room/queryById"),
                                                      {{QStringLiteral("roomId"), QString::number(unknown)}},
                                                      QByteArray(BLUserInfo::accessToken().toUtf8()));
    ASSERT_NE(direct.code, 200);
    tapFeedCard(unknown);
    EXPECT_EQ(failures, QStringList{direct.msg});
    // Keeps the equality above from passing with two empty messages.
    EXPECT_FALSE(direct.msg.isEmpty());
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(hud.toasts.isEmpty());
}

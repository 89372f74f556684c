// What the hubs do with input they cannot read: they answer, keep the link
// usable, and close a link that keeps sending garbage or oversized frames.
#include "HubClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace devservertest;

namespace {
class HubInput : public ::testing::TestWithParam<const char*> {};
} // namespace

TEST_P(HubInput, MalformedRequestsAreAnsweredAndTheLinkLivesOn)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub(GetParam());
    // Signed in first, so the codes below come from reading the frame and not from a refused
    // sign-in.
    ASSERT_EQ(hub.login(user), 0);
    struct Case {
        const char* frame;
        int code;
    };
    // 4000 for every frame that is not an object with a whole, non-negative numeric id and a
    // string op; only the well-formed request with an unknown op gets 4001.
    const Case cases[] = {
        {"not json", 4000},
        {"[1, 2, 3]", 4000},
        {"{\"op\": \"ping\"}", 4000},
        {"{\"id\": \"7\", \"op\": \"ping\"}", 4000},
        {"{\"id\": 1.5, \"op\": \"ping\"}", 4000},
        {"{\"id\": -1, \"op\": \"ping\"}", 4000},
        {"{\"id\": 1e300, \"op\": \"ping\"}", 4000},
        {"{\"id\": 7}", 4000},
        {"{\"id\": 7, \"op\": 12}", 4000},
        {"{\"id\": 7, \"op\": \"launchMissiles\"}", 4001},
    };
    for (const Case& c : cases) {
        hub.sendText(QString::fromUtf8(c.frame));
        // These frames carry no id that call could match, so the oldest reply is read instead.
        EXPECT_EQ(hub.nextReply().value("code").toInt(), c.code) << c.frame;
    }
    // The link still serves a normal request after all of them.
    EXPECT_EQ(hub.code("ping"), 0);
}

TEST_P(HubInput, MalformedLoginsAreRefused)
{
    // No sign-in here; each broken login shape is answered with 70003 on the same link.
    HubClient hub(GetParam());
    const char* frames[] = {
        "{\"id\": 7, \"op\": \"login\", \"uid\": [], \"sig\": {}}",
        "{\"id\": 7, \"op\": \"login\", \"uid\": \"-5\", \"sig\": \"a.b\"}",
        "{\"id\": 7, \"op\": \"login\", \"uid\": \"12x\", \"sig\": \"a.b\"}",
        "{\"id\": 7, \"op\": \"login\"}",
    };
    for (const char* frame : frames) {
        hub.sendText(QString::fromUtf8(frame));
        EXPECT_EQ(hub.nextReply().value("code").toInt(), 70003) << frame;
    }
}

TEST_P(HubInput, ALinkThatKeepsSendingGarbageIsClosed)
{
    HubClient hub(GetParam());
    // Twenty-five unreadable frames in a row, with no replies read, make the hub close with 1008.
    for (int i = 0; i < 25; ++i)
        hub.sendText("garbage");
    EXPECT_EQ(hub.waitClosed(), 1008);
}

TEST_P(HubInput, AnOversizedFrameClosesTheLink)
{
    HubClient hub(GetParam());
    // One 70 KiB text frame is closed with 1009 before any reply.
    hub.sendText(QString(70 * 1024, QLatin1Char('x')));
    EXPECT_EQ(hub.waitClosed(), 1009);
}

TEST_P(HubInput, BinaryFramesOfAnyShapeAreIgnored)
{
    const Session user = SharedServer::get().signUp();
    HubClient hub(GetParam());
    ASSERT_EQ(hub.login(user), 0);
    // Sizes from an empty frame up; none gets a reply, so the ping afterwards is the check that
    // the link survived.
    for (int size : {0, 1, 8, 3847, 3849, 9000})
        hub.sendBinary(QByteArray(size, '\x7f'));
    EXPECT_EQ(hub.code("ping"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothHubs, HubInput, ::testing::Values("/ws/im", "/ws/audio"),
                         [](const auto& info) { return std::string(info.param).substr(4); });

TEST(HubPaths, AnUpgradeToAnyOtherPathIsRefused)
{
    HubClient hub("/ws/other");
    // The constructor returns once the refused link is gone, so it never counted as open.
    EXPECT_FALSE(hub.isOpen());
}

TEST(HubPaths, TheApiStillAnswersBesideTheHubs)
{
    HubClient hub("/ws/im");
    ASSERT_TRUE(hub.isOpen());
    // The HTTP API of the same server still answers while a hub link is open.
    EXPECT_EQ(api().post("/configuration/query").code, 200);
}

// Where the networked clients find the real-time service.
#include "sdk/net/RealtimeServer.h"

#include <gtest/gtest.h>

using namespace sdk::net;

namespace {

// Sets or clears BL_RT_SERVER for one test.
class ServerEnvironment {
public:
    explicit ServerEnvironment(const char* value)
    {
        // A null value unsets the variable, so the test sees no setting. The destructor always
        // unsets it, so no value carries into the next test, and any value set before construction
        // is lost.
        if (value)
            qputenv(kServerEnvironmentKey, value);
        else
            qunsetenv(kServerEnvironmentKey);
    }
    ~ServerEnvironment() { qunsetenv(kServerEnvironmentKey); }
};

} // namespace

TEST(RealtimeServer, IsDerivedFromTheApiRootWithoutTheSetting)
{
    ServerEnvironment unset(nullptr);
    struct Case {
        const char* apiRoot;
        const char* expected;
    };
    // The scheme follows the API root's: http gives ws and https gives wss. The port is kept only
    // when given, and the /api/ path is dropped. Any other scheme, such as ftp, yields an empty
    // URL.
    const Case cases[] = {
        {"http://127.0.0.1:8080/api/", "ws://127.0.0.1:8080"},
        {"https://live.example.com/api/", "wss://live.example.com"},
        {"https://live.example.com:8443/api/", "wss://live.example.com:8443"},
        {"ftp://127.0.0.1/api/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realtimeServerUrl(QUrl(c.apiRoot)).toString(), QString(c.expected)) << c.apiRoot;
}

TEST(RealtimeServer, TheSettingWins)
{
    ServerEnvironment set("ws://127.0.0.1:4242");
    EXPECT_EQ(realtimeServerUrl(QUrl("http://127.0.0.1:8080/api/")), QUrl("ws://127.0.0.1:4242"));
}

TEST(RealtimeServer, PlainWebSocketIsForLoopbackOnly)
{
    struct Case {
        const char* url;
        bool usable;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:1", true},   {"ws://localhost:1", true},       {"ws://[::1]:1", true},
        {"ws://10.1.2.3:1", false},   {"ws://live.example.com", false}, {"wss://live.example.com", true},
        {"http://127.0.0.1:1", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUsableServerUrl(QUrl(c.url)), c.usable) << c.url;
}

TEST(RealtimeServer, HubAddressesReplaceThePath)
{
    // Both the path and the query of the base are replaced, so /x?y=1 becomes /ws/im with no query
    // left.
    EXPECT_EQ(hubUrl(QUrl("ws://127.0.0.1:1/x?y=1"), "/ws/im"), QUrl("ws://127.0.0.1:1/ws/im"));
}

TEST(SessionCredentials, HoldTheLastLoginUntilCleared)
{
    SessionCredentials credentials;
    // A fresh holder returns nothing. set() stores the uid and signature, and clear() returns the
    // holder to the empty state.
    EXPECT_FALSE(credentials.get());
    credentials.set("7", "sig");
    ASSERT_TRUE(credentials.get());
    EXPECT_EQ(credentials.get()->uid, "7");
    credentials.clear();
    EXPECT_FALSE(credentials.get());
}

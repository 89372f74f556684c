// The opening handshake of a hub link, judged from the upgrade request as
// the link's framing read it.
#include "devserver/HttpFraming.h"
#include "devserver/WebSocketHandshake.h"

#include <gtest/gtest.h>

using devserver::HttpFraming;
using devserver::WebSocketHandshake;

namespace {

// A key of 24 base64 characters, the length 16 bytes encode to; the refusal cases below vary it by
// length, by alphabet and by repetition.
const QByteArray kKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
const QByteArray kVersion = "Sec-WebSocket-Version: 13\r\n";
// Both headers sit in one constant, so each request built from it meets the upgrade check and the
// connection check together.
const QByteArray kUpgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";

// Appends the blank line that ends the head, so callers pass requests without it. A framing that
// does not report an upgrade fails the test with the request printed, yet a handshake is still
// built from its upgrade head.
WebSocketHandshake handshakeOf(const QByteArray& request)
{
    HttpFraming framing(1000);
    EXPECT_EQ(framing.feed(request + "\r\n"), HttpFraming::State::Upgraded) << request.constData();
    return WebSocketHandshake(framing.upgradeHead());
}

} // namespace

TEST(WebSocketHandshake, AcceptsAWellFormedUpgradeWithTheKeysDigest)
{
    // The query string belongs to the request target but not to the path the handshake reports.
    const WebSocketHandshake handshake = handshakeOf("GET /ws/im?x=1 HTTP/1.1\r\nHost: a\r\n" + kUpgrade + kKey + kVersion);
    ASSERT_TRUE(handshake.isValid());
    EXPECT_EQ(handshake.path(), "/ws/im");
    // The answer carries the accept digest of kKey and ends with the blank line that closes the
    // head.
    EXPECT_EQ(handshake.switchingAnswer(), "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                           "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(WebSocketHandshake, ReadsHeaderNamesAndTokensInAnyCase)
{
    // Lower- and upper-case header names, a mixed-case upgrade token, and upgrade as the second
    // token of a comma list in Connection.
    const WebSocketHandshake handshake = handshakeOf("GET /ws/audio HTTP/1.1\r\nhost: a\r\nUPGRADE: WebSocket\r\n"
                                                     "connection: keep-alive, upgrade\r\n" + kKey + kVersion);
    EXPECT_TRUE(handshake.isValid());
    EXPECT_EQ(handshake.path(), "/ws/audio");
}

TEST(WebSocketHandshake, RefusesWhatIsNotAWellFormedUpgrade)
{
    struct Case {
        const char* what;
        QByteArray request;
    };
    const QByteArray host = "Host: a\r\n";
    // Each case differs from the accepted request in one way only, and all of them carry version
    // 13.
    const Case cases[] = {
        {"a POST", "POST /ws/im HTTP/1.1\r\n" + host + kUpgrade + kKey + kVersion},
        {"HTTP/1.0", "GET /ws/im HTTP/1.0\r\n" + host + kUpgrade + kKey + kVersion},
        {"no host", "GET /ws/im HTTP/1.1\r\n" + kUpgrade + kKey + kVersion},
        {"no connection upgrade", "GET /ws/im HTTP/1.1\r\n" + host + "Upgrade: websocket\r\nConnection: keep-alive\r\n" + kKey + kVersion},
        {"no key", "GET /ws/im HTTP/1.1\r\n" + host + kUpgrade + kVersion},
        {"a short key", "GET /ws/im HTTP/1.1\r\n" + host + kUpgrade + "Sec-WebSocket-Key: abc\r\n" + kVersion},
        {"a key that is not base64", "GET /ws/im HTTP/1.1\r\n" + host + kUpgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZ!==\r\n" + kVersion},
        {"two keys", "GET /ws/im HTTP/1.1\r\n" + host + kUpgrade + kKey + kKey + kVersion},
    };
    for (const Case& c : cases) {
        const WebSocketHandshake handshake = handshakeOf(c.request);
        EXPECT_FALSE(handshake.isValid()) << c.what;
        // No refusal headers here: only a version problem earns them, as the next test shows.
        EXPECT_EQ(handshake.refusalHeaders(), QByteArray()) << c.what;
    }
}

TEST(WebSocketHandshake, ARefusedVersionIsToldTheOneSpokenHere)
{
    // A foreign version, no version header at all, and a list that names 13 among others are all
    // refused.
    for (const QByteArray version : {"Sec-WebSocket-Version: 8\r\n", "", "Sec-WebSocket-Version: 13, 8\r\n"}) {
        const WebSocketHandshake handshake = handshakeOf("GET /ws/im HTTP/1.1\r\nHost: a\r\n" + kUpgrade + kKey + version);
        EXPECT_FALSE(handshake.isValid()) << version.constData();
        EXPECT_EQ(handshake.refusalHeaders(), "Sec-WebSocket-Version: 13\r\n");
    }
}

TEST(WebSocketHandshake, TheFramingTellsWhereTheWebSocketBytesBegin)
{
    HttpFraming framing(1000);
    const QByteArray head = "GET /ws/im HTTP/1.1\r\nHost: a\r\n" + kUpgrade + kKey + kVersion + "\r\n";
    // The two bytes after the head arrive in the same feed, as a client's first frame can.
    EXPECT_EQ(framing.feed(head + "\x81\x85"), HttpFraming::State::Upgraded);
    EXPECT_EQ(framing.bytesAfterUpgrade(), 2);
}

// The WebSocket rules the service holds every hub link to, through the real
// program: masked frames are read, a frame that breaks a rule closes the
// link with that rule's code, pings are answered and a close is echoed.
#include "HubClient.h"
#include "RawHubLink.h"

#include "devserver/support/RawLink.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// How long the raw links wait for a close or a frame, in milliseconds.
constexpr int kWaitMs = 5000;
// The first byte of a frame holds the FIN flag in its high bit and the opcode in its low four
// bits.
constexpr quint8 kFin = 0x80;
constexpr quint8 kText = 0x1;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPing = 0x9;
constexpr quint8 kPong = 0xA;

// A valid request reused as the payload, so in each case only the frame header can be what breaks
// the rule.
const QByteArray kPing1 = R"({"id":1,"op":"ping"})";

class HubFrames : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(HubFrames, MaskedFramesAreReadAndAnUnmaskedOneClosesTheLink)
{
    RawHubLink link(GetParam());
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.call(1, {{"op", "ping"}}).value("code").toInt(-1), 0);
    // The same request again, this time with false as the last argument, which makes it the
    // unmasked frame; the hub must close with 1002 and never answer id 2.
    link.sendFrame(kFin | kText, R"({"id":2,"op":"ping"})", false);
    EXPECT_EQ(link.waitClosed(kWaitMs), 1002);
}

TEST_P(HubFrames, AFrameThatBreaksARuleClosesTheLinkWithItsCode)
{
    struct Case {
        const char* what;
        quint8 firstByte;
        QByteArray payload;
        int code;
    };
    // "a fragmented ping" leaves out kFin; "a continuation of nothing" is kFin with opcode 0 while
    // no message was started; 0x2 sends the 70 KiB as a binary frame.
    const Case cases[] = {
        {"a reserved bit", kFin | 0x40 | kText, kPing1, 1002},
        {"an unknown opcode", kFin | 0x3, kPing1, 1002},
        {"a fragmented ping", kPing, "p", 1002},
        {"a continuation of nothing", kFin, kPing1, 1002},
        {"text that is not UTF-8", kFin | kText, "{\"id\":1,\"op\":\"\xc0\xaf\"}", 1007},
        {"a message over every hub's limit", kFin | 0x2, QByteArray(70 * 1024, 'x'), 1009},
    };
    for (const Case& c : cases) {
        // Each case needs its own link, because each one ends with the hub closing it.
        RawHubLink link(GetParam());
        ASSERT_TRUE(link.isOpen()) << c.what;
        link.sendFrame(c.firstByte, c.payload);
        EXPECT_EQ(link.waitClosed(kWaitMs), c.code) << c.what;
    }
}

TEST_P(HubFrames, APingIsAnsweredAndACloseIsEchoed)
{
    RawHubLink link(GetParam());
    ASSERT_TRUE(link.isOpen());
    link.sendFrame(kFin | kPing, "are you there");
    EXPECT_EQ(link.waitFrame(kPong, kWaitMs), QByteArray("are you there"));
    // A close payload starts with the code as two big-endian bytes, then the reason; the hub's
    // echo must carry the same 4321.
    char code[2];
    qToBigEndian<quint16>(4321, code);
    link.sendFrame(kFin | kClose, QByteArray(code, 2) + "bye");
    EXPECT_EQ(link.waitClosed(kWaitMs), 4321);
}

INSTANTIATE_TEST_SUITE_P(EveryHub, HubFrames, ::testing::Values("/ws/im", "/ws/audio", "/ws/push"),
                         [](const auto& info) { return std::string(info.param).substr(4); });

TEST(HubHandshake, ABadUpgradeIsRefusedAndClosed)
{
    struct Case {
        const char* what;
        QByteArray request;
        int status;
        const char* header;
    };
    const QByteArray upgrade = "Host: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // An empty header checks only the status and the close, since any received bytes contain the
    // empty string; only the version case also expects the supported version to be advertised.
    const Case cases[] = {
        {"another version", "GET /ws/im HTTP/1.1\r\n" + upgrade + key + "Sec-WebSocket-Version: 8\r\n\r\n", 400,
         "Sec-WebSocket-Version: 13"},
        {"no key", "GET /ws/im HTTP/1.1\r\n" + upgrade + "Sec-WebSocket-Version: 13\r\n\r\n", 400, ""},
        {"a POST", "POST /ws/audio HTTP/1.1\r\n" + upgrade + key + "Sec-WebSocket-Version: 13\r\n\r\n", 400, ""},
        {"a path without a hub", "GET /ws/other HTTP/1.1\r\n" + upgrade + key + "Sec-WebSocket-Version: 13\r\n\r\n", 404, ""},
    };
    for (const Case& c : cases) {
        // Each request goes out as raw bytes on a fresh link to the server's base address,
        // bypassing the WebSocket client.
        RawLink link(SharedServer::get().process().baseUrl());
        link.send(c.request);
        EXPECT_TRUE(link.waitClosed(kWaitMs)) << c.what;
        EXPECT_EQ(link.status(), c.status) << c.what;
        EXPECT_TRUE(link.received().contains(c.header)) << c.what;
    }
}

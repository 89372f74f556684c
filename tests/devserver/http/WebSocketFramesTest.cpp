// The WebSocket frames a hub link reads from a client and writes to it:
// every verdict is the same whether the bytes come whole, in two reads split
// at any byte, or one byte at a time.
#include "devserver/WebSocketFrames.h"
#include "devserver/support/ClientFrame.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cctype>

using devserver::WebSocketFrames;
using Kind = WebSocketFrames::Kind;
using Opcode = WebSocketFrames::Opcode;

namespace {

// The limit sits above 65536, so the largest size in FrameSizes still fits, while kLimit + 1 needs
// the 64-bit length form.
constexpr qint64 kLimit = 70000;

struct FrameOptions {
    bool fin = true;
    bool masked = true;
    quint8 reserved = 0; // the three reserved bits, as in the first byte
};

QByteArray clientFrame(quint8 opcode, const QByteArray& payload, FrameOptions options = {})
{
    // Builds the first byte of a frame by combining the FIN bit 0x80, the reserved bits and the
    // opcode; the payload is masked unless options say otherwise.
    return devservertest::clientFrame(quint8((options.fin ? 0x80 : 0) | options.reserved | opcode), payload, options.masked);
}

QByteArray clientText(const QByteArray& payload, FrameOptions options = {})
{
    return clientFrame(quint8(Opcode::Text), payload, options);
}

QByteArray closePayload(quint16 code, const QByteArray& reason = {})
{
    // A close payload is the status code in two big-endian bytes followed by the reason bytes.
    char bytes[2];
    qToBigEndian<quint16>(code, bytes);
    return QByteArray(bytes, 2) + reason;
}

struct Expected {
    Kind kind;
    QByteArray payload;
    // Code stays 0 for data and ping messages; it is set only for Close and Failed.
    quint16 code = 0;
};

// What a reader makes of these bytes fed in the given chunks.
QList<WebSocketFrames::Message> read(const QList<QByteArrayView>& chunks)
{
    // A new reader for each call, so no buffered bytes or fragment state carries over from one
    // split to the next.
    WebSocketFrames frames(kLimit);
    QList<WebSocketFrames::Message> out;
    for (QByteArrayView chunk : chunks)
        out += frames.feed(chunk);
    return out;
}

void expectMessages(const QList<WebSocketFrames::Message>& actual, const QList<Expected>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << "message " << i;
        // A failure's payload only says why, for the log.
        if (expected[i].kind != Kind::Failed) {
            EXPECT_EQ(actual[i].payload, expected[i].payload) << "message " << i;
        }
        EXPECT_EQ(actual[i].code, expected[i].code) << "message " << i;
    }
}

struct FramesCase {
    const char* what;
    QByteArray bytes;
    QList<Expected> messages;
};

class Frames : public ::testing::TestWithParam<FramesCase> {};

const QByteArray kHello = "hello";
const Expected kHelloText{Kind::Text, kHello};

} // namespace

TEST_P(Frames, GiveTheSameMessagesHoweverTheBytesAreSplit)
{
    const QByteArrayView bytes(GetParam().bytes);
    {
        SCOPED_TRACE("whole");
        expectMessages(read({bytes}), GetParam().messages);
    }
    // Tries every two-piece split, from one byte in the first piece to one byte in the second.
    for (qsizetype split = 1; split < bytes.size(); ++split) {
        SCOPED_TRACE(::testing::Message() << "split at " << split);
        expectMessages(read({bytes.first(split), bytes.sliced(split)}), GetParam().messages);
    }
    QList<QByteArrayView> single;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        single.append(bytes.sliced(i, 1));
    SCOPED_TRACE("byte by byte");
    expectMessages(read(single), GetParam().messages);
}

// Where a close or a failure comes first, later frames in the same bytes yield nothing; frames
// read before a failure are still returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, Frames,
    ::testing::Values(
        FramesCase{"a text and a binary", clientText(kHello) + clientFrame(0x2, QByteArray("\x00\x01", 2)),
                   {kHelloText, {Kind::Binary, QByteArray("\x00\x01", 2)}}},
        FramesCase{"an empty text", clientText({}), {{Kind::Text, {}}}},
        FramesCase{"text in three fragments", clientText("he", {.fin = false}) + clientFrame(0x0, "l", {.fin = false}) + clientFrame(0x0, "lo"),
                   {kHelloText}},
        FramesCase{"a character split between fragments", clientText("\xe4", {.fin = false}) + clientFrame(0x0, "\xb8\xad"),
                   {{Kind::Text, "\xe4\xb8\xad"}}},
        FramesCase{"a ping between fragments",
                   clientText("he", {.fin = false}) + clientFrame(0x9, "p") + clientFrame(0x0, "llo"),
                   {{Kind::Ping, "p"}, kHelloText}},
        FramesCase{"a pong", clientFrame(0xA, "p"), {{Kind::Pong, "p"}}},
        FramesCase{"a ping of 125 bytes", clientFrame(0x9, QByteArray(125, 'p')), {{Kind::Ping, QByteArray(125, 'p')}}},
        FramesCase{"a close with a code and reason", clientFrame(0x8, closePayload(1000, "bye")) + clientText(kHello),
                   {{Kind::Close, "bye", 1000}}},
        FramesCase{"a close without a code", clientFrame(0x8, {}), {{Kind::Close, {}, WebSocketFrames::kNoStatus}}},
        FramesCase{"a close with an application code", clientFrame(0x8, closePayload(4001)), {{Kind::Close, {}, 4001}}},

        FramesCase{"an unmasked text", clientText(kHello, {.masked = false}) + clientText(kHello), {{Kind::Failed, {}, 1002}}},
        FramesCase{"an unmasked ping", clientFrame(0x9, {}, {.masked = false}), {{Kind::Failed, {}, 1002}}},
        FramesCase{"an unmasked fragment", clientText("he", {.fin = false}) + clientFrame(0x0, "llo", {.masked = false}),
                   {{Kind::Failed, {}, 1002}}},
        FramesCase{"a reserved bit", clientText(kHello, {.reserved = 0x40}), {{Kind::Failed, {}, 1002}}},
        FramesCase{"the last reserved bit", clientText(kHello, {.reserved = 0x10}), {{Kind::Failed, {}, 1002}}},
        FramesCase{"an unknown data opcode", clientFrame(0x3, kHello), {{Kind::Failed, {}, 1002}}},
        FramesCase{"an unknown control opcode", clientFrame(0xB, kHello), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a ping of 126 bytes", clientFrame(0x9, QByteArray(126, 'p')), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a fragmented ping", clientFrame(0x9, "p", {.fin = false}), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a continuation of nothing", clientFrame(0x0, kHello), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a text inside a text", clientText("he", {.fin = false}) + clientText(kHello), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a close of one byte", clientFrame(0x8, "\x03"), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a close with code 1005", clientFrame(0x8, closePayload(1005)), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a close with code 999", clientFrame(0x8, closePayload(999)), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a close with code 5000", clientFrame(0x8, closePayload(5000)), {{Kind::Failed, {}, 1002}}},
        FramesCase{"a close reason not UTF-8", clientFrame(0x8, closePayload(1000, "\xff")), {{Kind::Failed, {}, 1007}}},
        FramesCase{"an invalid byte", clientText("\xff") + clientText(kHello), {{Kind::Failed, {}, 1007}}},
        FramesCase{"an overlong slash", clientText("\xc0\xaf"), {{Kind::Failed, {}, 1007}}},
        FramesCase{"a surrogate", clientText("\xed\xa0\x80"), {{Kind::Failed, {}, 1007}}},
        FramesCase{"a code point past U+10FFFF", clientText("\xf4\x90\x80\x80"), {{Kind::Failed, {}, 1007}}},
        FramesCase{"a character cut at the end", clientText("a\xe4\xb8"), {{Kind::Failed, {}, 1007}}},
        FramesCase{"good frames before a bad one", clientText(kHello) + clientText(kHello, {.masked = false}),
                   {kHelloText, {Kind::Failed, {}, 1002}}}),
    [](const auto& info) {
        // Turns each case's description into a test name, replacing every character that is not a
        // letter or digit with an underscore, since gtest accepts only such characters in names.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(FrameSizes, EveryLengthEncodingReadsBackWholeOrByteByByte)
{
    // 125 is the largest 7-bit length, 126 and 65535 bound the 16-bit form, and 65536 is the first
    // size that needs the 64-bit form.
    for (const qsizetype size : {0, 125, 126, 65535, 65536}) {
        SCOPED_TRACE(size);
        QByteArray payload(size, 'a');
        // A repeating byte pattern, so a shifted or dropped byte changes the payload instead of
        // matching a run of the same letter.
        for (qsizetype i = 0; i < size; ++i)
            payload[i] = char(i % 251);
        const QByteArray frame = clientFrame(0x2, payload);
        expectMessages(read({frame}), {{Kind::Binary, payload}});
        QList<QByteArrayView> single;
        for (qsizetype i = 0; i < frame.size(); ++i)
            single.append(QByteArrayView(frame).sliced(i, 1));
        expectMessages(read(single), {{Kind::Binary, payload}});
    }
}

TEST(FrameSizes, AMessageOverTheLimitFailsAtItsHeader)
{
    struct Case {
        const char* what;
        qint64 limit;
        QList<QByteArray> frames;
    };
    const Case cases[] = {
        {"one frame", 125, {clientText(QByteArray(126, 'x'))}},
        {"fragments adding up", 200, {clientText(QByteArray(120, 'x'), {.fin = false}), clientFrame(0x0, QByteArray(81, 'x'))}},
        {"a 64-bit length", kLimit, {clientFrame(0x2, QByteArray(kLimit + 1, 'x'))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebSocketFrames frames(c.limit);
        QList<WebSocketFrames::Message> out;
        // Every frame but the last is fed whole; in the fragment case the first 120 bytes are
        // still within the limit.
        for (qsizetype i = 0; i + 1 < c.frames.size(); ++i)
            out += frames.feed(c.frames[i]);
        // Only the last frame's header: the verdict comes before its payload.
        const QByteArray& last = c.frames.last();
        // Client frames are masked, so the header is 2 bytes plus the extended length plus 4 mask
        // bytes: 14 for length code 127, 8 for 126, and 6 otherwise.
        const qsizetype header = (quint8(last[1]) & 0x7F) == 127 ? 14 : (quint8(last[1]) & 0x7F) == 126 ? 8 : 6;
        out += frames.feed(QByteArrayView(last).first(header));
        expectMessages(out, {{Kind::Failed, {}, WebSocketFrames::kTooBig}});
        // After the verdict the reader counts as finished and reads nothing more.
        EXPECT_TRUE(frames.isFinished());
    }
    // A message of exactly the limit is accepted, so the limit is inclusive.
    WebSocketFrames exact(126);
    expectMessages(exact.feed(clientText(QByteArray(126, 'x'))), {{Kind::Text, QByteArray(126, 'x')}});
}

TEST(FrameSizes, ALengthWithTheTopBitSetIsRefused)
{
    // 0x82 is a final binary frame and 0xff sets the mask bit with length code 127, so the eight
    // bytes after it form a 64-bit length whose top bit is set.
    QByteArray frame("\x82\xff\x80\x00\x00\x00\x00\x00\x00\x01", 10);
    WebSocketFrames frames(kLimit);
    expectMessages(frames.feed(frame), {{Kind::Failed, {}, WebSocketFrames::kProtocolError}});
}

TEST(FrameReader, ReadsNothingAfterAFailure)
{
    WebSocketFrames frames(kLimit);
    expectMessages(frames.feed(clientText(kHello, {.masked = false})), {{Kind::Failed, {}, 1002}});
    // Valid input after a failure gives no messages at all.
    EXPECT_TRUE(frames.feed(clientText(kHello)).isEmpty());
}

TEST(FrameWriter, WritesOneUnmaskedFrameWithTheShortestLength)
{
    struct Case {
        qsizetype size;
        QByteArray header;
    };
    const Case cases[] = {
        {0, QByteArray("\x82\x00", 2)},
        {125, QByteArray("\x82\x7d", 2)},
        {126, QByteArray("\x82\x7e\x00\x7e", 4)},
        {65535, QByteArray("\x82\x7e\xff\xff", 4)},
        {65536, QByteArray("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray payload(c.size, 'z');
        // Server frames carry no mask: 0x82 is a final binary frame, 0x7e is followed by a 16-bit
        // length, and 0x7f by a 64-bit length.
        EXPECT_EQ(WebSocketFrames::encode(Opcode::Binary, payload), c.header + payload);
    }
    // 0x81 is a final text frame and 0x02 is its unmasked length.
    EXPECT_EQ(WebSocketFrames::encode(Opcode::Text, "hi"), QByteArray("\x81\x02hi"));
}

TEST(FrameWriter, CutsALongCloseReasonOnACharacterBoundary)
{
    // 124 bytes, one more than fits beside the code, and the 123rd byte is
    // inside a character: the reason keeps 121 bytes.
    const QByteArray reason = "a" + QString(41, QChar(0x4e2d)).toUtf8();
    const QByteArray frame = WebSocketFrames::encodeClose(4001, reason);
    // 0x88 is a final close frame, 0x7b is 123 (2 code bytes plus 121 reason bytes), and 0x0fa1 is
    // 4001 in big-endian order.
    EXPECT_EQ(frame.left(4), QByteArray("\x88\x7b\x0f\xa1"));
    EXPECT_EQ(frame.mid(4), reason.left(121));
    EXPECT_TRUE(QByteArrayView(frame.mid(4)).isValidUtf8());
}

TEST(WebSocketFramesCap, AReadTakesAtMostItsShareOfFramesAndKeepsTheRestInOrder)
{
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += clientText(QByteArray::number(i));
    // Feeding with a cap of 16 returns at most 16 messages per call and keeps the rest for later
    // calls.
    WebSocketFrames frames(kLimit);
    QList<QByteArray> texts;
    QList<bool> more;
    // The two empty chunks add no bytes; they only take the frames left over from earlier calls.
    for (QByteArrayView chunk : {QByteArrayView(bytes), QByteArrayView(), QByteArrayView()}) {
        for (const WebSocketFrames::Message& message : frames.feed(chunk, 16))
            texts.append(message.payload);
        more.append(frames.hasMore());
    }
    ASSERT_EQ(texts.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(texts[i], QByteArray::number(i));
    // 40 frames at 16 a call leave 24, then 8, then none, so hasMore reads true, true, false.
    EXPECT_EQ(more, (QList<bool>{true, true, false}));
}

// The request framing a link is held to, judged on the bytes as they come:
// whole or one byte at a time, the verdict is the same.
#include "devserver/HttpFraming.h"

#include <gtest/gtest.h>

#include <cctype>

using devserver::HttpFraming;

namespace {

// The body limit is given to every HttpFraming. Content-Length 1001, and a chunk size of 0x3e9 =
// 1001, are one byte over it.
constexpr qint64 kMaxBody = 1000;

// One case holds its bytes and the expected state, refusal status and number of completed
// requests. The status is 0 whenever the state is not Refused.
struct FramingCase {
    const char* what;
    QByteArray bytes;
    HttpFraming::State state;
    int status;   // of a refusal
    int requests; // read whole
};

// Feeds the bytes either in one call or one byte per call, so every split point between calls is
// exercised. The framing is returned by value so its state can be read afterwards.
HttpFraming feedAll(const QByteArray& bytes, bool byteByByte)
{
    HttpFraming framing(kMaxBody);
    if (!byteByByte) {
        framing.feed(bytes);
        return framing;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i)
        framing.feed(QByteArrayView(bytes).sliced(i, 1));
    return framing;
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

// A minimal complete request. Appended to another case, it shows that framing returns to Idle and
// counts the next request.
const QByteArray kGet = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";

} // namespace

// Each case runs both ways. Equal state, status and count prove the verdict does not depend on
// where the bytes were split.
TEST_P(Framing, GivesTheSameVerdictWholeOrByteByByte)
{
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
        const HttpFraming framing = feedAll(GetParam().bytes, byteByByte);
        EXPECT_EQ(framing.state(), GetParam().state);
        EXPECT_EQ(framing.refusalStatus(), GetParam().status);
        EXPECT_EQ(framing.completedRequests(), GetParam().requests);
    }
}

// In the chunked case the sizes are 3 and hex a = 10. The extension ";x=1" is ignored, "Chunked"
// is matched case-insensitively, and a trailer line ends the request. Bytes after an Upgrade
// header are not parsed as HTTP. An oversized length is refused with 413 even before its headers
// end. A line longer than kMaxLineBytes gets 431 as a header and 414 as a request line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    ::testing::Values(
        FramingCase{"two requests", kGet + kGet, HttpFraming::State::Idle, 0, 2},
        FramingCase{"half a request", "GET /a HTTP/1.1\r\nHo", HttpFraming::State::InRequest, 0, 0},
        FramingCase{"a body by length", "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + kGet, HttpFraming::State::Idle, 0, 2},
        FramingCase{"chunks with an extension and a trailer",
                    "POST /a HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=1\r\nabc\r\na\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
                    HttpFraming::State::Idle, 0, 1},
        FramingCase{"bare line feeds", "GET /a HTTP/1.0\nHost: x\n\n", HttpFraming::State::Idle, 0, 1},
        FramingCase{"an upgrade", "GET /ws HTTP/1.1\r\nUpgrade: WebSocket\r\n\r\n\x81\x85", HttpFraming::State::Upgraded, 0, 1},
        FramingCase{"a body over the limit", "POST /a HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", HttpFraming::State::Refused, 413, 0},
        FramingCase{"a huge length", "POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n", HttpFraming::State::Refused, 413, 0},
        FramingCase{"two different lengths", "POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"chunks over the limit", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n", HttpFraming::State::Refused, 413, 0},
        FramingCase{"a chunk size that is no number", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a chunk longer than declared", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a request line without a version", "GET /a\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a header without a colon", "GET /a HTTP/1.1\r\nHost\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a carriage return inside a line", "GET /a HTTP/1.1\r\nA: b\rc\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a NUL", QByteArray("GET /a\0", 7), HttpFraming::State::Refused, 400, 0},
        FramingCase{"a blank line first", "\r\nGET /a HTTP/1.1\r\n\r\n", HttpFraming::State::Refused, 400, 0},
        FramingCase{"a long header line", "GET /a HTTP/1.1\r\nA: " + QByteArray(HttpFraming::kMaxLineBytes, 'x'), HttpFraming::State::Refused, 431, 0},
        FramingCase{"a long request line", "GET /" + QByteArray(HttpFraming::kMaxLineBytes, 'x'), HttpFraming::State::Refused, 414, 0},
        FramingCase{"a gzip transfer coding", "POST /a HTTP/1.1\r\nTransfer-Encoding: gzip\r\n", HttpFraming::State::Refused, 501, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and '_', so every other character becomes '_'.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Bytes that cannot start a request refuse the link. Refused is final: a valid request fed
// afterwards still yields Refused and is never counted.
TEST(Framing, NothingIsReadAfterARefusal)
{
    HttpFraming framing(kMaxBody);
    EXPECT_EQ(framing.feed("\x16\x03\x01"), HttpFraming::State::Refused);
    EXPECT_EQ(framing.feed(kGet), HttpFraming::State::Refused);
    EXPECT_EQ(framing.completedRequests(), 0);
}

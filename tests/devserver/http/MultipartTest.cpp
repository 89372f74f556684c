/*
 * Checks Multipart::parse, which splits a multipart/form-data body on a given boundary into
 * ordered parts, each with a name, an optional file name, a content type and raw bytes. Also
 * checks Multipart::boundaryOf, which takes the boundary out of a Content-Type value or gives
 * none. The body helper builds well-formed bodies for the positive tests. Two parameterised suites
 * list malformed bodies, each of which must throw ApiError with code 400, and Content-Type values
 * paired with the boundary expected. Limits are tested at their edges: 16 parts pass and 17 throw,
 * a header block over 1 KiB throws, and a 71-character boundary gives none.
 */
#include "devserver/ApiError.h"
#include "devserver/Multipart.h"

#include <gtest/gtest.h>

using devserver::ApiError;
using devserver::Multipart;

namespace {

// Each part is preceded by "--boundary" and a CRLF and followed by a CRLF, and the close delimiter
// ends the body. For example, one part "P" with "XyZ" gives "--XyZ\r\nP\r\n--XyZ--\r\n". The tests
// expect the CRLF before a delimiter not to be part of the data.
QByteArray body(const QList<QByteArray>& parts, const QByteArray& boundary = "XyZ")
{
    QByteArray out;
    for (const QByteArray& part : parts)
        out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

} // namespace

TEST(Multipart, ReadsFieldsAndFilePartsInOrder)
{
    // The file part's bytes contain a CRLF followed by "--not-a-boundary". Only a line starting
    // "--XyZ" delimits, so this must stay in the data. The part's Content-Type is reported as
    // written.
    const QByteArray data = body({
        "Content-Disposition: form-data; name=\"roomId\"\r\n\r\n42",
        "Content-Disposition: form-data; name=\"picFiles\"; filename=\"living.png\"\r\n"
        "Content-Type: multipart/form-data\r\n\r\n\x89PNG\r\n--not-a-boundary",
    });
    const auto parts = Multipart::parse(data, "XyZ");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].name, "roomId");
    EXPECT_FALSE(parts[0].fileName.has_value());
    EXPECT_EQ(parts[0].data, "42");
    EXPECT_EQ(parts[1].name, "picFiles");
    EXPECT_EQ(parts[1].fileName.value(), "living.png");
    EXPECT_EQ(parts[1].contentType, "multipart/form-data");
    EXPECT_EQ(parts[1].data, QByteArray("\x89PNG\r\n--not-a-boundary"));
}

TEST(Multipart, ReadsQuotedParametersWithSeparatorsAndEscapes)
{
    // The header name is lower case, the filename parameter comes before name, and it holds a
    // quoted ";" and backslash-escaped quotes that must be unescaped.
    const auto parts = Multipart::parse(
        body({"content-disposition: form-data; filename=\"a;b \\\"c\\\".png\"; name=\"x\"\r\n\r\n"}), "XyZ");
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "x");
    EXPECT_EQ(parts[0].fileName.value(), "a;b \"c\".png");
    EXPECT_TRUE(parts[0].data.isEmpty());
}

TEST(Multipart, AcceptsAnEmptyBodyListAndAnEpilogue)
{
    // A lone close delimiter without a trailing CRLF yields no parts, and any text after the close
    // delimiter is ignored.
    EXPECT_TRUE(Multipart::parse("--XyZ--", "XyZ").isEmpty());
    EXPECT_EQ(Multipart::parse(body({"Content-Disposition: form-data; name=\"a\"\r\n\r\n1"}) + "trailing words", "XyZ").size(), 1);
}

struct MalformedCase {
    const char* what;
    QByteArray data;
};

class MultipartMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MultipartMalformed, IsRefusedAsBadInput)
{
    // FAIL is reached only when parse returns. An exception other than ApiError leaves the test
    // body and fails the test as well.
    try {
        Multipart::parse(GetParam().data, "XyZ");
        FAIL() << GetParam().what << " was accepted";
    } catch (const ApiError& error) {
        // The test expects every malformed body to be reported as a 400.
        EXPECT_EQ(error.code(), 400) << GetParam().what;
    }
}

// Each case differs from a valid single-part body in one respect, named by its label.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MultipartMalformed,
    ::testing::Values(
        MalformedCase{"no closing delimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"},
        MalformedCase{"a preamble", "hello\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"another boundary", "--Other\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--Other--"},
        MalformedCase{"no blank line after headers", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n--XyZ--"},
        MalformedCase{"a part without a name", "--XyZ\r\nContent-Disposition: form-data\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"an empty name", "--XyZ\r\nContent-Disposition: form-data; name=\"\"\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"a disposition other than form-data",
                      "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"no disposition", "--XyZ\r\nContent-Type: text/plain\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"two names", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"; name=\"b\"\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"an unclosed quote", "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"a header line ending in a bare LF",
                      "--XyZ\nContent-Disposition: form-data; name=\"a\"\nX: y\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"headers over 1 KiB",
                      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\nX-Pad: " + QByteArray(1100, 'p')
                          + "\r\n\r\n1\r\n--XyZ--"},
        MalformedCase{"a name outside UTF-8", "--XyZ\r\nContent-Disposition: form-data; name=\"\xff\"\r\n\r\n1\r\n--XyZ--"}));

TEST(Multipart, RefusesMoreThanSixteenParts)
{
    QList<QByteArray> parts;
    // Seventeen parts named f0 to f16.
    for (int i = 0; i < 17; ++i)
        parts.append("Content-Disposition: form-data; name=\"f" + QByteArray::number(i) + "\"\r\n\r\nx");
    EXPECT_THROW(Multipart::parse(body(parts), "XyZ"), ApiError);
    parts.removeLast();
    // With the seventeenth removed, all 16 parts are returned.
    EXPECT_EQ(Multipart::parse(body(parts), "XyZ").size(), 16);
}

struct BoundaryCase {
    QByteArray contentType;
    std::optional<QByteArray> boundary;
};

class MultipartBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(MultipartBoundary, IsTakenFromTheContentType)
{
    EXPECT_EQ(Multipart::boundaryOf(GetParam().contentType), GetParam().boundary) << GetParam().contentType.constData();
}

// Type and parameter names match regardless of case, and a quoted boundary is unquoted. No
// boundary comes back for another subtype, an empty value, a quote inside an unquoted value, or a
// value of 71 characters.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, MultipartBoundary,
    ::testing::Values(BoundaryCase{"multipart/form-data; boundary=abc123", QByteArray("abc123")},
                      BoundaryCase{"Multipart/Form-Data; charset=utf-8; Boundary=\"a'b(c)\"", QByteArray("a'b(c)")},
                      BoundaryCase{"multipart/form-data", std::nullopt},
                      BoundaryCase{"multipart/mixed; boundary=abc", std::nullopt},
                      BoundaryCase{"multipart/form-data; boundary=", std::nullopt},
                      BoundaryCase{"multipart/form-data; boundary=a\"b", std::nullopt},
                      BoundaryCase{"multipart/form-data; boundary=" + QByteArray(71, 'a'), std::nullopt}));

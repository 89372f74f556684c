/*
 * Tests for FormCodec. parse splits form text on '&', turns percent escapes and '+' into UTF-8
 * text, and keeps the fields in order. encode's output must parse back to the same list. Malformed
 * text, a key that is empty or too many fields throw ApiError; the malformed cases carry code 400.
 */
#include "devserver/ApiError.h"
#include "devserver/FormCodec.h"

#include <gtest/gtest.h>

using devserver::ApiError;
using devserver::FormCodec;

TEST(FormCodec, DecodesEscapesPlusSignsAndUtf8)
{
    // Escaped '&' and '=' stay literal inside a key or a value. Both "empty=" and a bare "flag"
    // read as a null value.
    const auto fields = FormCodec::parse("nickname=%E5%B0%8F+%E7%BA%A2&a%26b=c%3Dd&empty=&flag");
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], qMakePair(QString("nickname"), QString::fromUtf8("小 红")));
    EXPECT_EQ(fields[1], qMakePair(QString("a&b"), QString("c=d")));
    EXPECT_EQ(fields[2], qMakePair(QString("empty"), QString()));
    EXPECT_EQ(fields[3], qMakePair(QString("flag"), QString()));
}

TEST(FormCodec, SkipsEmptyPiecesAndReadsNothingFromNothing)
{
    EXPECT_TRUE(FormCodec::parse("").isEmpty());
    // Empty pieces between '&' are skipped, so only a=1 remains.
    EXPECT_EQ(FormCodec::parse("&&a=1&").size(), 1);
}

TEST(FormCodec, EncodedFieldsReadBackUnchanged)
{
    // The values hold '+', '&', '=' and a literal "%41". encode must escape '%' itself, or parse
    // would read "%41" back as an escape.
    const QList<QPair<QString, QString>> fields{{"title", QString::fromUtf8("早安 + 晚安 & 你好=?")}, {"x", "%41"}};
    EXPECT_EQ(FormCodec::parse(FormCodec::encode(fields)), fields);
}

class FormCodecMalformed : public ::testing::TestWithParam<QByteArray> {};

TEST_P(FormCodecMalformed, IsRefusedAsBadInput)
{
    try {
        FormCodec::parse(GetParam());
        FAIL() << GetParam().constData() << " was accepted";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), 400);
    }
}

// The cases are a bad hex digit, an escape cut short, bytes that are not UTF-8, an empty key, and
// a multibyte UTF-8 sequence cut off at the end of a value or a key.
INSTANTIATE_TEST_SUITE_P(Texts, FormCodecMalformed,
                         ::testing::Values(QByteArray("a=%zz"), QByteArray("a=%4"), QByteArray("a=%"),
                                           QByteArray("a=%ff%fe"), QByteArray("=value"), QByteArray("%C3%28=1"),
                                           // UTF-8 cut short at the end of a value or a key
                                           QByteArray("a=%C3"), QByteArray("a=%E6%96"), QByteArray("%C3=1&b=2")));

TEST(FormCodec, RefusesMoreThanSixtyFourFields)
{
    QByteArray text;
    // This builds 65 fields with a trailing '&'. The empty last piece is skipped, so 65 fields are
    // counted, one over the limit of 64.
    for (int i = 0; i < 65; ++i)
        text += "f" + QByteArray::number(i) + "=1&";
    EXPECT_THROW(FormCodec::parse(text), ApiError);
}

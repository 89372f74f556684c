/*
 * Checks BLString's text helpers against fixed inputs: digests, Base64 and percent coding, JSON
 * parsing, trimming, number and mobile checks, count and clock texts, escape removal and text
 * measuring. Most tests loop over tables of inputs and expected outputs. Each failing case streams
 * its input into the failure message, so the message names the case. An absent result is checked
 * with has_value() on the returned optional, or as an empty QString where the helper returns plain
 * text.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "BLCore/NSString+BL.h"
#include "FoundationTestSupport.h"

namespace {

// One input paired with the exact text the helper must return; the digest, URL and escape tables
// share it.
struct TextCase {
    QString input;
    QString expected;
};

// The cases are ASCII text, empty text, text with an inner zero and one CJK character.
// QString::fromUtf8 is given an explicit length of 3, which keeps the zero inside the string, so
// the case checks how hashing treats an inner zero rather than the string ending early.
TEST(StringDigests, Md5IsLowerCaseHexOfUtf8BytesUpToFirstZero)
{
    const TextCase cases[] = {
        {QStringLiteral("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72")},
        {QStringLiteral(""), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")},
        {QString::fromUtf8("a\0b", 3), QStringLiteral("0cc175b9c0f1b6a831c399e269772661")},
        {QStringLiteral("中"), QStringLiteral("aed1dfbc31703955e64806b799b67645")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLString::md5String(c.input), c.expected) << c.input.toStdString();
}

TEST(StringDigests, Md5OfTextWithoutUtf8FormIsEmpty)
{
    // 0xD800 is a high surrogate with no partner, and 0xDC00 is a low surrogate after a plain
    // letter. Neither string has a valid UTF-8 form, so the digest must be an empty QString.
    EXPECT_EQ(BLString::md5String(QString(QChar(0xD800))), QString());
    EXPECT_EQ(BLString::md5String(QStringLiteral("a") + QChar(0xDC00)), QString());
}

TEST(StringDigests, Sha1IsLowerCaseHex)
{
    EXPECT_EQ(BLString::shaString(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST(StringBase64, EncodesStandardPaddedBase64)
{
    EXPECT_EQ(BLString::base64EncodeToString(QStringLiteral("hello")), QStringLiteral("aGVsbG8="));
    // Encoding works on UTF-8 bytes. The two CJK characters are six bytes, which fill exactly two
    // 3-byte groups, so the result is eight characters with no padding.
    EXPECT_EQ(BLString::base64EncodeToData(QStringLiteral("中文")), QByteArray("5Lit5paH"));
}

TEST(StringBase64, DecodesOnlyStrictBase64)
{
    EXPECT_EQ(BLString::base64DecodeToString(QStringLiteral("aGVsbG8=")), QStringLiteral("hello"));
    // Empty input decodes to an empty array that is still present, unlike the refused inputs
    // below.
    EXPECT_EQ(BLString::base64DecodeToData(QStringLiteral("")), QByteArray(""));
    // Refused: missing padding, an inner space, characters outside the alphabet, a line break, and
    // a non-ASCII character after otherwise valid text.
    const QString refused[] = {QStringLiteral("aGVsbG8"), QStringLiteral("aGV sbG8="), QStringLiteral("!!!!"),
                               QStringLiteral("aGVs\nbG8="), QStringLiteral("5Lit5paH中")};
    for (const QString& text : refused)
        EXPECT_FALSE(BLString::base64DecodeToData(text).has_value()) << text.toStdString();
}

TEST(StringBase64, DecodedBytesThatAreNotUtf8GiveNoString)
{
    // /w== decodes to the single byte 0xFF, which can't start a UTF-8 sequence. The data decoder
    // returns it, but the string decoder gives no value.
    EXPECT_EQ(BLString::base64DecodeToData(QStringLiteral("/w==")), QByteArray("\xff"));
    EXPECT_FALSE(BLString::base64DecodeToString(QStringLiteral("/w==")).has_value());
}

TEST(StringUrl, EncodesEverythingButUnreservedCharacters)
{
    // Only letters, digits and -._~ stay as they are; reserved characters such as / and & are
    // escaped too. Non-ASCII text is escaped byte by byte from its UTF-8 form, so one CJK
    // character becomes three escapes.
    const TextCase cases[] = {
        {QStringLiteral("a b&c=d/e"), QStringLiteral("a%20b%26c%3Dd%2Fe")},
        {QStringLiteral("-._~"), QStringLiteral("-._~")},
        {QStringLiteral("!*'();:@&=+$,/?%#[]"),
         QStringLiteral("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D")},
        {QStringLiteral("中"), QStringLiteral("%E4%B8%AD")},
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLString::urlEncode(c.input), c.expected) << c.input.toStdString();
}

TEST(StringUrl, DecodeKeepsPlusAndRefusesBrokenEscapes)
{
    // A plus stays a plus; unlike form decoding, it does not become a space.
    EXPECT_EQ(BLString::urlDecode(QStringLiteral("a%20b+c")), QStringLiteral("a b+c"));
    EXPECT_EQ(BLString::urlDecode(QStringLiteral("%E4%B8%AD")), QStringLiteral("中"));
    EXPECT_EQ(BLString::urlDecode(BLString::urlEncode(QStringLiteral("a b&中"))), QStringLiteral("a b&中"));
    // Refused in turn: non-hex digits, a lone lead byte of a multibyte sequence, a trailing %, an
    // escape with one digit, and a byte that is not valid UTF-8.
    for (const char* text : {"%zz", "%E4", "abc%", "%4", "%FF"})
        EXPECT_FALSE(BLString::urlDecode(QString::fromLatin1(text)).has_value()) << text;
}

TEST(StringJson, ParsesTopLevelObjectsAndArraysOnly)
{
    const auto object = BLString::dictionary(QStringLiteral(R"({"a":1,"b":"x"})"));
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->toObject().value(QStringLiteral("b")).toString(), QStringLiteral("x"));
    // The result holds either an object or an array, read back through toObject() or toArray().
    const auto array = BLString::dictionary(QStringLiteral("[1,2]"));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->toArray().size(), 2);
    // Scalars, empty text, truncated JSON, bare words and null all give no value.
    for (const char* text : {"\"str\"", "12", "nope", "", "{\"a\":", "null"})
        EXPECT_FALSE(BLString::dictionary(QString::fromLatin1(text)).has_value()) << text;
}

TEST(StringTests, ContainmentIsLiteralAndCaseSensitive)
{
    EXPECT_TRUE(BLString::isContain(QStringLiteral("abc"), QStringLiteral("b")));
    EXPECT_FALSE(BLString::isContain(QStringLiteral("abc"), QStringLiteral("B")));
    // The needle is matched literally, not as a pattern, so a.c does not contain two dots. An
    // empty needle counts as not contained.
    EXPECT_FALSE(BLString::isContain(QStringLiteral("a.c"), QStringLiteral("..")));
    EXPECT_FALSE(BLString::isContain(QStringLiteral("abc"), QString()));
}

TEST(StringTrim, TrimsWhiteSpaceAndLineBreaks)
{
    // This helper trims only the ends and keeps the inner space. trimAllSpaceForString below
    // removes every whitespace character, inner ones included. Both turn a null string into an
    // empty one.
    EXPECT_EQ(BLString::trimStringReturnEmptyStringIfNil(QStringLiteral(" \t a b \n")), QStringLiteral("a b"));
    EXPECT_EQ(BLString::trimStringReturnEmptyStringIfNil(QString()), QStringLiteral(""));
    EXPECT_EQ(BLString::trimAllSpaceForString(QStringLiteral(" 138 0013 8000 ")), QStringLiteral("13800138000"));
    EXPECT_EQ(BLString::trimAllSpaceForString(QStringLiteral("\n1 2\t")), QStringLiteral("12"));
    EXPECT_EQ(BLString::trimAllSpaceForString(QString()), QStringLiteral(""));
}

TEST(StringNumbers, PureNumberIsOneIntegerWithOptionalSignAndBlanks)
{
    // One sign and blanks at the ends are allowed. A lone sign, a decimal point, a letter or a
    // blank between digits makes the text false.
    const std::pair<const char*, bool> cases[] = {
        {"123", true}, {" -12", true}, {"+5", true}, {"12 ", true}, {"12a", false},
        {"", false},   {"-", false},   {"1.5", false}, {"a1", false}, {"1 2", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BLString::isNSStringPureNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(StringNumbers, ExtractsEveryDigitRunInOrder)
{
    // Digit runs are joined in order with nothing between them; text with no digits gives an empty
    // string, not an absent one.
    EXPECT_EQ(BLString::extractNumberFromString(QStringLiteral("138-0013 8000")), QStringLiteral("13800138000"));
    EXPECT_EQ(BLString::extractNumberFromString(QStringLiteral("a1b22c333")), QStringLiteral("122333"));
    EXPECT_EQ(BLString::extractNumberFromString(QStringLiteral("abc")), QStringLiteral(""));
}

TEST(StringMobile, AcceptsTheMainlandMobileRanges)
{
    // Exactly eleven ASCII digits are required, with no blank or comma. Among the listed prefixes,
    // 13, 150, 176, 189 and 170 followed by 1 or 5 pass. 148, 154, 174, 175 and 170 followed by 3,
    // 4 or 6 fail.
    const std::pair<const char*, bool> cases[] = {
        {"13812345678", true},  {"15012345678", true},  {"17012345678", true}, {"17512345678", false},
        {"17612345678", true},  {"18912345678", true},  {"17052345678", true}, {"14812345678", false},
        {"15412345678", false}, {"17412345678", false}, {"17032345678", false}, {"17042345678", false},
        {"17062345678", false}, {"1381234567", false},  {"138123456789", false}, {"", false},
        {"1381234567a", false}, {" 13812345678", false}, {"1,812345678", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BLString::isValidateMobileNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(StringCount, PlainBelowOneHundredThousandElseTenThousands)
{
    // Non-negative counts from 100000 up are shown in units of ten thousand with one decimal. For
    // example, 123456 becomes 12.3 and 999999 rounds up to 100.0. Negative counts stay plain at
    // any size, as -200000 shows.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},           {-5, "-5"},          {99999, "99999"},           {100000, "10.0万"},
        {123456, "12.3万"}, {999999, "100.0万"}, {-200000, "-200000"},
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(BLString::stringWithCount(count), QString::fromUtf8(expected)) << count;
}

TEST(StringClock, ClockTextsOfWholeSeconds)
{
    // Negative seconds clamp to 00:00:00. Minutes and seconds always take two digits, and hours
    // are not capped at 99: 360000 s gives 100:00:00.
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},        {-5, "00:00:00"},     {59, "00:00:59"},       {60, "00:01:00"},
        {65, "00:01:05"},       {3661, "01:01:01"},   {35999, "09:59:59"},    {36000, "10:00:00"},
        {360000, "100:00:00"},  {3600, "01:00:00"},   {599, "00:09:59"},      {600, "00:10:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(BLString::timeStringForTimeInterval(seconds), QString::fromLatin1(expected)) << seconds;
}

TEST(StringTransfer, RemovesEscapesWithoutLookingAtTheMovedCharacter)
{
    // Backslash escapes lose their backslash and keep the next character as it is. Carriage
    // returns, tabs and vertical tabs are dropped, so \r\n becomes a single \n.
    const TextCase cases[] = {
        {QStringLiteral("a\\/b"), QStringLiteral("a/b")},
        {QStringLiteral("\\\\"), QStringLiteral("\\")},
        {QStringLiteral("\r\n"), QStringLiteral("\n")},
        {QStringLiteral("a\tb\vc"), QStringLiteral("abc")},
        {QStringLiteral("{\\\"picUrl\\\":\\\"x.png\\\"}"), QStringLiteral("{\"picUrl\":\"x.png\"}")},
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLString::trimTransferString(c.input), c.expected) << c.input.toStdString();
}

TEST(StringSize, TextWrapsWithinTheMaximumWidth)
{
    // A two-character line must have positive size within the 200-point limit. Sixty characters
    // must stay within the same width and wrap to more than twice the one-line height.
    const QSizeF one = BLString::sizeWithSystemFontOfSize(QStringLiteral("评论"), 14, 200);
    EXPECT_GT(one.width(), 0);
    EXPECT_LE(one.width(), 200);
    EXPECT_GT(one.height(), 0);
    const QSizeF many = BLString::sizeWithSystemFontOfSize(QString(60, QChar(u'评')), 14, 200);
    EXPECT_LE(many.width(), 200);
    EXPECT_GT(many.height(), one.height() * 2);
}

} // namespace

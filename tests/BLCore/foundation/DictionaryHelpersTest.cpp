/*
 * Checks the typed getters that read server dictionaries, the JSON text helpers for dictionaries
 * and arrays, the MD5 helper, and the kind tests on JSON values. Every getter test reads the same
 * dictionary, parsed by QJsonDocument. Its keys cover null, the literal text "<null>", missing
 * keys, mixed text such as "12abc", numbers beyond the 64-bit range and booleans. One table per
 * getter then shows how each kind of input becomes a string, integer, double, bool or optional.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

#include "BLCore/NSArray+BL.h"
#include "BLCore/NSData+BL.h"
#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSObject+BL.h"
#include "FoundationTestSupport.h"

namespace {

// A server dictionary as the JSON reader makes it.
QJsonObject serverDictionary()
{
    // bigId is 2^53 + 1, which a double cannot hold, so the exact digits expected for it below
    // show it is kept as a 64-bit integer. huge and hugeNegative are 20-digit texts, past the
    // qint64 range on either side.
    return QJsonDocument::fromJson(R"({
        "null": null, "nullText": "<null>", "empty": "", "twelve": 12, "half": 12.5,
        "yes": true, "no": false, "mixed": "12abc", "letters": "abc", "negative": " -7",
        "huge": "99999999999999999999", "hugeNegative": "-99999999999999999999",
        "bigId": 9007199254740993, "list": [], "dict": {}, "weight": "3.5kg",
        "fraction": ".5", "exponent": "1e3x", "YES": "YES", "True": "True", "one": "1",
        "zero": "0", "noText": "no", "two": "2"
    })").object();
}

TEST(DictionaryGetters, StringForKeyTreatsNullAndMissingAsEmpty)
{
    const QJsonObject dict = serverDictionary();
    // null, the text "<null>", a missing key and the empty string all give an empty string.
    // Booleans become "1" and "0", and a list becomes its JSON text.
    const std::pair<const char*, const char*> cases[] = {
        {"null", ""},      {"nullText", ""}, {"missing", ""}, {"empty", ""},   {"twelve", "12"},
        {"half", "12.5"},  {"yes", "1"},     {"no", "0"},     {"letters", "abc"},
        {"bigId", "9007199254740993"},       {"list", "[]"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(BLDictionary::stringForKey(dict, QString::fromLatin1(key)), QString::fromLatin1(expected)) << key;
}

TEST(DictionaryGetters, IntegersReadTheLeadingIntegerAndClamp)
{
    const QJsonObject dict = serverDictionary();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Reading stops at the first non-digit, so "12abc" gives 12 and " -7" skips the space to give
    // -7. Text with no digits gives 0, and out-of-range text clamps to the qint64 limits. 12.5
    // truncates to 12 and true counts as 1. intForKey is held to the same 64-bit values, clamps
    // included.
    const std::pair<const char*, qint64> cases[] = {
        {"mixed", 12},  {"letters", 0},  {"negative", -7}, {"huge", kMax},   {"hugeNegative", kMin},
        {"null", 0},    {"missing", 0},  {"twelve", 12},   {"half", 12},     {"bigId", 9007199254740993LL},
        {"yes", 1},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(BLDictionary::longlongForKey(dict, QString::fromLatin1(key)), expected) << key;
        EXPECT_EQ(BLDictionary::intForKey(dict, QString::fromLatin1(key)), expected) << key;
    }
}

TEST(DictionaryGetters, DoublesReadTheLeadingNumber)
{
    const QJsonObject dict = serverDictionary();
    // As with integers, the leading number is read: "3.5kg" gives 3.5, ".5" needs no leading
    // digit, and "1e3x" keeps its exponent, giving 1000 before the stray letter.
    const std::pair<const char*, double> cases[] = {
        {"weight", 3.5}, {"letters", 0.0}, {"fraction", 0.5}, {"exponent", 1000.0},
        {"half", 12.5},  {"null", 0.0},    {"missing", 0.0},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_DOUBLE_EQ(BLDictionary::doubleForKey(dict, QString::fromLatin1(key)), expected) << key;
}

TEST(DictionaryGetters, BoolIsTrueForOneTrueAndYesOnly)
{
    const QJsonObject dict = serverDictionary();
    // True comes from "YES", "True", "1" and JSON true. "2" is false, so a non-zero number is not
    // enough, and "0", "no", null and a missing key are false as well.
    const std::pair<const char*, bool> cases[] = {
        {"YES", true},    {"True", true},    {"one", true},  {"yes", true},  {"zero", false},
        {"noText", false}, {"two", false},   {"null", false}, {"missing", false}, {"no", false},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(BLDictionary::boolForKey(dict, QString::fromLatin1(key)), expected) << key;
}

TEST(DictionaryGetters, ObjectForKeyIgnoreNullKeepsEmptyContainers)
{
    const QJsonObject dict = serverDictionary();
    // Empty text is dropped along with both kinds of null, yet an empty array is kept, so
    // emptiness alone does not make a value absent.
    EXPECT_FALSE(BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("empty")).has_value());
    EXPECT_FALSE(BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("null")).has_value());
    EXPECT_FALSE(BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("nullText")).has_value());
    EXPECT_FALSE(BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("missing")).has_value());
    const auto list = BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("list"));
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->isArray());
    EXPECT_EQ(BLDictionary::objectForKeyIgnoreNull(dict, QStringLiteral("twelve"))->toInteger(), 12);
}

TEST(DictionaryGetters, ArrayForKeyOnlyGivesArrays)
{
    const QJsonObject dict = serverDictionary();
    // An object or text under the key gives nothing rather than being converted into an array.
    EXPECT_TRUE(BLDictionary::arrayForKey(dict, QStringLiteral("list")).has_value());
    EXPECT_FALSE(BLDictionary::arrayForKey(dict, QStringLiteral("dict")).has_value());
    EXPECT_FALSE(BLDictionary::arrayForKey(dict, QStringLiteral("letters")).has_value());
}

TEST(JsonText, DictionaryAndArrayTextsReadBack)
{
    const QJsonObject dict = serverDictionary();
    // Both texts must parse back to values equal to the input, including non-ASCII text and nested
    // objects.
    EXPECT_EQ(QJsonDocument::fromJson(BLDictionary::string(dict).toUtf8()).object(), dict);
    const QJsonArray array{1, QStringLiteral("中"), QJsonObject{{QStringLiteral("a"), true}}};
    EXPECT_EQ(QJsonDocument::fromJson(BLArray::string(array).toUtf8()).array(), array);
    EXPECT_TRUE(BLArray::string(array).contains(QLatin1Char('\n'))); // pretty-printed
}

TEST(DataDigest, Md5OfBytes)
{
    // The first digest is the well-known MD5 of "abc". The second gives the length 3 explicitly,
    // so the embedded zero byte is hashed with the bytes around it.
    EXPECT_EQ(BLData::md5String(QByteArray("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(BLData::md5String(QByteArray("a\0b", 3)), QStringLiteral("70350f6027bce3713f6b76473084309b"));
}

TEST(ObjectTests, ValidityNeedsTheKindAndAtLeastOneElement)
{
    struct Case {
        QJsonValue value;
        bool number, string, validString, array, validArray, dictionary, validDictionary;
    };
    // A boolean counts as a number. The valid forms need at least one character or element, so an
    // empty string, array or object is of its kind but not valid. Null and undefined are of no
    // kind.
    const Case cases[] = {
        {QJsonValue(QStringLiteral("")), false, true, false, false, false, false, false},
        {QJsonValue(QStringLiteral("a")), false, true, true, false, false, false, false},
        {QJsonValue(5), true, false, false, false, false, false, false},
        {QJsonValue(true), true, false, false, false, false, false, false},
        {QJsonArray(), false, false, false, true, false, false, false},
        {QJsonArray{1}, false, false, false, true, true, false, false},
        {QJsonObject(), false, false, false, false, false, true, false},
        {QJsonObject{{QStringLiteral("k"), 1}}, false, false, false, false, false, true, true},
        {QJsonValue(QJsonValue::Null), false, false, false, false, false, false, false},
        {QJsonValue(QJsonValue::Undefined), false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The value is wrapped in an array because QJsonDocument serializes only arrays and
        // objects. The compact text names the failing row.
        const std::string name = QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(BLObject::isNumber(c.value), c.number) << name;
        EXPECT_EQ(BLObject::isString(c.value), c.string) << name;
        EXPECT_EQ(BLObject::isValidString(c.value), c.validString) << name;
        EXPECT_EQ(BLObject::isArray(c.value), c.array) << name;
        EXPECT_EQ(BLObject::isValidArray(c.value), c.validArray) << name;
        EXPECT_EQ(BLObject::isDictionary(c.value), c.dictionary) << name;
        EXPECT_EQ(BLObject::isValidDictionary(c.value), c.validDictionary) << name;
    }
    // The string overloads keep the same rule: a null QString and a null char pointer are not
    // valid, but a one-character literal is.
    EXPECT_FALSE(BLObject::isValidString(QString()));
    EXPECT_FALSE(BLObject::isValidString(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(BLObject::isValidString("a"));
}

} // namespace

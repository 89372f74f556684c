// Outside input of every shape goes through the helpers without a crash or
// a hang, and each helper answers with its empty or absent result.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BLCore/BLTimeUtil.h"
#include "BLCore/NSDate+BL.h"
#include "BLCore/NSDictionary+BL.h"
#include "BLCore/NSFileManager+BL.h"
#include "BLCore/NSObject+BL.h"
#include "BLCore/NSString+BL.h"
#include "FoundationTestSupport.h"
#include "platform/ManualTime.h"

namespace {

// name labels the case in SCOPED_TRACE output.
struct BadText {
    const char* name;
    QString text;
};

// Cases include a null versus an empty string, an embedded NUL, bad UTF-8, a lone surrogate, 1 MiB
// of digits or spaces, JSON nested 100000 deep, a bare percent sign, the text "<null>", control
// characters and backslashes, and quoted pattern letters.
std::vector<BadText> badTexts()
{
    return {
        {"null", QString()},
        {"empty", QStringLiteral("")},
        {"zero byte", QString::fromUtf8("\0", 1)},
        {"invalid utf-8", QString::fromUtf8("\xff\xfe\xc3")},
        {"lone surrogate", QString(QChar(0xD800))},
        {"huge", QString(1 << 20, QLatin1Char('9'))},
        {"huge spaces", QString(1 << 20, QLatin1Char(' '))},
        {"deep json", QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))},
        {"percent", QStringLiteral("%")},
        {"null text", QStringLiteral("<null>")},
        {"controls", QStringLiteral("\r\n\t\v\\\\\\")},
        {"pattern letters", QStringLiteral("'''''yyyy'''")},
    };
}

// Most calls only need to return; their results are ignored. The few checks are: md5 is 32
// characters or empty, sha is always 40, encoded base64 decodes again, URL encoding yields only
// ASCII, and no text passes as a mobile number or a date.
TEST(BadInput, StringHelpersAnswerEveryText)
{
    for (const BadText& bad : badTexts()) {
        SCOPED_TRACE(bad.name);
        const QString& t = bad.text;
        const QString md5 = BLString::md5String(t);
        EXPECT_TRUE(md5.size() == 32 || md5.isEmpty());
        EXPECT_EQ(BLString::shaString(t).size(), 40);
        const QString encoded = BLString::base64EncodeToString(t);
        EXPECT_TRUE(BLString::base64DecodeToData(encoded).has_value());
        BLString::base64DecodeToString(t);
        const QString escaped = BLString::urlEncode(t);
        for (const QChar c : escaped)
            EXPECT_LT(c.unicode(), 0x80);
        BLString::urlDecode(t);
        BLString::dictionary(t);
        BLString::isContain(t, t);
        BLString::trimStringReturnEmptyStringIfNil(t);
        BLString::trimAllSpaceForString(t);
        BLString::isNSStringPureNumber(t);
        BLString::extractNumberFromString(t);
        EXPECT_FALSE(BLString::isValidateMobileNumber(t));
        // left(2000) caps the text-measuring cost of the huge cases.
        BLString::sizeWithSystemFontOfSize(t.left(2000), 14, 300);
        EXPECT_FALSE(BLString::dateFromStringWithFormatter(t, QStringLiteral("yyyy-MM-dd")).has_value());
        // Here the bad text is used as the format pattern, not as the input.
        BLString::dateFromStringWithFormatter(QStringLiteral("2026"), t);
        BLString::trimTransferString(t);
        BLString::stringWithTime(0, t);
        BLDate::qtPattern(t);
    }
}

// The doubles are NaN, both infinities, ±1e300 and ±0.
TEST(BadInput, NumberHelpersAnswerExtremes)
{
    const double doubles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0.0, -0.0};
    platform::ManualTime time;
    for (const double d : doubles) {
        // A four-letter year pattern must give at most 4 characters for every value except zero;
        // -0.0 also compares equal to 0.0.
        EXPECT_TRUE(BLString::stringWithTime(d, QStringLiteral("yyyy")).size() <= 4 || d == 0.0) << d;
        const QString relative = BLTimeUtil::formatTimeStringBetweenNowAndTimeInterval(d);
        // Every value in the list meets this condition (1e300 exceeds 1e16), so every relative
        // string here is expected to be empty.
        if (!(d > 0) || !std::isfinite(d) || d > 1e16) {
            EXPECT_TRUE(relative.isEmpty()) << d;
        }
    }
    const qint64 ints[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), -1};
    for (const qint64 i : ints) {
        EXPECT_FALSE(BLString::stringWithCount(i).isEmpty());
        EXPECT_FALSE(BLString::timeStringForTimeInterval(i).isEmpty());
    }
    // The smallest qint64 clamps to a zero duration.
    EXPECT_EQ(BLString::timeStringForTimeInterval(std::numeric_limits<qint64>::min()), QStringLiteral("00:00:00"));
    // A NaN or negative font size gives an empty QSizeF.
    EXPECT_EQ(BLString::sizeWithSystemFontOfSize(QStringLiteral("x"), std::nan(""), 100), QSizeF());
    EXPECT_EQ(BLString::sizeWithSystemFontOfSize(QStringLiteral("x"), -3, 100), QSizeF());
}

TEST(BadInput, DictionaryGettersAnswerWronglyTypedValues)
{
    // Keys hold wrongly typed or edge values: an array, an object holding null, 1e308, -0.0, blank
    // text, a lone sign, nested empty arrays, and an empty key.
    const QJsonObject dict = QJsonDocument::fromJson(R"({
        "array": [1, 2], "object": {"a": null}, "big": 1e308, "negZero": -0.0,
        "text": "   ", "sign": "-", "nested": [[[[]]]], "emptyKey": 1, "": "x"
    })").object();
    // Every key is tried, plus one that is missing and a null string.
    for (const QString& key : dict.keys() + QStringList{QStringLiteral("missing"), QString()}) {
        SCOPED_TRACE(key.toStdString());
        BLDictionary::stringForKey(dict, key);
        BLDictionary::longlongForKey(dict, key);
        BLDictionary::doubleForKey(dict, key);
        BLDictionary::boolForKey(dict, key);
        BLDictionary::objectForKeyIgnoreNull(dict, key);
        BLDictionary::arrayForKey(dict, key);
        BLObject::isValidString(dict.value(key));
    }
    // The text form of 1e308 is "1e+308", whose leading integer is 1.
    EXPECT_EQ(BLDictionary::longlongForKey(dict, QStringLiteral("big")), 1);
    // "-" has no digits, so it reads as 0.
    EXPECT_EQ(BLDictionary::longlongForKey(dict, QStringLiteral("sign")), 0);
    EXPECT_EQ(BLDictionary::doubleForKey(dict, QStringLiteral("text")), 0.0);
    // Negative zero is written without its sign.
    EXPECT_EQ(BLDictionary::stringForKey(dict, QStringLiteral("negZero")), QStringLiteral("0"));
    // The text "1e999" overflows to positive infinity instead of failing.
    EXPECT_EQ(BLDictionary::doubleForKey(QJsonObject{{QStringLiteral("e"), QStringLiteral("1e999")}},
                                         QStringLiteral("e")),
              std::numeric_limits<double>::infinity());
}

TEST(BadInput, FileHelpersRefuseBadNamesBeforeTouchingTheDisk)
{
    // Each helper is called with the bad text, cut to 200 characters, as its file name, inside a
    // scoped profile.
    bltest::ScopedProfile profile;
    for (const BadText& bad : badTexts()) {
        SCOPED_TRACE(bad.name);
        const QString name = bad.text.left(200);
        BLFileManager::saveArray(QJsonArray{1}, name);
        BLFileManager::loadArrayFromFile(name, name);
        BLFileManager::loadDictionaryFromFile(name);
        BLFileManager::fileExistsAtDocumentsPath(name, name);
        BLFileManager::removeFile(name);
    }
    // Only the plainly valid names made files.
    const QStringList made = QDir(BLFileManager::documentsPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // Every entry left in the documents directory must pass isValidFileName; an empty directory
    // passes.
    for (const QString& entry : made)
        EXPECT_TRUE(BLFileManager::isValidFileName(entry)) << entry.toStdString();
}

} // namespace

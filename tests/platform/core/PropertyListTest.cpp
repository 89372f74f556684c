/*
 * Checks the conversion between JSON values and XML property-list text, where toXml writes a fixed
 * layout and fromXml reads text back into an optional QJsonValue. The cases cover the exact bytes
 * written and lossless round trips of nested containers and 64-bit integers. They also cover
 * dropped nulls, tolerance for looser input written elsewhere, and rejection of anything that is
 * not one well-formed plist.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/PropertyList.h"

using platform::PropertyList::fromXml;
using platform::PropertyList::toXml;

// The expected text shows the writer's rules. Keys come out in QJsonObject's sorted order (free,
// roomId, tags, title) with one tab per nesting level. Whole numbers become integer and fractional
// ones become real, and booleans are empty elements. <, & and > are escaped while non-ASCII text
// stays as UTF-8.
TEST(PropertyList, WritesTheXmlFormOfThePlatform)
{
    const QJsonObject room{{QStringLiteral("roomId"), 7}, {QStringLiteral("title"), QStringLiteral("直播 <&>")},
                           {QStringLiteral("free"), true}, {QStringLiteral("tags"), QJsonArray{1.5, false}}};
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n"
                                "\t<dict>\n"
                                "\t\t<key>free</key>\n"
                                "\t\t<true/>\n"
                                "\t\t<key>roomId</key>\n"
                                "\t\t<integer>7</integer>\n"
                                "\t\t<key>tags</key>\n"
                                "\t\t<array>\n"
                                "\t\t\t<real>1.5</real>\n"
                                "\t\t\t<false/>\n"
                                "\t\t</array>\n"
                                "\t\t<key>title</key>\n"
                                "\t\t<string>直播 &lt;&amp;&gt;</string>\n"
                                "\t</dict>\n"
                                "</plist>\n";
    EXPECT_EQ(toXml(room), expected);
}

TEST(PropertyList, ValuesComeBackAsTheyWent)
{
    // Covers empty containers, an object inside an array, 2^60, a negative integer, a string whose
    // leading and trailing spaces a trimming reader would lose, and an empty string.
    const QJsonValue cases[] = {
        QJsonArray{},
        QJsonObject{},
        QJsonArray{QJsonObject{{QStringLiteral("uid"), qint64(1) << 60}, {QStringLiteral("price"), 0.1},
                               {QStringLiteral("neg"), -42}, {QStringLiteral("text"), QStringLiteral("  两端空格 ")}},
                   QJsonArray{QStringLiteral(""), true}},
        QJsonObject{{QStringLiteral("nested"), QJsonObject{{QStringLiteral("deep"), QJsonArray{1, 2, 3}}}}},
    };
    for (const QJsonValue& value : cases) {
        const auto back = fromXml(toXml(value));
        // Printing the XML on failure shows which case broke.
        ASSERT_TRUE(back.has_value()) << toXml(value).toStdString();
        EXPECT_EQ(*back, value) << toXml(value).toStdString();
    }
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so this passes only if
    // integers are written and read as 64-bit integers.
    const auto big = fromXml(toXml(QJsonObject{{QStringLiteral("id"), qint64(9007199254740993)}}));
    EXPECT_EQ(big->toObject().value(QStringLiteral("id")).toInteger(), qint64(9007199254740993)) << "ids stay exact";
}

TEST(PropertyList, NullsAreLeftOutAsTheFormHasNone)
{
    const QJsonObject withNulls{{QStringLiteral("a"), QJsonValue::Null},
                                {QStringLiteral("b"), QJsonArray{1, QJsonValue::Null, 2}}};
    // The format has no null type, so a null member is dropped from its object and a null element
    // is removed from its array. Later elements shift down, so [1, null, 2] comes back as [1, 2],
    // and key a disappears.
    EXPECT_EQ(fromXml(toXml(withNulls)), QJsonValue(QJsonObject{{QStringLiteral("b"), QJsonArray{1, 2}}}));
}

TEST(PropertyList, ReadsWhatOtherWritersWrite)
{
    // Looser input than the writer's own: CRLF after the declaration, no DOCTYPE, no indentation,
    // and element types the writer never emits.
    const QByteArray other = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<plist version=\"1.0\"><dict>"
                             "<key>when</key><date>2026-03-01T12:00:00Z</date>"
                             "<key>bytes</key><data>\n  AAEC\n  Aw==\n</data>"
                             "<key>count</key><integer> 12 </integer>"
                             "<key>empty</key><string/>"
                             "</dict></plist>";
    const auto root = fromXml(other);
    ASSERT_TRUE(root.has_value());
    const QJsonObject dict = root->toObject();
    // A date element is returned as its text, unchanged.
    EXPECT_EQ(dict.value(QStringLiteral("when")).toString(), QStringLiteral("2026-03-01T12:00:00Z"));
    // Data is returned as a Base64 string with the whitespace and line breaks inside the element
    // removed: AAEC and Aw== join to AAECAw==.
    EXPECT_EQ(dict.value(QStringLiteral("bytes")).toString(), QStringLiteral("AAECAw=="));
    // Spaces around an integer's digits are accepted.
    EXPECT_EQ(dict.value(QStringLiteral("count")).toInteger(), 12);
    // A self-closing string element reads as the empty string.
    EXPECT_EQ(dict.value(QStringLiteral("empty")).toString(), QString());
}

TEST(PropertyList, AnythingElseIsNoList)
{
    // Each case must yield no value: JSON text, empty input, a key with no value, a value with no
    // key, a non-numeric integer, an unknown element, two root values, an unterminated document
    // and a root element other than plist.
    const QByteArray cases[] = {
        QJsonDocument(QJsonArray{1, 2}).toJson(), // what an earlier build wrote
        QByteArray(),
        QByteArray("<plist version=\"1.0\"><dict><key>a</key></dict></plist>"),
        QByteArray("<plist version=\"1.0\"><dict><string>no key</string></dict></plist>"),
        QByteArray("<plist version=\"1.0\"><array><integer>x</integer></array></plist>"),
        QByteArray("<plist version=\"1.0\"><array><blob/></array></plist>"),
        QByteArray("<plist version=\"1.0\"><array></array><array></array></plist>"),
        QByteArray("<plist version=\"1.0\"><array>"),
        QByteArray("<html><array></array></html>"),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(fromXml(bytes).has_value()) << bytes.toStdString();
}

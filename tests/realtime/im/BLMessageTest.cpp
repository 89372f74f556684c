/*
 * Tests how a BLMessage is filled from one parsed JSON object. The keys t, u, n, a and c give the
 * type, sender id, sender name, avatar URL and content. A value of the wrong JSON kind leaves its
 * field null, empty or zero instead of failing.
 */
#include "realtime/BLMessage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// QJsonDocument::object() returns an empty object for arrays and parse errors, so malformed input
// still builds a message.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

TEST(BLMessageTest, CommentKeepsItsTextOutOfTheContentDictionary)
{
    // The numeric u 12345 becomes the text "12345". The text content c is kept neither in
    // contentDic nor in contentText.
    const BLMessage m(parse(R"({"t":"200","u":12345,"n":"Ann","a":"https://x/a.png","c":"hi"})"));
    EXPECT_EQ(m.type, 200);
    EXPECT_EQ(m.senderID, "12345");
    EXPECT_EQ(m.senderName, "Ann");
    EXPECT_EQ(m.headImageUrl, "https://x/a.png");
    EXPECT_FALSE(m.contentDic.has_value());
    EXPECT_TRUE(m.contentText.isEmpty());
    EXPECT_EQ(m.showType, 0);
}

TEST(BLMessageTest, GiftKeepsItsContentObject)
{
    // Here u is already text, and an object c is kept whole in contentDic.
    const BLMessage m(parse(R"({"t":"220","u":"7","c":{"name":"rose","pic":"p.png","price":10}})"));
    EXPECT_EQ(m.type, 220);
    EXPECT_EQ(m.senderID, "7");
    ASSERT_TRUE(m.contentDic.has_value());
    EXPECT_EQ(m.contentDic->value("name").toString(), "rose");
    EXPECT_EQ(m.contentDic->value("price").toInt(), 10);
}

TEST(BLMessageTest, TypeIsReadFromTextOrNumberAndIsZeroOtherwise)
{
    struct Case {
        const char* json;
        qint64 type;
    };
    // A leading number counts, so "103x" gives 103. Non-numeric text, null, arrays and objects all
    // give 0.
    const Case cases[] = {
        {R"({"t":"300"})", 300}, {R"({"t":301})", 301}, {R"({})", 0},         {R"({"t":"abc"})", 0},
        {R"({"t":null})", 0},    {R"({"t":[1]})", 0},   {R"({"t":{}})", 0},    {R"({"t":"103x"})", 103},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BLMessage(parse(c.json)).type, c.type) << c.json;
}

TEST(BLMessageTest, MalformedValuesLeaveFieldsEmpty)
{
    // Every key holds the wrong kind. Name and avatar stay null rather than merely empty.
    const BLMessage m(parse(R"({"n":5,"a":["x"],"c":[1,2],"u":true})"));
    EXPECT_TRUE(m.senderName.isNull());
    EXPECT_TRUE(m.headImageUrl.isNull());
    EXPECT_FALSE(m.contentDic.has_value());
    const BLMessage empty(QJsonObject{});
    EXPECT_TRUE(empty.senderID.isEmpty());
    EXPECT_EQ(empty.type, 0);
}

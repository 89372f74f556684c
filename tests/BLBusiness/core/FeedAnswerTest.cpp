// A feed answer read in place gives the result and the entries that
// decoding it through a QJsonDocument gives, odd values included.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLJsonDocument.h"

namespace {

// One decoding as the two paths yield it: the envelope result and the entries.
struct Decoded {
    BLAPIResult result;
    QList<BLDiscovery> entries;
};

// The way every answer is decoded: QJsonDocument, the envelope, the models.
Decoded throughDocument(const QByteArray& answer)
{
    // The path every answer takes, as the reference that parseFeedAnswer is held to.
    Decoded decoded;
    const std::optional<QJsonObject> json = BLHttpRequestManager::jsonObjectFromData(answer);
    // Text that is not a JSON object gives the not-JSON error result and no entries.
    if (!json) {
        decoded.result = BLAPICoreManager::resultWithError(BLHttpRequestManager::notJsonError());
        return decoded;
    }
    // The result is built from the whole object, so the header is read from it.
    decoded.result = BLAPICoreManager::resultWithJson(*json);
    // On a missing or wrong-kind "b" or "data", toObject and toArray return empty values, so the
    // entries come out empty instead of failing.
    decoded.entries = BLDiscovery::parseWithDiscoveryDictArray(
        json->value(QLatin1String("b")).toObject().value(QLatin1String("data")).toArray());
    return decoded;
}

// Models are compared through toDictionary plus whether a user and a room are present, since these
// are what the test can see.
void expectSame(const Decoded& expected, const Decoded& actual)
{
    EXPECT_EQ(actual.result.code(), expected.result.code());
    EXPECT_EQ(actual.result.message(), expected.result.message());
    EXPECT_EQ(actual.result.time(), expected.result.time());
    // ASSERT stops here on a size mismatch, so the loop below never indexes past either list.
    ASSERT_EQ(actual.entries.size(), expected.entries.size());
    for (qsizetype i = 0; i < expected.entries.size(); ++i) {
        SCOPED_TRACE(i);
        // SCOPED_TRACE(i) above names the entry that differs.
        EXPECT_EQ(actual.entries[i].toDictionary(), expected.entries[i].toDictionary());
        EXPECT_EQ(actual.entries[i].user().has_value(), expected.entries[i].user().has_value());
        EXPECT_EQ(actual.entries[i].room().has_value(), expected.entries[i].room().has_value());
    }
}

// Entries with every odd value the service or a broken proxy may send.
const char* kOddEntries = R"([
  {"paid": true,
   "userResp": {"id": 9007199254740993, "nickname": "主播", "headPortraitUrl": "https://img.example/a.png",
                "introduction": "介绍 \ud83c\udfb5 \"quoted\" \\ /", "gender": 1, "source": 0, "isAnchor": true,
                "isFollowed": false, "txSign": "secret",
                "statisticInfo": {"diamondNumber": 10, "gold": 20, "roomNumber": 3, "concernNumber": 40,
                                  "followerNumber": 5000}},
   "roomResq": {"roomId": 880000000000, "shortRoomId": 100000, "uid": 9007199254740993, "title": "今晚聊聊",
                "introduce": "简介", "price": 9.9, "liveStartTime": 1700000000000, "actualTime": 1700000000000,
                "backPic": "https://img.example/c.jpg", "status": 4, "payNumber": 12, "watchNumber": 345,
                "onlineNumber": 67, "likeCount": 890, "paid": false, "videoUrl": "", "isImmeStart": true}},
  {"paid": false},
  {},
  {"userResp": null, "roomResq": {"roomId": null, "title": null, "price": null}},
  {"paid": "yes", "roomResq": {"roomId": "880000000001", "price": "9.9", "isImmeStart": "true", "status": " 4 ",
                               "title": 123, "introduce": true, "uid": "9007199254740993", "paid": "NO",
                               "watchNumber": "12abc", "likeCount": "null", "backPic": 1.5}},
  {"roomResq": {"roomId": 9223372036854775807, "shortRoomId": 9223372036854775808, "uid": -9223372036854775808,
                "liveStartTime": -1, "diamonds": 1e3, "watchNumber": 12.7, "onlineNumber": -3.5, "price": 1e2}},
  1, "x", null, [], true, [{"paid": true}],
  {"userResp": "{\"id\": 5, \"nickname\": \"n\", \"statisticInfo\": {\"gold\": 7}}",
   "roomResq": "{\"roomId\": 6}"},
  {"userResp": {"id": 8, "statisticInfo": "{\"gold\": 9}"}, "roomResq": "not json"},
  {"userResp": [1, 2], "roomResq": 5, "paid": {"a": 1}},
  {"userResp": {"statisticInfo": null, "isAnchor": 1, "isFollowed": "no", "gender": true, "source": "2"}},
  {"roomResq": {"roomId": 1, "roomId": 2, "title": "first", "title": null}, "paid": true, "paid": null},
  {"userResp": {"id": 1}, "userResp": {"nickname": "second"}, "unknown": {"deep": [[[{"x": 1}]]]}}
])";

// Splices header and body in as raw text, so either may be any JSON value, or text that is not
// JSON, such as the string header or the null body below.
QByteArray answer(const QByteArray& header, const QByteArray& body)
{
    return "{\"h\":" + header + ",\"b\":" + body + "}";
}

// Each case runs through both paths and has to match field for field, failures and odd values
// included.
TEST(FeedAnswerTest, ReadInPlaceGivesWhatTheDocumentGives)
{
    // The odd entries are reused as a full page, next to a cursor key that the entries ignore.
    const QByteArray odd = kOddEntries;
    const QByteArray ok = R"({"code":200,"msg":"ok","time":1700000000000})";
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"odd entries", answer(ok, "{\"data\":" + odd + ",\"cursor\":20}")},
        {"empty page", answer(ok, R"({"data":[]})")},
        {"failure", answer(R"({"code":10,"msg":"token error"})", "null")},
        {"code and time as texts", answer(R"({"code":"200","msg":5,"time":"17.5"})", R"({"data":[{"paid":true}]})")},
        {"time as a fraction", answer(R"({"code":200,"time":1.7e12})", R"({"data":[]})")},
        {"no header", R"({"b":{"data":[{"paid":true}]}})"},
        {"empty header", answer("{}", R"({"data":[{"paid":true}]})")},
        {"header as text", answer(R"("h")", R"({"data":[{"paid":true}]})")},
        {"body an array", answer(ok, "[1]")},
        {"data an object", answer(ok, R"({"data":{"paid":true}})")},
        {"no data", answer(ok, R"({"cursor":1})")},
        {"body given twice", R"({"h":{"code":200},"b":{"data":[{"paid":true}]},"b":{"data":[]}})"},
        {"header given twice", R"({"h":{"code":200},"h":{"code":3,"msg":"busy"},"b":{"data":[]}})"},
        {"price written 0.0", answer(ok, R"({"data":[{"roomResq":{"roomId":3,"price":0.0}}]})")},
        // Texts the in-place reader leaves to QJsonDocument.
        {"lone surrogate", answer(ok, R"({"data":[{"roomResq":{"roomId":4,"title":"\ud800"}}]})")},
        {"byte order mark", "\xEF\xBB\xBF" + answer(ok, R"({"data":[{"paid":true}]})")},
        // Not answers at all.
        {"empty", ""},
        {"html", "<html>502 Bad Gateway</html>"},
        {"empty object", "{}"},
        {"array", "[{\"h\":{\"code\":200}}]"},
        {"truncated", answer(ok, R"({"data":[{"paid":true})")},
        {"invalid utf-8", answer(ok, "{\"data\":[{\"roomResq\":{\"title\":\"\xff\"}}]}")},
        {"underflow", answer(ok, R"({"data":[{"roomResq":{"price":1e-400}}]})")},
    };
    // The case name is traced, so a failing comparison names its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded inPlace;
        // parseFeedAnswer fills the result through its second argument and returns the entries.
        inPlace.entries = BLDiscovery::parseFeedAnswer(c.text, inPlace.result);
        expectSame(throughDocument(c.text), inPlace);
    }
}

// Same odd entries, now checked against exact values and not only against QJsonDocument.
TEST(FeedAnswerTest, AnOrdinaryPageIsReadInPlaceWithIdsExact)
{
    const QByteArray page = answer(R"({"code":200,"msg":"ok","time":1})", "{\"data\":" + QByteArray(kOddEntries) + "}");
    // Requires BLJsonDocument to report isRead for this page, so the exact ids below come from a
    // page it reads itself.
    EXPECT_TRUE(BLJsonDocument(page).isRead());
    BLAPIResult result;
    const QList<BLDiscovery> entries = BLDiscovery::parseFeedAnswer(page, result);
    EXPECT_TRUE(result.isSucceeded());
    // Twelve of the eighteen array elements are objects. The six others (1, "x", null, [], true
    // and the nested array) give no entry.
    ASSERT_EQ(entries.size(), 12);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so an exact match shows
    // the id was read as an integer.
    EXPECT_EQ(entries[0].user()->uid(), 9007199254740993LL);
    EXPECT_EQ(entries[0].room()->anthorUID(), 9007199254740993LL);
    // Entry 4 gives the uid as a text, and it is still read exactly.
    EXPECT_EQ(entries[4].room()->anthorUID(), 9007199254740993LL);
    // Entry 5 holds the qint64 extremes; its uid is the minimum, -9223372036854775808.
    EXPECT_EQ(entries[5].room()->roomID(), 9223372036854775807LL);
    EXPECT_EQ(entries[5].room()->anthorUID(), std::numeric_limits<qint64>::min());
    // The last value of a repeated key counts, a null one included.
    EXPECT_EQ(entries[10].room()->roomID(), 2);
    EXPECT_TRUE(entries[10].room()->title().isNull());
    EXPECT_FALSE(entries[10].isPaid());
}

} // namespace

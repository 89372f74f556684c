/*
 * Checks how a push payload's JSON becomes a BLRemoteNotification. The type, content and roomInfo
 * keys map to jump type, content and room. Values of the wrong kind fall back to defaults instead
 * of failing the parse. Only an object parses, and toDictionary writes the same keys, so its
 * output parses back.
 */
#include "BLBusiness/Push/BLRemoteNotification.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Returns the parsed object, or otherwise the document's array. Text that is neither leaves a null
// document, whose array is empty.
QJsonValue payloadJson(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    // The array branch lets the "[1,2]" case reach parse as an array and not as undefined.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

TEST(BLRemoteNotificationTest, PayloadsMapToTheirFieldsAndToleratesBadValues)
{
    // roomState is checked only when a room is present.
    struct Case {
        const char* payload;
        qint64 jumpType;
        bool liveRoom;
        const char* content;
        qint64 roomID; // -1: no room
        qint64 roomState;
    };
    // From the cases: a type given as the text "2" reads as 2, and a non-number text such as
    // "room" reads as 0. roomInfo may be an object or JSON text, and "not json" gives no room. A
    // numeric content becomes its text. Only types 1 to 3 count as live-room ones, and type 1
    // stays one even without a room.
    const Case cases[] = {
        {R"({"type":1,"content":"开播了","roomInfo":{"roomId":42,"status":4}})", 1, true, "开播了", 42, 4},
        {R"({"type":3,"roomInfo":{"roomId":"7"}})", 3, true, "", 7, 0},
        {R"({"type":"2","roomInfo":"{\"roomId\":9,\"status\":19}"})", 2, true, "", 9, 19},
        {R"({"type":4,"content":"https://example.org/page"})", 4, false, "https://example.org/page", -1, 0},
        {R"({"type":5,"extra":true})", 5, false, "", -1, 0},
        {R"({"type":0})", 0, false, "", -1, 0},
        {R"({"type":6})", 6, false, "", -1, 0},
        {R"({"type":-1})", -1, false, "", -1, 0},
        {R"({"type":"room","content":12,"roomInfo":[1,2]})", 0, false, "12", -1, 0},
        {R"({"type":null,"content":null,"roomInfo":null})", 0, false, "", -1, 0},
        {R"({"type":1,"roomInfo":"not json"})", 1, true, "", -1, 0},
        {R"({})", 0, false, "", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::optional<BLRemoteNotification> note = BLRemoteNotification::parse(payloadJson(c.payload));
        // Every object payload parses, so a failure here stops only that case.
        ASSERT_TRUE(note);
        EXPECT_EQ(note->jumpType(), c.jumpType);
        EXPECT_EQ(note->isLiveRoomRelationship(), c.liveRoom);
        EXPECT_EQ(note->content(), QString::fromUtf8(c.content));
        EXPECT_EQ(note->room().has_value(), c.roomID >= 0);
        if (note->room()) {
            EXPECT_EQ(note->room()->roomID(), c.roomID);
            EXPECT_EQ(note->room()->roomState(), c.roomState);
        }
    }
}

// Only a JSON object parses; null, an array and a number do not.
TEST(BLRemoteNotificationTest, OnlyADictionaryParses)
{
    EXPECT_FALSE(BLRemoteNotification::parse(QJsonValue()));
    EXPECT_FALSE(BLRemoteNotification::parse(payloadJson("[1,2]")));
    // A string holding an object's JSON is not parsed, though roomInfo in that form is.
    EXPECT_FALSE(BLRemoteNotification::parse(QJsonValue(QStringLiteral("{\"type\":1}"))));
    EXPECT_FALSE(BLRemoteNotification::parse(QJsonValue(4)));
}

// Writing a notification and reading it back round-trips the room id.
TEST(BLRemoteNotificationTest, DictionaryFormUsesThePayloadKeys)
{
    BLRemoteNotification note;
    note.setJumpType(BLRemoteNotification::WebPage);
    note.setContent(QStringLiteral("https://example.org"));
    BLRoom room;
    room.setRoomID(5);
    note.setRoom(room);
    const QJsonObject form = note.toDictionary();
    // WebPage is written as type 4, the type the parse cases treat as not live-room.
    EXPECT_EQ(form.value(QLatin1String("type")).toInteger(), 4);
    EXPECT_EQ(form.value(QLatin1String("content")).toString(), QStringLiteral("https://example.org"));
    EXPECT_EQ(form.value(QLatin1String("roomInfo")).toObject().value(QLatin1String("roomId")).toInteger(), 5);
    // Parsing the written form gives a room with the same id.
    EXPECT_EQ(BLRemoteNotification::parse(form)->room()->roomID(), 5);
}

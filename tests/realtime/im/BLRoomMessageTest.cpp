// The room messages' wire form and the rule of who may send what: only
// the sender the IM service authenticated, and the host-only codes only
// from the room's host.
#include "realtime/BLRoomMessage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Wraps raw bytes as a custom IM message from the given sender id, the form that check() inspects.
BMIMMessage custom(const QString& from, const QByteArray& data)
{
    BMIMMessage message;
    message.type = BMIMMessage::Custom;
    message.from = from;
    message.customData = data;
    return message;
}

// One row for each case: the sender id the IM service reports, the raw message bytes and the
// expected rejection reason.
struct CheckCase {
    const char* name;
    const char* from;
    const char* data;
    const char* reason; // empty: taken
};

class RoomMessageCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RoomMessageCheck, TakesOnlyTheAuthenticatedSendersOwnMessagesAndHostCodesFromTheHost)
{
    const CheckCase& c = GetParam();
    // The second argument is the host's uid "1". Only rows sent from "1" may use the codes 103,
    // 105, 300 and 301.
    const auto verdict = BLRoomMessage::check(custom(QString::fromLatin1(c.from), QByteArray(c.data)), QStringLiteral("1"));
    // A verdict is accepted exactly when its reason is empty, so both fields are checked together.
    EXPECT_EQ(verdict.accepted, QByteArray(c.reason).isEmpty());
    EXPECT_EQ(verdict.reason, QString::fromLatin1(c.reason));
}

// The u field must equal from as text, so the number 5 matches "5". A missing, boolean or empty u
// is refused, and so is an empty from. Data that is not a JSON object, an array included, gets
// kNotAnObject.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomMessageCheck,
    ::testing::Values(CheckCase{"comment", "5", R"({"t":"200","u":"5","c":"hi"})", ""},
                      CheckCase{"numbers", "5", R"({"t":200,"u":5,"c":"hi"})", ""},
                      CheckCase{"hostEnds", "1", R"({"t":"103","u":"1"})", ""},
                      CheckCase{"hostPicture", "1", R"({"t":"300","u":"1","c":{"imageUrl":"http://127.0.0.1/x.png"}})", ""},
                      CheckCase{"forgedSender", "5", R"({"t":"200","u":"1","c":"hi"})", BLRoomMessage::kSenderMismatch},
                      CheckCase{"noSender", "5", R"({"t":"200","c":"hi"})", BLRoomMessage::kSenderMismatch},
                      CheckCase{"senderNotAnId", "1", R"({"t":"200","u":true})", BLRoomMessage::kSenderMismatch},
                      CheckCase{"unauthenticated", "", R"({"t":"200","u":""})", BLRoomMessage::kSenderMismatch},
                      CheckCase{"listenerEnds", "5", R"({"t":"103","u":"5"})", BLRoomMessage::kHostOnly},
                      CheckCase{"listenerStarts", "5", R"({"t":105,"u":"5"})", BLRoomMessage::kHostOnly},
                      CheckCase{"listenerShows", "5", R"({"t":"300","u":"5","c":{}})", BLRoomMessage::kHostOnly},
                      CheckCase{"listenerCloses", "5", R"({"t":"301","u":"5"})", BLRoomMessage::kHostOnly},
                      CheckCase{"notJson", "5", "hello", BLRoomMessage::kNotAnObject},
                      CheckCase{"array", "5", R"([{"t":"200","u":"5"}])", BLRoomMessage::kNotAnObject}),
    [](const auto& info) { return std::string(info.param.name); });

// build() writes indented JSON, which the newline shows. It writes the type code as the text "200"
// and writes empty strings for a null name or avatar instead of dropping those keys.
TEST(RoomMessageBuild, WritesThePrettyPrintedObjectWithTheCodeAsTextAndEmptyTextsForAMissingNameOrAvatar)
{
    const BLRoomMessage::Sender sender{QStringLiteral("7"), QStringLiteral("小明"), QString()};
    const QByteArray data = BLRoomMessage::build(BLRoomMessageTypeComment, sender, QJsonValue(QStringLiteral("你好")));
    EXPECT_TRUE(data.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    EXPECT_EQ(object, (QJsonObject{{"t", "200"}, {"u", "7"}, {"n", "小明"}, {"a", ""}, {"c", "你好"}}));

    const BLRoomMessage::Sender bare{QStringLiteral("7"), QString(), QString()};
    // Built without content, the object has no c key at all.
    const QJsonObject entered = QJsonDocument::fromJson(BLRoomMessage::build(BLRoomMessageTypeEnterRoom, bare)).object();
    EXPECT_EQ(entered, (QJsonObject{{"t", "101"}, {"u", "7"}, {"n", ""}, {"a", ""}}));
}

} // namespace

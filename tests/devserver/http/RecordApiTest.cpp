// Playback records: written by the host while on air, read back by window.
#include "devserver/support/SharedServer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// A host, their room already on air, and the address of one picture uploaded to it.
struct LiveWithPicture {
    Session host;
    qint64 roomId = 0;
    QString address;
};

LiveWithPicture liveWithPicture(int seed)
{
    SharedServer& server = SharedServer::get();
    LiveWithPicture live;
    live.host = server.makeHost();
    // liveRoom leaves the room on air, which writing records requires. The picture's address is
    // the first entry of picUrls.
    live.roomId = server.liveRoom(live.host).value("roomId").toInteger();
    live.address = api().upload("/room/uploadBackgroundPics", {{"roomId", QString::number(live.roomId)}},
                                {{"picFiles", "living.png", "multipart/form-data", pngBytes(8, seed)}}, live.host.token)
                       .list("picUrls")[0].toString();
    return live;
}

Answer write(const Session& user, qint64 roomId, const QString& content, const QString& type = "1")
{
    // bizType defaults to "1", the only type that is written, and actualStartTime is always "0".
    return api().post("/message/writeMsg", {{"actualStartTime", "0"}, {"roomId", QString::number(roomId)},
                                            {"bizType", type}, {"content", content}}, user.token);
}

Answer read(const Session& user, qint64 roomId, const QString& minutes, const QString& cursor)
{
    // pageSize carries the window's length in minutes, and cursor its start in milliseconds from
    // the room's start.
    return api().get("/message/readMsg", {{"roomId", QString::number(roomId)}, {"bizType", "1"}, {"pageSize", minutes},
                                          {"cursor", cursor}}, user.token);
}

// Builds the compact JSON a record's content must be: an object with a string picUrl.
QString content(const QString& picture)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"picUrl", picture}}).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(Record, TheHostsPictureRecordsReadBackWithTheServersRelativeTime)
{
    const LiveWithPicture live = liveWithPicture(71);
    // One record is written with the bare file name and one with the full address. Both must read
    // back as the bare name.
    const QString name = live.address.mid(live.address.lastIndexOf('/') + 1);
    ASSERT_EQ(write(live.host, live.roomId, content(name)).code, 200);
    const Answer written = write(live.host, live.roomId, content(live.address));
    ASSERT_EQ(written.code, 200) << written.raw.toStdString();
    EXPECT_GE(written.object().value("relativeTime").toInteger(), 0);

    const Session listener = SharedServer::get().signUp();
    const Answer answer = read(listener, live.roomId, "1", "0");
    ASSERT_EQ(answer.code, 200) << answer.raw.toStdString();
    const QJsonArray records = answer.list("data");
    ASSERT_EQ(records.size(), 2);
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        EXPECT_EQ(record.value("roomId").toInteger(), live.roomId);
        EXPECT_EQ(record.value("ownerUid").toInteger(), live.host.uid);
        EXPECT_EQ(record.value("bizType").toInt(), 1);
        EXPECT_GE(record.value("relativeTime").toInteger(), 0);
        // Both records are written within the first minute on air, so they fall inside the window
        // from 0 to 60000 ms.
        EXPECT_LT(record.value("relativeTime").toInteger(), 60000);
        EXPECT_EQ(QJsonDocument::fromJson(record.value("content").toString().toUtf8()).object().value("picUrl").toString(), name)
            << "only the file name is kept";
    }
    EXPECT_LE(records[0].toObject().value("relativeTime").toInteger(), records[1].toObject().value("relativeTime").toInteger());
    // The next cursor is the window's end: 0 plus 1 minute gives 60000, and reading from there is
    // empty.
    EXPECT_EQ(answer.object().value("cursor").toInteger(), 60000);
    EXPECT_TRUE(read(listener, live.roomId, "1", "60000").list("data").isEmpty());
}

TEST(Record, WindowsStartAtTheCursorAndLastPageSizeMinutes)
{
    // A demo replay holds pictures at 1 s, 2 s and 3 s after its start.
    SharedServer& server = SharedServer::get();
    const Session listener = server.signUp();
    // A demo replay room, found by its record at 1000 ms.
    const qint64 replay = server.databaseInteger("SELECT MIN(room_id) FROM records WHERE relative_ms = 1000");
    ASSERT_GT(replay, 0);
    // The window from 0 to 60000 holds 1000, 2000 and 3000. From 2000 it holds two, the first at
    // 2000, so the start is inclusive. From 3001 it holds none.
    EXPECT_EQ(read(listener, replay, "1", "0").list("data").size(), 3);
    const QJsonArray later = read(listener, replay, "1", "2000").list("data");
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].toObject().value("relativeTime").toInteger(), 2000);
    EXPECT_TRUE(read(listener, replay, "1", "3001").list("data").isEmpty());
    // A pageSize of 0 or 1441 is refused, and so is a negative cursor. A room with no records
    // answers 404.
    EXPECT_EQ(read(listener, replay, "0", "0").code, 400);
    EXPECT_EQ(read(listener, replay, "1441", "0").code, 400);
    EXPECT_EQ(read(listener, replay, "1", "-1").code, 400);
    EXPECT_EQ(read(listener, 999999, "1", "0").code, 404);
}

TEST(Record, OnlyTheHostWritesAndOnlyWhileOnAir)
{
    SharedServer& server = SharedServer::get();
    const LiveWithPicture live = liveWithPicture(72);
    const Session listener = server.signUp();
    // A listener gets 403, a room created but never started gets 409 and an unknown room gets 404.
    EXPECT_EQ(write(listener, live.roomId, content(live.address)).code, 403);
    const qint64 scheduled = server.createRoom(live.host).value("roomId").toInteger();
    EXPECT_EQ(write(live.host, scheduled, content(live.address)).code, 409);
    EXPECT_EQ(write(live.host, 999999, content(live.address)).code, 404);
    // None of the refused writes left a record.
    EXPECT_TRUE(read(listener, live.roomId, "1", "0").list("data").isEmpty());
}

class RecordBadContent : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(RecordBadContent, IsRefusedAndNotStored)
{
    const LiveWithPicture live = liveWithPicture(73);
    // Each bad content is refused with its code, and the room then holds no record.
    const Answer answer = write(live.host, live.roomId, QString::fromUtf8(GetParam().first));
    EXPECT_EQ(answer.code, GetParam().second) << GetParam().first;
    EXPECT_TRUE(read(live.host, live.roomId, "1", "0").list("data").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RecordBadContent,
    ::testing::Values(std::pair{"not json", 400}, std::pair{"[\"x.png\"]", 400}, std::pair{"{\"picture\":\"x\"}", 400},
                      std::pair{"{\"picUrl\":5}", 400}, std::pair{"{\"picUrl\":\"../devserver.sqlite\"}", 400},
                      std::pair{"{\"picUrl\":\"http://127.0.0.1/files/../../x.png\"}", 400},
                      std::pair{"{\"picUrl\":\"0000000000000000000000000000000000000000000000000000000000000000.png\"}", 404}));

TEST(Record, OnlyPictureRecordsAreWritten)
{
    const LiveWithPicture live = liveWithPicture(74);
    // bizType 2 and a non-numeric type are both refused, even with valid picture content.
    EXPECT_EQ(write(live.host, live.roomId, content(live.address), "2").code, 400);
    EXPECT_EQ(write(live.host, live.roomId, content(live.address), "one").code, 400);
}

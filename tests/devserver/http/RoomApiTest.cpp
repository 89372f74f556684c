// A live's life: create, start, watch, like, update, look up, end, cancel,
// delete, and a user's list of lives.
#include "devserver/support/RawLink.h"
#include "devserver/support/SharedServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// Looks a room up as `viewer`; what is answered (for example the push address) depends on who
// asks.
Answer query(const Session& viewer, qint64 roomId)
{
    return api().get("/room/queryById", {{"roomId", text(roomId)}}, viewer.token);
}

// Reads the room counter from the user's own profile statistics.
qint64 roomNumber(const Session& user)
{
    return api().post("/user/queryUserInfo", {{"uid", text(user.uid)}}, user.token)
        .object().value("statisticInfo").toObject().value("roomNumber").toInteger();
}

} // namespace

TEST(Room, CreationAnswersTheRoomWithItsAudioRoomAndPushAddressForTheHostOnly)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    // One hour ahead makes a scheduled live rather than one that starts now.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    // The cover is sent under a .png name but holds JPEG bytes; the stored cover below ends in
    // .jpg, so its extension follows the decoded picture, not the name sent.
    const Answer created = api().upload("/room/create",
                                        {{"liveStartTime", text(start)}, {"title", QString::fromUtf8("标题")},
                                         {"uid", text(host.uid)}, {"price", "0.000000"}, {"introduce", QString::fromUtf8("简介")}},
                                        {{"backPic", "backPic.png", "multipart/form-data", jpegBytes(32, 5)}}, host.token);
    ASSERT_EQ(created.code, 200) << created.raw.toStdString();
    const QJsonObject room = created.object();
    const qint64 roomId = room.value("roomId").toInteger();
    EXPECT_GT(roomId, 0);
    // The short id is the room id plus 100000; room 7, for instance, answers 100007.
    EXPECT_EQ(room.value("shortRoomId").toInteger(), 100000 + roomId);
    EXPECT_EQ(room.value("uid").toInteger(), host.uid);
    EXPECT_EQ(room.value("status").toInt(), 1);
    EXPECT_EQ(room.value("liveStartTime").toInteger(), start);
    EXPECT_FALSE(room.value("isImmeStart").toBool());
    EXPECT_EQ(room.value("title").toString(), QString::fromUtf8("标题"));
    // The host's relay publishes with the room's stream key.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rtmp://127\\.0\\.0\\.1:1935/live/%1\\?key=[0-9a-f]{32}$").arg(roomId))
                    .match(room.value("pushFlow").toString())
                    .hasMatch())
        << room.value("pushFlow").toString().toStdString();
    EXPECT_TRUE(room.value("backPic").toString().endsWith(".jpg"));
    // A new room has no recording yet, so its video address is empty.
    EXPECT_EQ(room.value("videoUrl").toString(), QString());

    const Session listener = server.signUp();
    const QJsonObject seen = query(listener, roomId).object();
    EXPECT_EQ(seen.value("roomId").toInteger(), roomId);
    // The same room seen by a listener carries no push address.
    EXPECT_EQ(seen.value("pushFlow").toString(), QString()) << "only the host may publish";
    EXPECT_EQ(roomNumber(host), 1);
}

TEST(Room, StartNowCreatesAStartNowRoom)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    // A start time of -1 asks for a live that starts now; the price is sent as six-decimal text.
    const QJsonObject room = server.createRoom(host, {{"liveStartTime", "-1"}, {"price", "9.900000"}});
    EXPECT_TRUE(room.value("isImmeStart").toBool());
    EXPECT_EQ(room.value("status").toInt(), 1);
    // The start is set to the server's current time, so allow a minute of slack against the test's
    // clock.
    EXPECT_NEAR(double(room.value("liveStartTime").toInteger()), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);
    EXPECT_DOUBLE_EQ(room.value("price").toDouble(), 9.9);
}

TEST(Room, OnlyHostsCreateRoomsAndOnlyForThemselves)
{
    SharedServer& server = SharedServer::get();
    const Session listener = server.signUp();
    const Fields fields{{"uid", text(listener.uid)}, {"title", "t"}, {"introduce", "i"}, {"price", "0"}, {"liveStartTime", "-1"}};
    // A plain signed-up user is no host, so creating is refused.
    EXPECT_EQ(api().post("/room/create", fields, listener.token).code, 403);
    const Session host = server.makeHost();
    Fields forOther = fields;
    // The uid stays the listener's while the host's token is sent, so the host asks for a room for
    // someone else and is refused.
    forOther[0].second = text(listener.uid);
    EXPECT_EQ(api().post("/room/create", forOther, host.token).code, 403);
    // Neither refusal may have created a room.
    EXPECT_EQ(roomNumber(host), 0);
    EXPECT_EQ(roomNumber(listener), 0);
}

// One refused creation: a label for the failure message and the fields that replace or add to the
// valid defaults.
struct CreateRefusal {
    const char* what;
    Fields fields;
};

class RoomCreateRefusal : public ::testing::TestWithParam<CreateRefusal> {};

TEST_P(RoomCreateRefusal, WritesNothing)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    Fields fields{{"uid", text(host.uid)}, {"title", "t"}, {"introduce", "i"}, {"price", "0.000000"}, {"liveStartTime", "-1"}};
    // Each override replaces the field with the same key, or is appended if there is none.
    for (const auto& [key, value] : GetParam().fields) {
        bool replaced = false;
        for (auto& field : fields) {
            if (field.first == key) {
                field.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            fields.append({key, value});
    }
    // The `<absent>` marker drops the field entirely, so a missing title or introduction is sent
    // as no field at all.
    fields.removeIf([](const QPair<QString, QString>& field) { return field.second == "<absent>"; });
    // Counting stored files before and after shows that a refused creation writes no file either.
    const int filesBefore = server.storedFileCount();
    const Answer answer = api().post("/room/create", fields, host.token);
    EXPECT_EQ(answer.code, 400) << GetParam().what << answer.raw.toStdString();
    EXPECT_EQ(roomNumber(host), 0) << GetParam().what;
    EXPECT_EQ(server.storedFileCount(), filesBefore);
}

// Each case breaks one rule: a title one character over 30, an introduction one over 1000, a
// negative price, a price or start time that is not a number, a start in the past, or a missing
// title or introduction.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RoomCreateRefusal,
    ::testing::Values(CreateRefusal{"a title of 31", {{"title", QString(31, QChar(0x6807))}}},
                      CreateRefusal{"an introduction of 1001", {{"introduce", QString(1001, 'x')}}},
                      CreateRefusal{"a negative price", {{"price", "-1.000000"}}},
                      CreateRefusal{"a price as words", {{"price", "free"}}},
                      CreateRefusal{"a start an hour ago",
                                    {{"liveStartTime", text(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000)}}},
                      CreateRefusal{"a start as words", {{"liveStartTime", "soon"}}},
                      CreateRefusal{"no title", {{"title", "<absent>"}}},
                      CreateRefusal{"no introduction", {{"introduce", "<absent>"}}}));

TEST(Room, TheHostStartsAScheduledLiveOnce)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // Only the host may start; the refusal leaves the room scheduled (status 1).
    EXPECT_EQ(api().post("/room/start", {{"roomId", text(roomId)}}, listener.token).code, 403);
    EXPECT_EQ(query(host, roomId).object().value("status").toInt(), 1);

    const Answer started = api().post("/room/start", {{"roomId", text(roomId)}}, host.token);
    ASSERT_EQ(started.code, 200) << started.raw.toStdString();
    // A started room reads status 4 and gets its actual start time.
    EXPECT_EQ(started.object().value("status").toInt(), 4);
    const qint64 actual = started.object().value("actualTime").toInteger();
    EXPECT_GT(actual, 0);
    EXPECT_FALSE(started.object().value("pushFlow").toString().isEmpty());
    // Starting again is answered 200 with the first actual start time, so a repeated start changes
    // nothing.
    const Answer again = api().post("/room/start", {{"roomId", text(roomId)}}, host.token);
    EXPECT_EQ(again.code, 200);
    EXPECT_EQ(again.object().value("actualTime").toInteger(), actual);
    EXPECT_EQ(api().post("/room/start", {{"roomId", "999999"}}, host.token).code, 404);
}

// Each parameter is a state forced onto the room and the exact message the refused start must
// answer.
class RoomStartRefusedInState : public ::testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(RoomStartRefusedInState, SaysWhy)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // The state is set directly on the server, skipping the calls that would normally lead to it.
    server.setRoomState(roomId, GetParam().first);
    const Answer answer = api().post("/room/start", {{"roomId", text(roomId)}}, host.token);
    EXPECT_EQ(answer.code, 409);
    EXPECT_EQ(answer.msg, QString::fromUtf8(GetParam().second));
    // The refusal must leave the forced state as it was.
    EXPECT_EQ(query(host, roomId).object().value("status").toInt(), GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(States, RoomStartRefusedInState,
                         ::testing::Values(std::pair{2, "播主已取消直播"}, std::pair{3, "该直播已经过期"},
                                           std::pair{10, "直播已结束"}));

TEST(Room, EndingALiveAnswersItsFiguresAndMakesItReplayable)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    // One listener joins and sends 7 likes, so the figures below read 1 watcher and 7 likes.
    ASSERT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, listener.token).code, 200);
    ASSERT_EQ(api().post("/room/countlikes", {{"roomId", text(roomId)}, {"likes", "7"}}, listener.token).code, 200);
    EXPECT_EQ(api().post("/room/end", {{"roomId", text(roomId)}}, listener.token).code, 403);

    const Answer ended = api().post("/room/end", {{"roomId", text(roomId)}}, host.token);
    ASSERT_EQ(ended.code, 200) << ended.raw.toStdString();
    const QJsonObject figures = ended.object();
    EXPECT_EQ(figures.value("roomId").toInteger(), roomId);
    EXPECT_EQ(figures.value("uid").toInteger(), host.uid);
    EXPECT_EQ(figures.value("watchNumber").toInteger(), 1);
    EXPECT_EQ(figures.value("likeCount").toInteger(), 7);
    // The live lasted under a minute, so its duration text starts with zero hours and zero
    // minutes.
    EXPECT_TRUE(figures.value("costTime").toString().startsWith("00:00:")) << figures.value("costTime").toString().toStdString();

    const QJsonObject room = query(listener, roomId).object();
    // An ended room reads status 10, with an end time no earlier than its actual start.
    EXPECT_EQ(room.value("status").toInt(), 10);
    EXPECT_GE(room.value("liveEndTime").toInteger(), room.value("actualTime").toInteger());
    // Ending again answers the same figures instead of ending anew.
    EXPECT_EQ(api().post("/room/end", {{"roomId", text(roomId)}}, host.token).object(), figures) << "ending twice";
    EXPECT_EQ(api().get("/room/audienceEnd", {{"roomId", text(roomId)}}, listener.token).object(), figures);

    const qint64 scheduled = server.createRoom(host).value("roomId").toInteger();
    // A room that is only scheduled (status 1) cannot be ended, so the request conflicts (409).
    EXPECT_EQ(api().post("/room/end", {{"roomId", text(scheduled)}}, host.token).code, 409);
}

TEST(Room, AnEndedLiveHasNoRecordingUntilTheRtmpServerNoticesOne)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    ASSERT_EQ(api().post("/room/end", {{"roomId", text(roomId)}}, host.token).code, 200);
    // Ending alone sets no video address; one appears only once the RTMP server reports a
    // recording.
    EXPECT_EQ(query(host, roomId).object().value("videoUrl").toString(), QString());
}

TEST(Room, ListenersAreCountedOnceEach)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session a = server.signUp();
    const Session b = server.signUp();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // The same listener counted twice still makes one watcher; a second listener makes two.
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, a.token).object().value("watchNumber").toInteger(), 1);
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, a.token).object().value("watchNumber").toInteger(), 1);
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, b.token).object().value("watchNumber").toInteger(), 2);
    // The host's own call does not raise the count.
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, host.token).object().value("watchNumber").toInteger(), 2)
        << "the host is no listener";
    // Once the room is ended (status 10), counting is refused with 409 and the count stays 2.
    server.setRoomState(roomId, 10);
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, host.token).code, 409);
    EXPECT_EQ(query(a, roomId).object().value("watchNumber").toInteger(), 2);
    EXPECT_EQ(api().post("/room/countwatcher", {{"roomId", "999999"}}, a.token).code, 404);
}

TEST(Room, TheLikeCountKeepsTheLargestTotal)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    ASSERT_EQ(api().post("/room/countwatcher", {{"roomId", text(roomId)}}, listener.token).code, 200);
    // Each call sends a running total of likes, not a number to add.
    auto like = [&](const QString& likes) {
        return api().post("/room/countlikes", {{"roomId", text(roomId)}, {"likes", likes}}, listener.token);
    };
    EXPECT_EQ(like("10").object().value("likeCount").toInteger(), 10);
    // A smaller total than the one stored leaves the larger one, 10.
    EXPECT_EQ(like("4").object().value("likeCount").toInteger(), 10);
    // Negative or non-numeric totals are refused and leave the count unchanged.
    EXPECT_EQ(like("-1").code, 400);
    EXPECT_EQ(like("many").code, 400);
    EXPECT_EQ(query(host, roomId).object().value("likeCount").toInteger(), 10);
}

TEST(Room, LikesAreTakenOnlyFromTheRoomsMembersWhileItIsLive)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const Session stranger = server.signUp();
    const qint64 live = server.liveRoom(host).value("roomId").toInteger();
    ASSERT_EQ(api().post("/room/countwatcher", {{"roomId", text(live)}}, listener.token).code, 200);
    // Demo rooms that exist on the server from the start, each in the state its name gives.
    constexpr qint64 kEndedDemoRoom = 9; // 108 likes
    constexpr qint64 kPricedEndedDemoRoom = 10;
    constexpr qint64 kCancelledDemoRoom = 6;
    // A total far beyond what any live could reach, used to show it is refused even where likes
    // are allowed.
    const QString absurd = QStringLiteral("999999999999999999");

    struct Case {
        const char* what;
        const Session& who;
        qint64 roomId;
        QString likes;
        int code;
    };
    // The cases run in order: the listener's 30 and then the host's 40 are the only totals taken,
    // so the live's count ends at 40.
    const Case cases[] = {
        {"a stranger", stranger, live, "5", 403},
        {"a stranger replaying an ended live, beyond reach", stranger, kEndedDemoRoom, absurd, 400},
        {"a stranger replaying a priced live not bought", stranger, kPricedEndedDemoRoom, "200", 403},
        {"a stranger to a cancelled live", stranger, kCancelledDemoRoom, "5", 409},
        {"a listener, beyond reach", listener, live, absurd, 400},
        {"a listener", listener, live, "30", 200},
        {"the host", host, live, "40", 200},
    };
    for (const Case& c : cases) {
        const Answer answer = api().post("/room/countlikes", {{"roomId", text(c.roomId)}, {"likes", c.likes}}, c.who.token);
        EXPECT_EQ(answer.code, c.code) << c.what;
    }
    EXPECT_EQ(query(host, live).object().value("likeCount").toInteger(), 40);
    // The absurd total for the ended demo room was refused, so it keeps its 108 likes, as a
    // stranger also sees at the end of the live.
    EXPECT_EQ(query(host, kEndedDemoRoom).object().value("likeCount").toInteger(), 108);
    EXPECT_EQ(api().get("/room/audienceEnd", {{"roomId", text(kEndedDemoRoom)}}, stranger.token).object().value("likeCount").toInteger(),
              108);
}

TEST(Room, AReplaysLikesAreTakenWithinWhatTheLiveLastedFromWhoeverMayHearIt)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session viewer = server.signUp();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    ASSERT_EQ(api().post("/room/end", {{"roomId", text(roomId)}}, host.token).code, 200);
    // The viewer never joined the live; once it has ended, a replay's likes may come from anyone
    // who may hear it.
    auto like = [&](qint64 likes) {
        return api().post("/room/countlikes", {{"roomId", text(roomId)}, {"likes", text(likes)}}, viewer.token);
    };
    // A live that lasted a moment: a minute's slack at 20 taps a second.
    EXPECT_EQ(like(12).object().value("likeCount").toInteger(), 12);
    // 12 + 120 × 20 is 2412, two minutes of taps; that exceeds a moment's live plus a minute's
    // slack (about 1200), so it is refused.
    EXPECT_EQ(like(12 + 120 * 20).code, 400);
    EXPECT_EQ(query(host, roomId).object().value("likeCount").toInteger(), 12);
}

TEST(Room, OnlyTheHostUpdatesTheIntroductionAndCover)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // Changing the introduction alone is allowed for the host and refused for a listener.
    const Fields change{{"roomId", text(roomId)}, {"introduce", QString::fromUtf8("新的简介")}};
    EXPECT_EQ(api().post("/room/update", change, listener.token).code, 403);
    const Answer updated = api().post("/room/update", change, host.token);
    ASSERT_EQ(updated.code, 200);
    EXPECT_EQ(updated.object().value("introduce").toString(), QString::fromUtf8("新的简介"));

    // An empty introduction is accepted together with a cover; only the cover changes, and the
    // earlier introduction stays.
    const Answer cover = api().upload("/room/update", {{"roomId", text(roomId)}, {"introduce", ""}},
                                      {{"backPic", "backPic.png", "multipart/form-data", pngBytes(20, 9)}}, host.token);
    ASSERT_EQ(cover.code, 200) << cover.raw.toStdString();
    EXPECT_TRUE(cover.object().value("backPic").toString().endsWith(".png"));
    EXPECT_EQ(cover.object().value("introduce").toString(), QString::fromUtf8("新的简介"));

    // Without a cover, an empty introduction or no introduction at all leaves nothing valid to
    // change, so both are refused, as is one over 1000 characters.
    EXPECT_EQ(api().post("/room/update", {{"roomId", text(roomId)}, {"introduce", ""}}, host.token).code, 400);
    EXPECT_EQ(api().post("/room/update", {{"roomId", text(roomId)}}, host.token).code, 400);
    EXPECT_EQ(api().post("/room/update", {{"roomId", text(roomId)}, {"introduce", QString(1001, 'x')}}, host.token).code, 400);
    EXPECT_EQ(query(host, roomId).object().value("introduce").toString(), QString::fromUtf8("新的简介"));
}

// A change with a cover is answered once the cover is decoded, and the next
// change of its link after it; the introduction is stored at once, so the
// later change is what stays, with the cover.
TEST(Room, AnUpdateWithACoverDoesNotUndoTheUpdateSentAfterIt)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    RawLink link(api().base());
    // Both changes are sent at once on one connection: first a large JPEG cover with "first", then
    // "second" with no cover.
    link.send(apiRequest("/room/update", host.token, {{"roomId", text(roomId)}, {"introduce", "first"}},
                         {{"backPic", "cover.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/room/update", host.token, {{"roomId", text(roomId)}, {"introduce", "second"}}, {}, true));
    EXPECT_TRUE(link.waitClosed(30000));
    const QByteArray& got = link.received();
    // Both answers must be 200 before the server closes the connection.
    EXPECT_EQ(got.count("\"code\":200"), 2) << got.toStdString();
    // The search starts past the first status line, so it finds where the second answer begins;
    // the cover's name must appear before it.
    EXPECT_LT(got.indexOf(".jpg\""), got.indexOf("HTTP/1.1", 10)) << "the first answer is the change with the cover";
    const QJsonObject room = query(host, roomId).object();
    EXPECT_EQ(room.value("introduce").toString(), "second");
    EXPECT_TRUE(room.value("backPic").toString().endsWith(".jpg")) << "the cover is stored all the same";
}

// Covers decode side by side: the one uploaded last stays, whichever
// decode ends last.
TEST(Room, TheCoverUploadedLastStaysWhicheverDecodesLast)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    RawLink link(api().base());
    // A large JPEG that decodes slowly is sent first, then a small PNG; the PNG must win although
    // its decode may end first.
    link.send(apiRequest("/room/update", host.token, {{"roomId", text(roomId)}},
                         {{"backPic", "big.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/room/update", host.token, {{"roomId", text(roomId)}},
                           {{"backPic", "small.png", "image/png", pngBytes(16, 3)}}, true));
    EXPECT_TRUE(link.waitClosed(30000));
    const QByteArray& got = link.received();
    ASSERT_EQ(got.count("\"code\":200"), 2) << got.toStdString();
    // The last answer's body is everything after its final header break; on the raw connection its
    // payload sits under "b".
    const QJsonObject last = QJsonDocument::fromJson(got.mid(got.lastIndexOf("\r\n\r\n") + 4)).object();
    const QString smallCover = last.value("b").toObject().value("backPic").toString();
    EXPECT_TRUE(smallCover.endsWith(".png")) << got.toStdString();
    // The stored cover must be the one the last answer named.
    EXPECT_EQ(query(host, roomId).object().value("backPic").toString(), smallCover);
}

// A room is created when its request is read; only its cover waits for the
// decode, and the answer with it, so that it carries the cover.
TEST(Room, ARoomCreatedWithACoverIsThereBeforeTheCoverDecodes)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    RawLink link(api().base());
    // The profile is requested on the same connection right behind the creation that still has a
    // cover to decode.
    link.send(apiRequest("/room/create", host.token,
                         {{"uid", text(host.uid)}, {"title", "t"}, {"introduce", "i"}, {"price", "0"}, {"liveStartTime", "-1"}},
                         {{"backPic", "cover.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/user/queryUserInfo", host.token, {{"uid", text(host.uid)}}, {}, true));
    EXPECT_TRUE(link.waitClosed(30000));
    const QByteArray& got = link.received();
    ASSERT_EQ(got.count("\"code\":200"), 2) << got.toStdString();
    // The first answer is everything before the second status line.
    const QByteArray firstAnswer = got.left(got.indexOf("HTTP/1.1", 10));
    const QJsonObject created =
        QJsonDocument::fromJson(firstAnswer.mid(firstAnswer.indexOf("\r\n\r\n") + 4)).object().value("b").toObject();
    EXPECT_TRUE(created.value("backPic").toString().endsWith(".jpg")) << "the answer carries the cover";
    const QJsonObject profile = QJsonDocument::fromJson(got.mid(got.lastIndexOf("\r\n\r\n") + 4)).object();
    // The profile already counts the room, though its answer comes only after the creation's.
    EXPECT_EQ(profile.value("b").toObject().value("statisticInfo").toObject().value("roomNumber").toInteger(), 1)
        << "the profile read after the creation counts the room: " << got.toStdString();
    EXPECT_EQ(query(host, created.value("roomId").toInteger()).object().value("backPic").toString(),
              created.value("backPic").toString());
}

// A creation whose cover then fails to decode is refused; the room it made
// is withdrawn, so that creating it again leaves one room.
TEST(Room, ACreationWhoseCoverFailsToDecodeLeavesNoRoom)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    // Half of a PNG cannot be decoded, so the creation is refused with 415 and the room it made is
    // removed.
    const QByteArray halfPicture = pngBytes(64, 3).left(pngBytes(64, 3).size() / 2);
    const Answer refused = api().upload("/room/create",
                                        {{"uid", text(host.uid)}, {"title", "t"}, {"introduce", "i"}, {"price", "0"},
                                         {"liveStartTime", "-1"}},
                                        {{"backPic", "cover.png", "image/png", halfPicture}}, host.token);
    EXPECT_EQ(refused.code, 415) << refused.raw.toStdString();
    // Neither the host's list of lives nor the room counter may show the withdrawn room.
    EXPECT_TRUE(api().get("/room/liveList", {{"uid", text(host.uid)}}, host.token).list("data").isEmpty());
    EXPECT_EQ(roomNumber(host), 0);
}

TEST(Room, DeletingAScheduledLiveCancelsIt)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session listener = server.signUp();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // Only the host may delete; deleting a scheduled live keeps it, cancelled (status 2).
    EXPECT_EQ(api().post("/room/delete", {{"roomId", text(roomId)}}, listener.token).code, 403);
    ASSERT_EQ(api().post("/room/delete", {{"roomId", text(roomId)}}, host.token).code, 200);
    const Answer cancelled = query(listener, roomId);
    EXPECT_EQ(cancelled.code, 200);
    EXPECT_EQ(cancelled.object().value("status").toInt(), 2);
    // A listener told the live is over leaves it as at an end.
    EXPECT_EQ(api().get("/room/audienceEnd", {{"roomId", text(roomId)}}, listener.token).code, 200);
    // A cancelled live no longer appears in the host's list.
    EXPECT_TRUE(api().get("/room/liveList", {{"uid", text(host.uid)}}, host.token).list("data").isEmpty());
}

TEST(Room, DeletingFollowsTheLivesState)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 live = server.liveRoom(host).value("roomId").toInteger();
    // A live in progress cannot be deleted, nor can an ended live with a price.
    EXPECT_EQ(api().post("/room/delete", {{"roomId", text(live)}}, host.token).code, 409);
    const qint64 paid = server.createRoom(host, {{"price", "5.000000"}}).value("roomId").toInteger();
    server.setRoomState(paid, 10);
    EXPECT_EQ(api().post("/room/delete", {{"roomId", text(paid)}}, host.token).code, 409);
    const qint64 free = server.createRoom(host).value("roomId").toInteger();
    server.setRoomState(free, 10);
    // An ended free live is removed for good: looking it up or deleting it again answers 404.
    ASSERT_EQ(api().post("/room/delete", {{"roomId", text(free)}}, host.token).code, 200);
    EXPECT_EQ(query(host, free).code, 404);
    EXPECT_EQ(api().post("/room/delete", {{"roomId", text(free)}}, host.token).code, 404);
    // Of the three rooms made here only the free one is gone, leaving 2.
    EXPECT_EQ(roomNumber(host), 2);
}

TEST(Room, UnknownAndMalformedRoomsAreRefused)
{
    const Session user = SharedServer::get().signUp();
    EXPECT_EQ(query(user, 999999).code, 404);
    EXPECT_EQ(api().get("/room/audienceEnd", {{"roomId", "999999"}}, user.token).code, 404);
    // An id that is not a number is refused as a bad request before any lookup.
    EXPECT_EQ(api().get("/room/audienceEnd", {{"roomId", "1;DROP TABLE rooms"}}, user.token).code, 400);
    EXPECT_EQ(query(user, 1).code, 200) << "the demo rooms are still there";
}

TEST(Room, AUsersLivesPageByCursorNewestFirst)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session viewer = server.signUp();
    QList<qint64> created;
    // Prepending keeps `created` newest first, in the order the list must answer.
    for (int i = 0; i < 3; ++i)
        created.prepend(server.createRoom(host).value("roomId").toInteger());
    // Sends a page of two, with a cursor only when one is given.
    auto page = [&](int pageNo, std::optional<qint64> cursor) {
        Fields fields{{"uid", text(host.uid)}, {"pageNo", QString::number(pageNo)}, {"pageSize", "2"}};
        if (cursor)
            fields.append({"cursor", text(*cursor)});
        return api().get("/room/liveList", fields, viewer.token);
    };
    const Answer first = page(1, std::nullopt);
    ASSERT_EQ(first.code, 200);
    ASSERT_EQ(first.list("data").size(), 2);
    EXPECT_EQ(first.list("data")[0].toObject().value("roomId").toInteger(), created[0]);
    EXPECT_EQ(first.list("data")[1].toObject().value("roomId").toInteger(), created[1]);
    const qint64 cursor = first.object().value("cursor").toInteger();
    // The cursor answered is the id of the last room on the page.
    EXPECT_EQ(cursor, created[1]);
    const Answer second = page(2, cursor);
    ASSERT_EQ(second.list("data").size(), 1);
    EXPECT_EQ(second.list("data")[0].toObject().value("roomId").toInteger(), created[2]);
    const Answer third = page(3, second.object().value("cursor").toInteger());
    EXPECT_TRUE(third.list("data").isEmpty());
    // An empty last page answers the cursor it was given.
    EXPECT_EQ(third.object().value("cursor").toInteger(), created[2]);
    // The first page never depends on an older cursor.
    EXPECT_EQ(page(1, created[2]).list("data").size(), 2);
    EXPECT_EQ(api().get("/room/liveList", {{"uid", "999999"}}, viewer.token).code, 404);
    // A page size of 100 is refused.
    EXPECT_EQ(api().get("/room/liveList", {{"uid", text(host.uid)}, {"pageSize", "100"}}, viewer.token).code, 400);
}

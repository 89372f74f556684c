// The home timeline, the global timeline and the upcoming lives.
#include "devserver/support/SharedServer.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

using namespace devservertest;

namespace {

// Every entry of a feed, page by page.
QList<QJsonObject> everything(const QString& path, const Session& viewer, int pageSize = 7)
{
    // Pages are fetched from 1 upward and concatenated in order. A page shorter than pageSize ends
    // the walk, and the 200-page cap bounds the loop if a feed never returns a short page.
    QList<QJsonObject> entries;
    for (int page = 1; page < 200; ++page) {
        const Answer answer = api().get(path, {{"uid", QString::number(viewer.uid)}, {"pageNo", QString::number(page)},
                                               {"pageSize", QString::number(pageSize)}}, viewer.token);
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value; a
        // failed page is recorded and its data, if any, is still collected.
        EXPECT_EQ(answer.code, 200) << answer.raw.toStdString();
        const QJsonArray data = answer.list("data");
        for (const QJsonValue& entry : data)
            entries.append(entry.toObject());
        // When the total is an exact multiple of pageSize, one extra empty page is fetched before
        // the loop stops.
        if (data.size() < pageSize)
            break;
    }
    return entries;
}

int rank(int state)
{
    // Maps a status to its group in the home timeline order: 4 and 11 give 0, 1 gives 1, and any
    // other value gives 2. For example, rank(10) is 2, so a state-10 room may never come before a
    // state-1 room.
    return state == 4 || state == 11 ? 0 : state == 1 ? 1 : 2;
}

} // namespace

TEST(Discovery, TheHomeTimelineShowsLivesThenUpcomingThenEnded)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const Session host = server.makeHost();
    // The room is created and then deleted, so the feed must leave it out; the check on roomId
    // below relies on this.
    const qint64 cancelled = server.createRoom(host).value("roomId").toInteger();
    api().post("/room/delete", {{"roomId", QString::number(cancelled)}}, host.token);
    // The live room is made last, so it should be the newest live and come first in the feed.
    const qint64 live = server.liveRoom(host).value("roomId").toInteger();

    const QList<QJsonObject> entries = everything("/room/homeTimeline", viewer);
    ASSERT_GE(entries.size(), 8);
    bool sawLive = false;
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject room = entries[i].value("roomResq").toObject();
        const QJsonObject user = entries[i].value("userResp").toObject();
        const int state = room.value("status").toInt();
        // Only states 1, 4 and 10 may appear here; the global timeline test below expects 2 and 3
        // as well.
        EXPECT_TRUE(state == 1 || state == 4 || state == 10) << "state " << state;
        EXPECT_NE(room.value("roomId").toInteger(), cancelled);
        EXPECT_EQ(user.value("id").toInteger(), room.value("uid").toInteger());
        EXPECT_TRUE(entries[i].value("paid").isBool());
        sawLive = sawLive || room.value("roomId").toInteger() == live;
        if (i == 0)
            continue;
        const QJsonObject before = entries[i - 1].value("roomResq").toObject();
        const int previous = before.value("status").toInt();
        // Groups may only stay the same or rise from one entry to the next. Within a group, lives
        // are ordered by actualTime descending, upcoming rooms by liveStartTime ascending and the
        // rest by liveEndTime descending.
        ASSERT_LE(rank(previous), rank(state));
        if (rank(previous) != rank(state))
            continue;
        if (rank(state) == 0)
            EXPECT_GE(before.value("actualTime").toInteger(), room.value("actualTime").toInteger());
        else if (rank(state) == 1)
            EXPECT_LE(before.value("liveStartTime").toInteger(), room.value("liveStartTime").toInteger());
        else
            EXPECT_GE(before.value("liveEndTime").toInteger(), room.value("liveEndTime").toInteger());
    }
    EXPECT_TRUE(sawLive);
    EXPECT_EQ(entries.first().value("roomResq").toObject().value("roomId").toInteger(), live) << "the newest live first";
}

TEST(Discovery, PagesFollowThePageNumber)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const QString uid = QString::number(viewer.uid);
    const Answer first = api().get("/room/homeTimeline", {{"uid", uid}, {"pageNo", "1"}, {"pageSize", "3"}}, viewer.token);
    const Answer second = api().get("/room/homeTimeline", {{"uid", uid}, {"pageNo", "2"}, {"pageSize", "3"}}, viewer.token);
    ASSERT_EQ(first.list("data").size(), 3);
    ASSERT_GE(second.list("data").size(), 1);
    QSet<qint64> ids;
    for (const Answer* answer : {&first, &second}) {
        for (const QJsonValue& entry : answer->list("data"))
            ids.insert(entry.toObject().value("roomResq").toObject().value("roomId").toInteger());
    }
    // The set keeps only distinct ids, so equal sizes mean page 2 repeats nothing from page 1.
    EXPECT_EQ(ids.size(), first.list("data").size() + second.list("data").size());
    // A page far past the end still answers 200, but with an empty data list rather than an error.
    const Answer far = api().get("/room/homeTimeline", {{"uid", uid}, {"pageNo", "5000"}}, viewer.token);
    EXPECT_EQ(far.code, 200);
    EXPECT_TRUE(far.list("data").isEmpty());
    const Answer defaults = api().get("/room/homeTimeline", {{"uid", uid}}, viewer.token);
    // Without pageSize the answer reports a page size of 20.
    EXPECT_EQ(defaults.object().value("pageSize").toInt(), 20);
}

class DiscoveryBadPaging : public ::testing::TestWithParam<Fields> {};

TEST_P(DiscoveryBadPaging, IsRefused)
{
    const Session viewer = SharedServer::get().signUp();
    Fields fields = GetParam();
    for (auto& field : fields) {
        // Parameters are fixed before any user exists, so the placeholder is swapped for this
        // viewer's uid at run time; uid 1 stays as given, to ask for someone else's feed.
        if (field.second == "<self>")
            field.second = QString::number(viewer.uid);
    }
    for (const char* path : {"/room/homeTimeline", "/room/globalTimeline", "/room/preview_timeline"}) {
        const Answer answer = api().get(path, fields, viewer.token);
        // Each bad request must be refused by all three feeds, with either code, and must not leak
        // a data list.
        EXPECT_TRUE(answer.code == 400 || answer.code == 403) << path << answer.raw.toStdString();
        EXPECT_FALSE(answer.body.isObject() && answer.object().contains("data"));
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, DiscoveryBadPaging,
                         ::testing::Values(Fields{{"uid", "1"}}, Fields{}, Fields{{"uid", "<self>"}, {"pageSize", "0"}},
                                           Fields{{"uid", "<self>"}, {"pageSize", "51"}},
                                           Fields{{"uid", "<self>"}, {"pageNo", "-1"}},
                                           Fields{{"uid", "<self>"}, {"pageNo", "two"}}));

TEST(Discovery, TheGlobalTimelineHoldsEveryVisibleRoomNewestFirst)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const QList<QJsonObject> entries = everything("/room/globalTimeline", viewer);
    QSet<int> states;
    for (int i = 0; i < entries.size(); ++i) {
        states.insert(entries[i].value("roomResq").toObject().value("status").toInt());
        if (i > 0) {
            // Strictly greater, so room ids are newest first and no room appears twice.
            EXPECT_GT(entries[i - 1].value("roomResq").toObject().value("roomId").toInteger(),
                      entries[i].value("roomResq").toObject().value("roomId").toInteger());
        }
    }
    for (int state : {1, 2, 3, 4, 10})
        EXPECT_TRUE(states.contains(state)) << "state " << state;
    // The feed is compared with a direct count of rooms whose hidden column is 0, so it holds
    // every such room and only those.
    EXPECT_EQ(entries.size(), server.databaseInteger("SELECT COUNT(*) FROM rooms WHERE hidden = 0"));
}

TEST(Discovery, TheUpcomingListHoldsScheduledLivesSoonestFirst)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const QList<QJsonObject> entries = everything("/room/preview_timeline", viewer);
    ASSERT_FALSE(entries.isEmpty());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject room = entries[i].value("roomResq").toObject();
        // Every entry has status 1, and start times never go down from one entry to the next.
        EXPECT_EQ(room.value("status").toInt(), 1);
        EXPECT_EQ(entries[i].value("userResp").toObject().value("id").toInteger(), room.value("uid").toInteger());
        if (i > 0) {
            EXPECT_LE(entries[i - 1].value("roomResq").toObject().value("liveStartTime").toInteger(),
                      room.value("liveStartTime").toInteger());
        }
    }
    const Answer header = api().get("/room/homepage");
    // The homepage's previewLiveCount must match the full length of the walked upcoming list.
    EXPECT_EQ(header.object().value("previewLiveCount").toInteger(), entries.size());
}

namespace {

QByteArray pageWithoutTime(QByteArray raw)
{
    // The pattern is static, so it is compiled once. Every "time":digits field is replaced by
    // "time":0, so a timestamp stamped on each answer cannot make two equal pages differ.
    static const QRegularExpression time(R"("time":\d+)");
    return QString::fromUtf8(raw).replace(time, QStringLiteral("\"time\":0")).toUtf8();
}

} // namespace

TEST(Discovery, AFeedPageAskedAgainIsTheSameBytes)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const Fields page{{"uid", QString::number(viewer.uid)}, {"pageNo", "1"}, {"pageSize", "20"}};
    for (const char* path : {"/room/homeTimeline", "/room/globalTimeline", "/room/preview_timeline"}) {
        const Answer first = api().get(path, page, viewer.token);
        ASSERT_EQ(first.code, 200) << path;
        // Apart from the time field, a second read of the same page must be byte-for-byte equal to
        // the first.
        EXPECT_EQ(pageWithoutTime(api().get(path, page, viewer.token).raw), pageWithoutTime(first.raw)) << path;
    }
}

TEST(Discovery, AFeedPageShowsEveryChangeAtOnce)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    const Session other = server.signUp();
    const Session host = server.makeHost();
    const qint64 roomId = server.liveRoom(host).value("roomId").toInteger();
    // This looks for the test's room in the first 20 home entries of the given user and returns an
    // empty object when the room is not there.
    const auto entryFor = [&](const Session& who) {
        const Answer answer = api().get("/room/homeTimeline",
                                        {{"uid", QString::number(who.uid)}, {"pageNo", "1"}, {"pageSize", "20"}}, who.token);
        for (const QJsonValue& entry : answer.list("data")) {
            if (entry.toObject().value("roomResq").toObject().value("roomId").toInteger() == roomId)
                return entry.toObject();
        }
        return QJsonObject();
    };
    const auto user = [](const QJsonObject& entry) { return entry.value("userResp").toObject(); };
    const auto room = [](const QJsonObject& entry) { return entry.value("roomResq").toObject(); };
    struct Case {
        const char* what;
        std::function<Answer()> write;
        std::function<bool(const QJsonObject&)> shows;
    };
    // The cases run in this order on one room and share its state. The live ends last because,
    // after that, the room may leave the page, and each earlier check needs entryFor to find it.
    const Case cases[] = {
        {"the viewer follows the host",
         [&] { return api().post("/userrelation/follow", {{"fromUid", QString::number(viewer.uid)}, {"toUid", QString::number(host.uid)}}, viewer.token); },
         [&](const QJsonObject& e) { return user(e).value("isFollowed").toBool(); }},
        {"the host takes a new name",
         [&] { return api().post("/user/setUserInfo", {{"nickname", QString::fromUtf8("改过的名字")}}, host.token); },
         [&](const QJsonObject& e) { return user(e).value("nickname").toString() == QString::fromUtf8("改过的名字"); }},
        {"the host changes the introduction",
         [&] { return api().post("/room/update", {{"roomId", QString::number(roomId)}, {"introduce", QString::fromUtf8("新的简介")}}, host.token); },
         [&](const QJsonObject& e) { return room(e).value("introduce").toString() == QString::fromUtf8("新的简介"); }},
        {"the live ends",
         [&] { return api().post("/room/end", {{"roomId", QString::number(roomId)}}, host.token); },
         [&](const QJsonObject& e) { return e.isEmpty() || room(e).value("status").toInt() != 4; }},
    };
    // Both users must see the room first; otherwise the isFollowed check for other below would
    // pass on a missing entry.
    ASSERT_FALSE(entryFor(viewer).isEmpty());
    ASSERT_FALSE(entryFor(other).isEmpty());
    for (const Case& c : cases) {
        // Reading before each write means that, if the server keeps the page, it is already
        // filled, so the read after the write shows whether the kept page follows the change.
        ASSERT_FALSE(c.shows(entryFor(viewer))) << c.what;
        const Answer written = c.write();
        ASSERT_EQ(written.code, 200) << c.what << ": " << written.raw.toStdString();
        EXPECT_TRUE(c.shows(entryFor(viewer))) << c.what;
        // Only after the follow, the second user's entry must still show not followed, since the
        // follow is the first user's alone.
        if (&c == &cases[0]) {
            EXPECT_FALSE(user(entryFor(other)).value("isFollowed").toBool()) << "pages are kept per viewer";
        }
    }
}

// Paging of the follow, fan and user-live lists, and the follow actions.
#include <QJsonDocument>

#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLBusiness/services/ServiceTestSupport.h"

using namespace bltest;

namespace {

// A page answer with `count` entries of the list's kind and a cursor.
QByteArray page(int count, qint64 cursor, bool friends)
{
    // Ids count up from 100, so the first entry of any page has id 100, which is the firstId the
    // tests expect. Friend entries nest the id under "user" and set "follow" true on even
    // positions only; room entries carry just "roomId".
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        if (friends)
            data.append(QJsonObject{{"user", QJsonObject{{"id", 100 + i}}}, {"follow", i % 2 == 0}});
        else
            data.append(QJsonObject{{"roomId", 100 + i}});
    }
    QJsonObject body{{"data", data}};
    // A negative cursor leaves the "cursor" key out of the body, which is how the tests build a
    // page that answers without one.
    if (cursor >= 0)
        body.insert("cursor", cursor);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// One paged list as the tests drive it: the pull-down, the pull-up, and
// what a page answered (its first id, count, noMore, success, message).
struct PagedList {
    // count stays 0 until the callback has filled the answer in, and fetch waits on it turning 1.
    // size is -1 when the answer had no value at all, so it can be told apart from an empty page
    // (0).
    struct Answer {
        int count = 0;
        std::optional<qint64> firstId;
        qsizetype size = 0;
        bool noMore = false;
        bool success = false;
        QString message;
    };
    const char* name;
    const char* path;
    bool friends;
    // The pull-down takes the uid and the pull-up takes none. The pull-up requests still carry the
    // uid of the last successful pull-down, as the first two tests check.
    std::function<void(qint64 uid, std::function<void(Answer)>)> pullDown;
    std::function<void(std::function<void(Answer)>)> pullUp;
    std::function<qint64()> pageIndex;
    std::function<qint64()> cursor;
};

// Turns each service's typed page callback into a PagedList::Answer, so one loop can drive friend
// and room lists alike. The if constexpr picks the id accessor at compile time: a BLFriend's
// nested user uid, or a room's roomID.
template<class T>
BLServiceSupport::BLListCallback<T> into(std::function<void(PagedList::Answer)> sink)
{
    return [sink](const BLAnswer<BLServiceSupport::BLPage<T>>& answer) {
        const std::optional<QList<T>> items
            = answer.value ? std::optional<QList<T>>(answer.value->items) : std::nullopt;
        PagedList::Answer a;
        a.count = 1;
        a.size = items ? items->size() : -1;
        if (items && !items->isEmpty()) {
            if constexpr (std::is_same_v<T, BLFriend>)
                a.firstId = items->first().user().uid();
            else
                a.firstId = items->first().roomID();
        }
        // With no value, noMore reads false, so a failed page never claims the list has ended.
        a.noMore = answer.value && answer.value->noMore;
        a.success = answer.succeeded();
        a.message = answer.message;
        sink(a);
    };
}

class BLListServicesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(7, QStringLiteral("tok-7"));
    }

    // Built anew on each call, with every lambda capturing this, so they reach the fixture's own
    // services and stay usable only while the fixture does. Follows and fans use the same service
    // type and differ by the second pull-down argument; the follow-mark test shows that true makes
    // isFollowList() report true.
    QList<PagedList> lists()
    {
        return {
            {"follows", "/userrelation/getfollows", true,
             [this](qint64 uid, auto sink) {
                 friends.fetchDataForPullDownWithUID(uid, true, true, into<BLFriend>(sink));
             },
             [this](auto sink) { friends.fetchDataForDragUpWithCallback(into<BLFriend>(sink)); },
             [this] { return friends.pageIndex(); }, [this] { return friends.cursor(); }},
            {"fans", "/userrelation/getfollowers", true,
             [this](qint64 uid, auto sink) {
                 fans.fetchDataForPullDownWithUID(uid, false, true, into<BLFriend>(sink));
             },
             [this](auto sink) { fans.fetchDataForDragUpWithCallback(into<BLFriend>(sink)); },
             [this] { return fans.pageIndex(); }, [this] { return fans.cursor(); }},
            {"user lives", "/room/liveList", false,
             [this](qint64 uid, auto sink) { lives.fetchDataForPullDownWithUID(uid, true, into<BLRoom>(sink)); },
             [this](auto sink) { lives.fetchDataForDragUpWithCallback(into<BLRoom>(sink)); },
             [this] { return lives.pageIndex(); }, [this] { return lives.cursor(); }},
        };
    }

    // start gets a sink that copies into the local answer, and waitUntil runs until the callback
    // has set count to 1. If the wait times out, the EXPECT records a failure and a default Answer
    // (success false, size 0) is returned.
    PagedList::Answer fetch(const std::function<void(std::function<void(PagedList::Answer)>)>& start)
    {
        PagedList::Answer answer;
        start([&answer](PagedList::Answer a) { answer = a; });
        EXPECT_TRUE(waitUntil([&] { return answer.count == 1; }));
        return answer;
    }

    // Follows and fans get separate instances, so each keeps its own page index, cursor and uid.
    BLFriendService friends;
    BLFriendService fans;
    BLLiveListService lives;
};

} // namespace

// Every list starts at page 1 with cursor 0. Pages are asked for 20 at a time, so 20 entries reads
// as a full page and anything fewer sets noMore.
TEST_F(BLListServicesTest, PagesGoOnFromTheStoredCursorUntilAPageIsShort)
{
    for (const PagedList& list : lists()) {
        SCOPED_TRACE(list.name);
        server.clear();
        EXPECT_EQ(list.pageIndex(), 1);
        EXPECT_EQ(list.cursor(), 0);

        // The reply is set up before the fetch starts, since the request goes out from inside the
        // fetch.
        answer(200, QStringLiteral("ok"), page(20, 555, list.friends));
        PagedList::Answer first = fetch([&](auto sink) { list.pullDown(31, sink); });
        EXPECT_TRUE(first.success);
        EXPECT_EQ(first.size, 20);
        EXPECT_EQ(first.firstId, 100);
        EXPECT_FALSE(first.noMore) << "a full page";
        EXPECT_TRUE(first.message.isEmpty());
        const RecordedRequest& one = lastRequest();
        EXPECT_EQ(one.path, apiPath(list.path));
        EXPECT_EQ(one.field("uid"), QStringLiteral("31"));
        EXPECT_EQ(one.field("pageNo"), QStringLiteral("1"));
        EXPECT_EQ(one.field("pageSize"), QStringLiteral("20"));
        // The first page sends no cursor at all. After it succeeds the index moves to 2 and the
        // answered cursor 555 is stored.
        EXPECT_FALSE(one.field("cursor").has_value());
        EXPECT_EQ(list.pageIndex(), 2);
        EXPECT_EQ(list.cursor(), 555);

        // 19 entries is one short of the page size 20, so noMore is set. The request carries
        // pageNo 2 and the stored cursor 555.
        answer(200, QStringLiteral("ok"), page(19, 666, list.friends));
        PagedList::Answer second = fetch(list.pullUp);
        EXPECT_TRUE(second.success);
        EXPECT_EQ(second.size, 19);
        EXPECT_TRUE(second.noMore) << "a short page";
        const RecordedRequest& two = lastRequest();
        EXPECT_EQ(two.path, apiPath(list.path));
        EXPECT_EQ(two.field("uid"), QStringLiteral("31"));
        EXPECT_EQ(two.field("pageNo"), QStringLiteral("2"));
        EXPECT_EQ(two.field("cursor"), QStringLiteral("555"));
        EXPECT_EQ(list.pageIndex(), 3);
        EXPECT_EQ(list.cursor(), 666);

        // An empty page with no cursor leaves both index 3 and cursor 666 in place, so the next
        // pull-up asks for page 3 with cursor 666 again.
        answer(200, QStringLiteral("ok"), page(0, -1, list.friends));
        PagedList::Answer third = fetch(list.pullUp);
        EXPECT_TRUE(third.noMore);
        EXPECT_EQ(third.size, 0);
        EXPECT_EQ(list.cursor(), 666) << "an empty page moves nothing";
        EXPECT_EQ(list.pageIndex(), 3) << "the next pull-up asks for the same page again";

        // The request still sends the stored 666. Because this answer has no cursor, the stored
        // cursor then drops to 0 while the index moves on to 4.
        answer(200, QStringLiteral("ok"), page(5, -1, list.friends));
        PagedList::Answer fourth = fetch(list.pullUp);
        EXPECT_EQ(fourth.size, 5);
        EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("3"));
        EXPECT_EQ(lastRequest().field("cursor"), QStringLiteral("666"));
        EXPECT_EQ(list.cursor(), 0) << "a page without a cursor reads as 0";
        EXPECT_EQ(list.pageIndex(), 4);

        // A pull-down starts over at page 1 and sends no cursor, whatever is stored.
        answer(200, QStringLiteral("ok"), page(20, 1, list.friends));
        fetch([&](auto sink) { list.pullDown(31, sink); });
        EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("1"));
        EXPECT_FALSE(lastRequest().field("cursor").has_value()) << "page 1 never depends on an older cursor";
        EXPECT_EQ(list.pageIndex(), 2);
    }
}

// At status 200, a null, empty or array body fails with a fixed format-error text. At status 500
// the server's own message is passed on.
TEST_F(BLListServicesTest, AnUnusableOrFailedPageLeavesThePagingAsItWas)
{
    const struct {
        const char* name;
        int code;
        QByteArray body;
        QString message;
    } cases[] = {
        {"no body", 200, "null", "数据格式错误"},
        {"empty body", 200, "{}", "数据格式错误"},
        {"array body", 200, "[]", "数据格式错误"},
        {"failure", 500, "null", "服务繁忙"},
    };
    for (const PagedList& list : lists()) {
        // Primes each list to page 2 with cursor 9, which every failure below must leave
        // untouched.
        answer(200, QStringLiteral("ok"), page(20, 9, list.friends));
        fetch([&](auto sink) { list.pullDown(31, sink); });
        for (const auto& c : cases) {
            // A failed refresh (of another user's list, even) leaves the
            // paging where the rows shown end, as a failed pull-up does.
            for (const bool pullDown : {false, true}) {
                SCOPED_TRACE(std::string(list.name) + " " + c.name + (pullDown ? " pull-down" : " pull-up"));
                answer(c.code, QStringLiteral("服务繁忙"), c.body);
                // The pull-down asks for uid 32, not 31, to show that a failed refresh of another
                // user's list does not take over the stored uid.
                PagedList::Answer failed
                    = pullDown ? fetch([&](auto sink) { list.pullDown(32, sink); }) : fetch(list.pullUp);
                EXPECT_FALSE(failed.success);
                EXPECT_FALSE(failed.noMore);
                // size -1 means the callback received no value at all, not an empty list.
                EXPECT_EQ(failed.size, -1);
                EXPECT_EQ(failed.message, c.message);
                EXPECT_EQ(list.pageIndex(), 2);
                EXPECT_EQ(list.cursor(), 9);
            }
        }
        SCOPED_TRACE(list.name);
        // After all the failures, a pull-up still goes to uid 31, page 2 and cursor 9.
        answer(200, QStringLiteral("ok"), page(20, 10, list.friends));
        fetch(list.pullUp);
        EXPECT_EQ(lastRequest().field("uid"), QStringLiteral("31"));
        EXPECT_EQ(lastRequest().field("pageNo"), QStringLiteral("2")) << "the page after the rows shown";
        EXPECT_EQ(lastRequest().field("cursor"), QStringLiteral("9"));
    }
}

TEST_F(BLListServicesTest, FriendEntriesCarryTheirFollowMark)
{
    // Two friend entries, with follow true on the first and false on the second, and ids 100 and
    // 101.
    answer(200, QStringLiteral("ok"), page(2, 0, true));
    Calls<const BLFriendService::ListAnswer&> calls;
    friends.fetchDataForPullDownWithUID(7, true, false, calls.block());
    ASSERT_TRUE(waitFor(calls));
    ASSERT_TRUE(calls.arg<0>().value.has_value());
    const QList<BLFriend>& items = calls.arg<0>().value->items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items.at(0).isFollow());
    EXPECT_FALSE(items.at(1).isFollow());
    EXPECT_EQ(items.at(1).user().uid(), 101);
    // The list kind and the uid given to the pull-down are kept on the service.
    EXPECT_TRUE(friends.isFollowList());
    EXPECT_EQ(friends.uID(), 7);
}

TEST_F(BLListServicesTest, FollowingActsAsTheSignedInUser)
{
    // A single answer call is set up before the loop, and it answers both the follow and the
    // unfollow request.
    answer(200, QStringLiteral("关注成功"), "null");
    for (const bool follow : {true, false}) {
        Calls<const BLAnswer<void>&> calls;
        if (follow)
            friends.followUser(8, calls.block());
        else
            friends.unFollowUser(8, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_TRUE(calls.arg<0>().succeeded());
        // The server's message is not passed on when the call succeeds.
        EXPECT_TRUE(calls.arg<0>().message.isEmpty()) << "no message on success";
        EXPECT_EQ(lastRequest().path, apiPath(follow ? "/userrelation/follow" : "/userrelation/unfollow"));
        // fromUid is the user signed in during SetUp (7), not a parameter of the call.
        EXPECT_EQ(lastRequest().field("fromUid"), QStringLiteral("7"));
        EXPECT_EQ(lastRequest().field("toUid"), QStringLiteral("8"));
    }
}

TEST_F(BLListServicesTest, FollowStateIsReadFromTheAnswer)
{
    // A numeric 1 and boolean true both read as following. A 0 or a missing key reads as not
    // following, and a missing key still counts as success.
    const struct {
        QByteArray body;
        bool follows;
    } cases[] = {
        {R"({"isFollow": 1})", true},
        {R"({"isFollow": true})", true},
        {R"({"isFollow": 0})", false},
        {R"({"other": 1})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        answer(200, QStringLiteral("ok"), c.body);
        Calls<const BLAnswer<bool>&> calls;
        friends.fetchFollowStatusFromUser(7, 8, calls.block());
        ASSERT_TRUE(waitFor(calls));
        // value_or(false) makes an absent value compare the same as false.
        EXPECT_EQ(calls.arg<0>().value.value_or(false), c.follows);
        EXPECT_TRUE(calls.arg<0>().succeeded());
        EXPECT_EQ(lastRequest().field("fromUid"), QStringLiteral("7"));
        EXPECT_EQ(lastRequest().field("toUid"), QStringLiteral("8"));
    }
}

TEST_F(BLListServicesTest, DeletingALiveReportsTheAnswer)
{
    // A 409 reply fails and carries the server's message through unchanged.
    answer(409, QStringLiteral("直播中不能删除"), "null");
    Calls<const BLAnswer<void>&> calls;
    lives.deleteRoom(5, calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_FALSE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("直播中不能删除"));
    EXPECT_EQ(lastRequest().path, apiPath("/room/delete"));
    EXPECT_EQ(lastRequest().field("roomId"), QStringLiteral("5"));
}

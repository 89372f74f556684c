// Follows, the follow state and the follow and fan lists.
#include "devserver/support/SharedServer.h"

#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// Builds the two form fields every relation call takes, with both ids as decimal text, so the
// cases below differ only in who acts on whom.
Fields pair(const Session& from, qint64 to)
{
    return {{"fromUid", QString::number(from.uid)}, {"toUid", QString::number(to)}};
}

// Asks the follow state with the follower's own token, so the check passes the rule that a caller
// may ask only about their own follows.
bool follows(const Session& from, qint64 to)
{
    return api().post("/userrelation/isfollow", pair(from, to), from.token).object().value("isFollow").toBool();
}

// Reads the counters from the profile as `viewer` sees it, so one user's followers or follows can
// be checked from the other side.
QJsonObject counts(const Session& viewer, qint64 uid)
{
    return api().post("/user/queryUserInfo", {{"uid", QString::number(uid)}}, viewer.token).object().value("statisticInfo").toObject();
}

} // namespace

TEST(Relation, FollowingChangesTheStateAndTheCountsOnce)
{
    SharedServer& server = SharedServer::get();
    const Session fan = server.signUp();
    const Session star = server.signUp();
    EXPECT_FALSE(follows(fan, star.uid));
    ASSERT_EQ(api().post("/userrelation/follow", pair(fan, star.uid), fan.token).code, 200);
    // A second follow is still answered 200; the counts below must then read 1, not 2, which shows
    // a repeated follow is stored once.
    ASSERT_EQ(api().post("/userrelation/follow", pair(fan, star.uid), fan.token).code, 200);
    EXPECT_TRUE(follows(fan, star.uid));
    EXPECT_EQ(counts(fan, star.uid).value("followerNumber").toInteger(), 1);
    EXPECT_EQ(counts(fan, fan.uid).value("concernNumber").toInteger(), 1);
    EXPECT_TRUE(api().post("/user/queryUserInfo", {{"uid", QString::number(star.uid)}}, fan.token).object().value("isFollowed").toBool());

    ASSERT_EQ(api().post("/userrelation/unfollow", pair(fan, star.uid), fan.token).code, 200);
    EXPECT_FALSE(follows(fan, star.uid));
    EXPECT_EQ(counts(fan, star.uid).value("followerNumber").toInteger(), 0);
    // Unfollowing someone not followed is also answered 200 rather than refused.
    EXPECT_EQ(api().post("/userrelation/unfollow", pair(fan, star.uid), fan.token).code, 200);
}

TEST(Relation, NobodyFollowsThemselvesOrActsForAnother)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    const Session other = server.signUp();
    const Session third = server.signUp();
    // Following oneself is refused as a bad request (400), before any ownership check.
    EXPECT_EQ(api().post("/userrelation/follow", pair(user, user.uid), user.token).code, 400);
    // The token is `user`'s but `fromUid` is `other`'s, so each of these three calls acts for
    // another user and is refused with 403.
    EXPECT_EQ(api().post("/userrelation/follow", pair(other, third.uid), user.token).code, 403);
    EXPECT_EQ(api().post("/userrelation/unfollow", pair(other, third.uid), user.token).code, 403);
    EXPECT_EQ(api().post("/userrelation/isfollow", pair(other, third.uid), user.token).code, 403);
    // No user has this id, so the follow is refused as not found.
    EXPECT_EQ(api().post("/userrelation/follow", pair(user, 999999), user.token).code, 404);
    EXPECT_EQ(api().post("/userrelation/follow", {{"fromUid", QString::number(user.uid)}, {"toUid", "x"}}, user.token).code, 400);
    // None of the refused calls may have left a follow or a count behind.
    EXPECT_FALSE(follows(other, third.uid));
    EXPECT_EQ(counts(user, user.uid).value("concernNumber").toInteger(), 0);
}

// The parameter picks the list: true for the users `self` follows, false for the fans who follow
// `self`.
class RelationList : public ::testing::TestWithParam<bool> {};

TEST_P(RelationList, PagesByCursorNewestFirst)
{
    const bool followList = GetParam();
    SharedServer& server = SharedServer::get();
    const Session self = server.signUp();
    QList<Session> others;
    for (int i = 0; i < 3; ++i) {
        // Prepending keeps `others` newest first, in the order the list must answer, so
        // `others[0]` is the last one signed up.
        others.prepend(server.signUp());
        const Session& other = others.first();
        if (followList)
            api().post("/userrelation/follow", pair(self, other.uid), self.token);
        else
            api().post("/userrelation/follow", pair(other, self.uid), other.token);
    }
    // In the fan list only `others[1]` is followed back, so its `follow` flag is true while
    // `others[0]`'s stays false.
    if (!followList) // a fan followed back
        api().post("/userrelation/follow", pair(self, others[1].uid), self.token);
    const QString path = followList ? "/userrelation/getfollows" : "/userrelation/getfollowers";
    const QString uid = QString::number(self.uid);

    const Answer first = api().get(path, {{"uid", uid}, {"pageNo", "1"}, {"pageSize", "2"}}, self.token);
    ASSERT_EQ(first.code, 200) << first.raw.toStdString();
    const QJsonArray page1 = first.list("data");
    ASSERT_EQ(page1.size(), 2);
    EXPECT_EQ(page1[0].toObject().value("user").toObject().value("id").toInteger(), others[0].uid);
    EXPECT_EQ(page1[1].toObject().value("user").toObject().value("id").toInteger(), others[1].uid);
    // In the follow list `self` follows everyone, so the flag is true; among fans `others[0]` is
    // not followed back, so it is false.
    EXPECT_EQ(page1[0].toObject().value("follow").toBool(), followList);
    EXPECT_TRUE(page1[1].toObject().value("follow").toBool());
    // The second page must send the cursor the first answered, along with its page number.
    const QString cursor = QString::number(first.object().value("cursor").toInteger());
    const Answer second = api().get(path, {{"uid", uid}, {"pageNo", "2"}, {"pageSize", "2"}, {"cursor", cursor}}, self.token);
    ASSERT_EQ(second.list("data").size(), 1);
    EXPECT_EQ(second.list("data")[0].toObject().value("user").toObject().value("id").toInteger(), others[2].uid);
    const QString last = QString::number(second.object().value("cursor").toInteger());
    EXPECT_TRUE(api().get(path, {{"uid", uid}, {"pageNo", "3"}, {"pageSize", "2"}, {"cursor", last}}, self.token).list("data").isEmpty());

    // Reading another user's list is refused with 403.
    EXPECT_EQ(api().get(path, {{"uid", QString::number(others[0].uid)}}, self.token).code, 403);
    // A page size of zero is refused as a bad request.
    EXPECT_EQ(api().get(path, {{"uid", uid}, {"pageSize", "0"}}, self.token).code, 400);
}

INSTANTIATE_TEST_SUITE_P(FollowsAndFans, RelationList, ::testing::Bool());

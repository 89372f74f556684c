// Profiles, profile updates, invite codes, reports, the push client id and
// the host list.
#include "devserver/support/RawLink.h"
#include "devserver/support/SharedServer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace devservertest;

namespace {

// Asks the server for the profile of uid as the viewer sees it, by posting the uid as text with
// the viewer's token, and returns the answer's object with no check of its code.
QJsonObject profile(const Session& viewer, qint64 uid)
{
    return api().post("/user/queryUserInfo", {{"uid", QString::number(uid)}}, viewer.token).object();
}

} // namespace

TEST(User, ProfilesShowPhoneAndGoldToTheUserAlone)
{
    // The server is shared by every test, so each test signs up its own users rather than relying
    // on a clean database.
    SharedServer& server = SharedServer::get();
    const Session self = server.demoUser(4);
    const Session other = server.signUp();
    const QJsonObject own = profile(self, self.uid);
    // The caller's own profile carries the seeded cellphone of demo user 4 and its own id.
    EXPECT_EQ(own.value("cellphone").toString(), "13800000005");
    EXPECT_EQ(own.value("id").toInteger(), self.uid);
    // The same profile seen by a different account: the nickname matches, but the phone is left
    // out and gold reads 0, whatever the owner holds.
    const QJsonObject seen = profile(other, self.uid);
    EXPECT_EQ(seen.value("nickname").toString(), own.value("nickname").toString());
    EXPECT_FALSE(seen.contains("cellphone"));
    EXPECT_EQ(seen.value("statisticInfo").toObject().value("gold").toInteger(), 0);
    // txSign is absent from both views, the owner's included.
    EXPECT_FALSE(seen.contains("txSign"));
    EXPECT_FALSE(own.contains("txSign"));
}

TEST(User, UnknownAndMalformedProfilesAreRefused)
{
    const Session user = SharedServer::get().signUp();
    // A well-formed uid with no user gives 404, while a non-numeric or missing uid gives 400, so
    // the answer tells a bad request from an absent user.
    EXPECT_EQ(api().post("/user/queryUserInfo", {{"uid", "999999"}}, user.token).code, 404);
    EXPECT_EQ(api().post("/user/queryUserInfo", {{"uid", "x"}}, user.token).code, 400);
    EXPECT_EQ(api().post("/user/queryUserInfo", {}, user.token).code, 400);
}

TEST(User, ProfileUpdateChangesTheSentFieldsAndStoresTheAvatar)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp(QStringLiteral("旧名字"));
    const QByteArray avatar = pngBytes(16, 7);
    // One multipart request carries the text fields and the avatar together; outerId and source
    // are sent only to show the server ignores them.
    const Answer updated = api().upload("/user/setUserInfo",
                                        {{"nickname", QString::fromUtf8("  新名字  ")}, {"gender", "2"},
                                         {"introduction", QString::fromUtf8("你好")}, {"outerId", "777"}, {"source", "1"}},
                                        {{"multipartFile", "head.png", "multipart/form-data", avatar}}, user.token);
    ASSERT_EQ(updated.code, 200) << updated.raw.toStdString();
    const QJsonObject record = updated.object();
    // The nickname comes back trimmed of the surrounding spaces that were sent.
    EXPECT_EQ(record.value("nickname").toString(), QString::fromUtf8("新名字"));
    EXPECT_EQ(record.value("gender").toInt(), 2);
    EXPECT_EQ(record.value("introduction").toString(), QString::fromUtf8("你好"));
    EXPECT_EQ(record.value("source").toInt(), 0) << "the sign-in source is not the client's to change";
    EXPECT_FALSE(record.contains("outerId"));
    const QString address = record.value("headPortraitUrl").toString();
    // The stored avatar is served under the server's /files/ path, under a name not taken from the
    // uploaded file name.
    EXPECT_TRUE(address.startsWith(server.api().base().toString() + "/files/")) << address.toStdString();
    EXPECT_FALSE(address.contains("head.png"));
    // Pixels are compared rather than bytes, so the check holds whether the server keeps the
    // upload as sent or writes it again.
    EXPECT_EQ(pixelsOf(api().get(QUrl(address).path()).raw), pixelsOf(avatar));
    // Fields left out stay as they were.
    const Answer partial = api().post("/user/setUserInfo", {{"gender", "1"}}, user.token);
    EXPECT_EQ(partial.object().value("nickname").toString(), QString::fromUtf8("新名字"));
    EXPECT_EQ(partial.object().value("headPortraitUrl").toString(), address);
}

TEST(User, AnEmptyNicknameLeavesTheNicknameAlone)
{
    const Session user = SharedServer::get().signUp(QStringLiteral("留着"));
    // A nickname of only spaces, after trimming, counts as not sent: the old name stays while the
    // introduction in the same request is still applied.
    const Answer answer = api().post("/user/setUserInfo", {{"nickname", "  "}, {"introduction", QString::fromUtf8("新简介")}}, user.token);
    ASSERT_EQ(answer.code, 200);
    EXPECT_EQ(answer.object().value("nickname").toString(), QString::fromUtf8("留着"));
    EXPECT_EQ(answer.object().value("introduction").toString(), QString::fromUtf8("新简介"));
}

// One update the server must refuse, with the code it must answer and the fields and files sent.
struct ProfileRefusal {
    const char* what;
    Fields fields;
    QList<FilePart> files;
    int code;
    // An avatar refused once its header is read, off the service's thread,
    // is refused as one that fails to decode: the text fields stay.
    bool textsStay = false;
};

class UserProfileRefusal : public ::testing::TestWithParam<ProfileRefusal> {};

// Each case signs up a fresh user named "不变" with gender 0 and no avatar, so any partial write
// shows up as a changed field or a new stored file.
TEST_P(UserProfileRefusal, WritesNothing)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp(QStringLiteral("不变"));
    // Stored files are counted before and after to catch an avatar written to disk by a request
    // that was then refused.
    const int filesBefore = server.storedFileCount();
    const Answer answer = api().upload("/user/setUserInfo", GetParam().fields, GetParam().files, user.token);
    EXPECT_EQ(answer.code, GetParam().code) << GetParam().what << answer.raw.toStdString();
    const QJsonObject after = profile(user, user.uid);
    // In textsStay cases the nickname "ok" sent with the request is expected to have been stored
    // before the avatar was refused; otherwise the old name must remain.
    EXPECT_EQ(after.value("nickname").toString(), QString::fromUtf8(GetParam().textsStay ? "ok" : "不变"))
        << GetParam().what;
    // Gender must still be 0: the cases that send a gender are all refused before any text is
    // stored, and the textsStay cases send none.
    EXPECT_EQ(after.value("gender").toInt(), 0) << GetParam().what;
    EXPECT_EQ(after.value("headPortraitUrl").toString(), QString()) << GetParam().what;
    EXPECT_EQ(server.storedFileCount(), filesBefore) << GetParam().what;
}

// Text limits answer 400, a body that is not an image answers 415, and a size over the limit
// answers 413; only the two refusals made after the avatar's header is read leave the texts
// stored.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UserProfileRefusal,
    ::testing::Values(
        ProfileRefusal{"a nickname of 16", {{"nickname", QString(16, QChar(0x540D))}, {"gender", "1"}}, {}, 400},
        ProfileRefusal{"gender 3", {{"nickname", "ok"}, {"gender", "3"}}, {}, 400},
        ProfileRefusal{"gender as text", {{"nickname", "ok"}, {"gender", "male"}}, {}, 400},
        ProfileRefusal{"an introduction of 101", {{"nickname", "ok"}, {"introduction", QString(101, 'x')}}, {}, 400},
        ProfileRefusal{"a text as avatar",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "head.png", "image/png", "not a picture"}},
                       415},
        ProfileRefusal{"a page behind a PNG signature as avatar",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "head.png", "image/png", QByteArray("\x89PNG\r\n\x1a\n<html></html>")}},
                       415,
                       true},
        ProfileRefusal{"an avatar of 60000 x 60000",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "head.png", "image/png", craftedPng(60000, 60000, QByteArray("x"))}},
                       413,
                       true},
        ProfileRefusal{"an oversized avatar",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "head.png", "image/jpeg", QByteArray("\xff\xd8\xff") + QByteArray(5 * 1024 * 1024, 'x')}},
                       413},
        ProfileRefusal{"two avatars",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "a.png", "image/png", pngBytes(8, 1)}, {"multipartFile", "b.png", "image/png", pngBytes(8, 2)}},
                       400},
        ProfileRefusal{"a file name climbing folders",
                       {{"nickname", "ok"}},
                       {{"multipartFile", "../../head.png", "image/png", pngBytes(8, 3)}},
                       400},
        ProfileRefusal{"a file under another field",
                       {{"nickname", "ok"}},
                       {{"backPic", "head.png", "image/png", pngBytes(8, 4)}},
                       400}));

// Binds a push client id to an account; the id is moved, not copied, when a second account binds
// it.
TEST(User, PushClientIdBindsToTheLatestAccount)
{
    SharedServer& server = SharedServer::get();
    const Session first = server.signUp();
    const Session second = server.signUp();
    const QString cid = QStringLiteral("cid-%1").arg(first.uid);
    ASSERT_EQ(api().get("/user/bindGt", {{"cid", cid}}, first.token).code, 200);
    // The binding is checked in the users table itself, through the server's database.
    EXPECT_EQ(server.databaseInteger("SELECT id FROM users WHERE push_cid = ?", {cid}), first.uid);
    ASSERT_EQ(api().get("/user/bindGt", {{"cid", cid}}, second.token).code, 200);
    // After the second bind exactly one row holds the id, and it is the second account's, so the
    // first account lost it.
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM users WHERE push_cid = ?", {cid}), 1);
    EXPECT_EQ(server.databaseInteger("SELECT id FROM users WHERE push_cid = ?", {cid}), second.uid);
    // A missing cid and a cid containing a space are both refused with 400.
    EXPECT_EQ(api().get("/user/bindGt", {}, first.token).code, 400);
    EXPECT_EQ(api().get("/user/bindGt", {{"cid", "a b"}}, first.token).code, 400);
}

TEST(User, AnInviteCodeMakesAHostOnceAndGivesNewCodes)
{
    SharedServer& server = SharedServer::get();
    // Demo user 0 owns the invite code that makeHost spends, as the check of its list further down
    // shows.
    const Session owner = server.demoUser(0);
    const Session host = server.makeHost();
    EXPECT_TRUE(host.user.value("isAnchor").toBool());
    const QJsonArray codes = api().post("/user/queryInviteCodes", {}, host.token).list("data");
    // Each new host gets exactly three codes of its own, all unused (inviteUid 0) and four
    // characters long.
    ASSERT_EQ(codes.size(), 3);
    for (const QJsonValue& code : codes) {
        EXPECT_EQ(code.toObject().value("ownerUid").toInteger(), host.uid);
        EXPECT_EQ(code.toObject().value("inviteUid").toInteger(), 0);
        EXPECT_EQ(code.toObject().value("inviteCode").toString().size(), 4);
    }
    // The owner's list shows who used which code.
    bool used = false;
    // Some code in the owner's list must record the new host as the one who used it.
    for (const QJsonValue& code : api().post("/user/queryInviteCodes", {}, owner.token).list("data"))
        used = used || code.toObject().value("inviteUid").toInteger() == host.uid;
    EXPECT_TRUE(used);

    const QString code = codes.first().toObject().value("inviteCode").toString();
    const Session listener = server.signUp();
    // The code is sent in lower case and still accepted, so matching ignores case.
    const Answer accepted = api().post("/user/checkInviteCode", {{"inviteCode", code.toLower()}}, listener.token);
    EXPECT_EQ(accepted.code, 200) << accepted.raw.toStdString();
    const Session another = server.signUp();
    // A code already spent answers 409 and does not make the second user a host.
    const Answer reused = api().post("/user/checkInviteCode", {{"inviteCode", code}}, another.token);
    EXPECT_EQ(reused.code, 409);
    EXPECT_FALSE(profile(another, another.uid).value("isAnchor").toBool());
}

// A user who is already a host gets the custom code 1025 with a message, and the code is not
// spent.
TEST(User, AHostEnteringACodeIsAnsweredWith1025AndKeepsTheCode)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const Session other = server.makeHost();
    const QString code = api().post("/user/queryInviteCodes", {}, other.token).list("data").first().toObject().value("inviteCode").toString();
    const Answer answer = api().post("/user/checkInviteCode", {{"inviteCode", code}}, host.token);
    EXPECT_EQ(answer.code, 1025);
    EXPECT_FALSE(answer.msg.isEmpty());
    // The other host's first code is still unused, so the refused attempt consumed nothing.
    const QJsonObject stillFree = api().post("/user/queryInviteCodes", {}, other.token).list("data").first().toObject();
    EXPECT_EQ(stillFree.value("inviteUid").toInteger(), 0);
}

TEST(User, UnknownAndMalformedInviteCodesAreRefused)
{
    const Session user = SharedServer::get().signUp();
    // ZZZZ is well formed but unknown, so it gives 404, while the empty, three-letter, five-letter
    // and hyphenated codes fail the format check with 400.
    EXPECT_EQ(api().post("/user/checkInviteCode", {{"inviteCode", "ZZZZ"}}, user.token).code, 404);
    for (const char* code : {"", "ABC", "ABCDE", "AB-D"})
        EXPECT_EQ(api().post("/user/checkInviteCode", {{"inviteCode", code}}, user.token).code, 400) << code;
    // A user who is not a host owns no codes.
    EXPECT_EQ(api().post("/user/queryInviteCodes", {}, user.token).list("data").size(), 0);
}

TEST(User, ReportsNameAnotherExistingUser)
{
    SharedServer& server = SharedServer::get();
    const Session user = server.signUp();
    const Session target = server.signUp();
    // The reported user's uid is sent as text in the content field.
    EXPECT_EQ(api().post("/user/report", {{"content", QString::number(target.uid)}}, user.token).code, 200);
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM reports WHERE from_uid = ? AND target_uid = ?", {user.uid, target.uid}), 1);
    // Reporting oneself gives 400 and an unknown uid gives 404, and neither adds a row: the count
    // stays 1.
    EXPECT_EQ(api().post("/user/report", {{"content", QString::number(user.uid)}}, user.token).code, 400);
    EXPECT_EQ(api().post("/user/report", {{"content", "999999"}}, user.token).code, 404);
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM reports WHERE from_uid = ?", {user.uid}), 1);
}

TEST(User, TheHostListPagesByCursorNewestFirst)
{
    SharedServer& server = SharedServer::get();
    const Session viewer = server.signUp();
    // Two hosts are made so the list holds at least one followed and one unfollowed host; other
    // tests' hosts appear too, because the server is shared.
    const Session followed = server.makeHost();
    server.makeHost();
    ASSERT_EQ(api().post("/userrelation/follow", {{"fromUid", QString::number(viewer.uid)}, {"toUid", QString::number(followed.uid)}}, viewer.token).code, 200);
    const QString uid = QString::number(viewer.uid);

    QList<qint64> seen;
    // -1 marks the first page, for which no cursor is sent at all.
    qint64 cursor = -1;
    // The page count is capped so that a cursor that never advances ends the loop instead of
    // hanging the test.
    for (int page = 1; page < 100; ++page) {
        Fields fields{{"uid", uid}, {"pageNo", QString::number(page)}, {"pageSize", "3"}};
        if (cursor != -1)
            fields.append({"cursor", QString::number(cursor)});
        const Answer answer = api().post("/user/queryAnchors", fields, viewer.token);
        ASSERT_EQ(answer.code, 200) << answer.raw.toStdString();
        const QJsonArray users = answer.list("data");
        for (const QJsonValue& user : users) {
            EXPECT_TRUE(user.toObject().value("isAnchor").toBool());
            // isFollowed must be true for the one followed host and false for every other host.
            EXPECT_EQ(user.toObject().value("isFollowed").toBool(), user.toObject().value("id").toInteger() == followed.uid);
            seen.append(user.toObject().value("id").toInteger());
        }
        if (users.isEmpty()) {
            // Past the end, the answer returns the cursor it was given, so a client can keep
            // polling with it.
            EXPECT_EQ(answer.object().value("cursor").toInteger(), cursor) << "an empty page keeps the cursor";
            break;
        }
        EXPECT_LE(users.size(), 3);
        // The next cursor is the id of the last host on the page; with ids falling page by page,
        // for example 40, 39, 38, the next page starts below 38.
        cursor = answer.object().value("cursor").toInteger();
        EXPECT_EQ(cursor, seen.last());
    }
    // Every host in the database must have been seen exactly once over all the pages.
    EXPECT_EQ(server.databaseInteger("SELECT COUNT(*) FROM users WHERE is_anchor = 1"), seen.size());
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i - 1], seen[i]) << "newest first, no repeats";
    EXPECT_TRUE(seen.contains(followed.uid));

    // Asking for the list on behalf of a different uid gives 403.
    EXPECT_EQ(api().post("/user/queryAnchors", {{"uid", QString::number(followed.uid)}, {"pageNo", "1"}}, viewer.token).code, 403);
    // A page size of 0 or 51, a negative page number, and a negative cursor are each refused with
    // 400.
    for (const Fields& bad : {Fields{{"uid", uid}, {"pageSize", "0"}}, Fields{{"uid", uid}, {"pageSize", "51"}},
                              Fields{{"uid", uid}, {"pageNo", "-1"}}, Fields{{"uid", uid}, {"cursor", "-5"}, {"pageNo", "2"}}})
        EXPECT_EQ(api().post("/user/queryAnchors", bad, viewer.token).code, 400);
}

// A record with an avatar is answered once the avatar is decoded, and the
// next record of its link after it; the text fields are stored at once, so
// the later record is what stays.
TEST(User, ARecordWithAnAvatarDoesNotUndoTheRecordSentAfterIt)
{
    // Both requests go down one raw connection back to back, so the server reads the second before
    // the large avatar of the first has decoded.
    const Session user = SharedServer::get().signUp(QStringLiteral("旧名字"));
    RawLink link(api().base());
    link.send(apiRequest("/user/setUserInfo", user.token, {{"nickname", "first"}},
                         {{"multipartFile", "head.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/user/setUserInfo", user.token, {{"nickname", "second"}}, {}, true));
    // Waits up to 30 seconds for the server to answer both requests and close the link.
    EXPECT_TRUE(link.waitClosed(30000));
    EXPECT_EQ(link.received().count("\"code\":200"), 2) << link.received().toStdString();
    // indexOf starting at 10 skips the first status line, so it finds where the second answer
    // begins; the avatar URL must appear before that point.
    EXPECT_LT(link.received().indexOf("headPortraitUrl\":\"http"), link.received().indexOf("HTTP/1.1", 10))
        << "the first answer is the record with the avatar";
    const QJsonObject record = profile(user, user.uid);
    EXPECT_EQ(record.value("nickname").toString(), "second");
    EXPECT_FALSE(record.value("headPortraitUrl").toString().isEmpty()) << "the avatar is stored all the same";
}

// Avatars decode side by side: the one uploaded last stays, whichever
// decode ends last.
TEST(User, TheAvatarUploadedLastStaysWhicheverDecodesLast)
{
    // A 2048 by 2048 JPEG is uploaded first and a 16-pixel PNG second, so the second decode is
    // expected to finish well before the first.
    const Session user = SharedServer::get().signUp(QStringLiteral("头像"));
    RawLink link(api().base());
    link.send(apiRequest("/user/setUserInfo", user.token, {},
                         {{"multipartFile", "big.jpg", "image/jpeg", pictureBytes(2048, 2048, "JPEG")}})
              + apiRequest("/user/setUserInfo", user.token, {},
                           {{"multipartFile", "small.png", "image/png", pngBytes(16, 3)}}, true));
    EXPECT_TRUE(link.waitClosed(30000));
    const QByteArray& got = link.received();
    ASSERT_EQ(got.count("\"code\":200"), 2) << got.toStdString();
    // The last answer's body starts after its final blank line and is parsed on its own.
    const QJsonObject last = QJsonDocument::fromJson(got.mid(got.lastIndexOf("\r\n\r\n") + 4)).object();
    const QString smallAvatar = last.value("b").toObject().value("headPortraitUrl").toString();
    EXPECT_FALSE(smallAvatar.isEmpty()) << got.toStdString();
    // The profile keeps the small PNG's URL, even though the large JPEG's decode is expected to
    // end after it.
    EXPECT_EQ(profile(user, user.uid).value("headPortraitUrl").toString(), smallAvatar);
}

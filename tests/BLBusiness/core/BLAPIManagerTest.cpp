// Every facade operation against a loopback server that records what
// arrives: method, address, client headers, fields with their value texts,
// file parts, and whether the operation forces past the request filter.
#include <QImage>
#include <QJsonArray>
#include <QSet>

#include <set>

#include "BLBusiness/API/BLAPIEndpoints.h"
#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLCore/BLHttpRequest.h"
#include "BLBusiness/core/BusinessTestSupport.h"

using namespace bltest;
using Id = BLAPIEndpointId;
using Fields = QList<QPair<QString, QString>>;

namespace {

// The uid SetUp signs in with. Rows that expect "uid", "fromUid" or a room's "uid" as "42" without
// passing it get it from the signed-in user: followUser(55) must send fromUid 42 and toUid 55,
// while fetchFollowStatusFromUser(43, 55) sends the 43 it was given.
constexpr qint64 kSignedInUid = 42;
// Avatar bytes for updateUserInfo. expectArrived compares the multipartFile part with them byte
// for byte, and the zero byte in the middle makes that check fail if the body is cut at a NUL or
// handled as text.
const QByteArray kAvatar = QByteArray::fromHex("ffd8") + QByteArray("avatar-bytes") + QByteArray(1, '\0') + "!";
// Raw picture bytes for updateLive and the board picture upload. Like kAvatar, it holds a zero
// byte and must arrive unchanged, with no image encoding in between.
const QByteArray kPicture = QByteArray("picture") + QByteArray(1, '\0') + "bytes";

// One file part a row expects. Parts are matched by position against the recorded file parts, so a
// row lists them in the order they must be sent.
struct ExpectedPart {
    QString name;
    QString fileName;
    // Empty: the body is a JPEG made from an image.
    QByteArray body;
};

// One facade operation and what the loopback server must record for it. The main test collects
// each row's definition to prove that every endpoint id has a row. Some ids have several rows, one
// for each branch of the operation.
struct ApiRow {
    const char* name;
    Id definition;
    // force: the caller's force flag, for the operations that take one.
    std::function<QString(bool force, BLAPIManager::Callback)> call;
    // Compared with the recorded method; path is the part that follows "/api/v2".
    QByteArray method;
    QString path;
    // Expected name and value texts, compared after sorting. Their order does not matter, but a
    // missing, extra or repeated field does.
    Fields fields;
    QList<ExpectedPart> parts = {};
    // The request goes past a filter that holds back its path.
    bool forced = true;
};

// A small solid image for operations that take a QImage. Rows give its part an empty body, so
// expectArrived checks that the part decodes as a JPEG instead of comparing bytes.
QImage testImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// A user with every field that updateUserInfo sends. The nickname holds non-ASCII text and '&' and
// must arrive as one value. setSex(2) arrives as gender "2", setLoginType(3) as source "3" and
// setSinaUid as outerId. The row with a default BLUser instead expects gender and source to be
// left out and outerId to be "0".
BLUser fullUser()
{
    BLUser user;
    user.setName(QStringLiteral("昵称 & co"));
    user.setIntroduction(QStringLiteral("hi"));
    user.setSex(2);
    user.setSinaUid(QStringLiteral("s1"));
    user.setLoginType(3);
    user.setAvatarData(kAvatar);
    return user;
}

// A planned room for createRoom. The expected price text has six decimals: plannedRoom(0) sends
// "0.000000" and plannedRoom(9.9) sends "9.900000". uid is not set here; it comes from the
// signed-in user as "42".
BLRoom plannedRoom(double price)
{
    BLRoom room;
    room.setLiveStartTime(1700000000000);
    room.setTitle(QStringLiteral("标题"));
    room.setPrice(price);
    room.setIntroduce(QStringLiteral("介绍"));
    return room;
}

// Some definitions have several rows, one for each branch. Cursor 99 is sent on page 2 of a list
// but not on page 1. Hosts send a cursor only when it is not -1. An empty push client id sends no
// cid. createRoom sends no part without a cover. updateLive leaves out introduce only when both
// picture and text are empty.
QList<ApiRow> apiRows()
{
    using C = BLAPIManager::Callback;
    // Rows that end in false expect the held-back path to be refused unless the caller's force
    // flag is true. Every other row expects its request to pass the filter even though the lambda
    // is handed false.
    return {
        {"goods list", Id::GoodsList, [](bool f, C c) { return BLAPIManager::fetchGoodsListWithType(2, f, c); },
         "GET", "/goods/list", {{"typeId", "2"}}, {}, false},
        {"wallet balance", Id::WalletBalance, [](bool, C c) { return BLAPIManager::fetchWalletBalanceWithCallback(c); },
         "GET", "/account/balance", {}},
        {"live list page 1", Id::LiveList,
         [](bool f, C c) { return BLAPIManager::fetchLiveListWithUID(7, 99, 1, 20, f, c); }, "GET", "/room/liveList",
         {{"uid", "7"}, {"pageNo", "1"}, {"pageSize", "20"}}, {}, false},
        {"live list page 2", Id::LiveList,
         [](bool f, C c) { return BLAPIManager::fetchLiveListWithUID(7, 99, 2, 20, f, c); }, "GET", "/room/liveList",
         {{"uid", "7"}, {"cursor", "99"}, {"pageNo", "2"}, {"pageSize", "20"}}, {}, false},
        {"user info", Id::QueryUserInfo, [](bool, C c) { return BLAPIManager::fetchUserInfoWithID(8, c); }, "POST",
         "/user/queryUserInfo", {{"uid", "8"}}},
        {"delete live", Id::DeleteLive, [](bool, C c) { return BLAPIManager::deleteLiveWithRoomID(9, c); }, "POST",
         "/room/delete", {{"roomId", "9"}}},
        {"update user with avatar", Id::SetUserInfo, [](bool, C c) { return BLAPIManager::updateUserInfo(fullUser(), c); },
         "POST", "/user/setUserInfo",
         {{"nickname", "昵称 & co"}, {"introduction", "hi"}, {"gender", "2"}, {"outerId", "s1"}, {"source", "3"}},
         {{"multipartFile", "head.png", kAvatar}}},
        {"update user without sex or source", Id::SetUserInfo,
         [](bool, C c) { return BLAPIManager::updateUserInfo(BLUser(), c); }, "POST", "/user/setUserInfo",
         {{"nickname", ""}, {"introduction", ""}, {"outerId", "0"}}},
        {"bind push client", Id::BindGetuiClientID, [](bool, C c) { return BLAPIManager::bindGetuiClientID("cid-1", c); },
         "GET", "/user/bindGt", {{"cid", "cid-1"}}},
        {"bind no push client", Id::BindGetuiClientID, [](bool, C c) { return BLAPIManager::bindGetuiClientID({}, c); },
         "GET", "/user/bindGt", {}},
        {"invite codes", Id::QueryInviteCodes, [](bool, C c) { return BLAPIManager::fetchInviteCodeWithCallback(c); },
         "POST", "/user/queryInviteCodes", {}},
        {"check invite code", Id::CheckInviteCode, [](bool, C c) { return BLAPIManager::checkInviteCode("INV 1", c); },
         "POST", "/user/checkInviteCode", {{"inviteCode", "INV 1"}}},
        {"report user", Id::ReportUser, [](bool, C c) { return BLAPIManager::reportUser(55, c); }, "POST",
         "/user/report", {{"content", "55"}}},
        {"sms code", Id::SendValidateCode,
         [](bool, C c) { return BLAPIManager::fetchSMSAuthCodeForLoginWithPhone("13800138000", c); }, "POST",
         "/user/sendValidateCode", {{"mobile", "13800138000"}}},
        {"phone login", Id::CellPhoneLogin,
         [](bool, C c) { return BLAPIManager::loginWithPhone("13800138000", "1234", c); }, "POST",
         "/user/cellPhoneLogin", {{"mobile", "13800138000"}, {"code", "1234"}}},
        {"weibo login", Id::MicroblogLogin, [](bool, C c) { return BLAPIManager::loginWithWeiboUserInfo("wb-token", c); },
         "POST", "/user/microblogLogin", {{"accessToken", "wb-token"}, {"type", "1"}}},
        {"logout", Id::Logout, [](bool, C c) { return BLAPIManager::logoutWithCallback(c); }, "POST", "/user/logout", {}},
        {"room order", Id::CreateRoomOrder, [](bool, C c) { return BLAPIManager::createOrderForRoomWithRoomID(9, c); },
         "POST", "/order/create", {{"orderType", "3"}, {"roomId", "9"}, {"payChannel", "2"}}},
        {"charge order", Id::CreateChargeOrder,
         [](bool, C c) { return BLAPIManager::createOrderForChargeWithGoodsID(4, "rcpt+/=", c); }, "POST",
         "/order/create", {{"orderType", "1"}, {"goodsId", "4"}, {"payChannel", "3"}, {"receipt", "rcpt+/="}}},
        {"gift order", Id::CreateGiftOrder,
         [](bool, C c) { return BLAPIManager::createOrderForGiftWithRoomID(9, 4, 55, c); }, "POST", "/order/create",
         {{"orderType", "2"}, {"goodsId", "4"}, {"roomId", "9"}, {"receiveId", "55"}}},
        {"create room with cover", Id::CreateRoom,
         [](bool, C c) { return BLAPIManager::createRoom(plannedRoom(0), testImage(), c); }, "POST", "/room/create",
         {{"liveStartTime", "1700000000000"}, {"title", "标题"}, {"uid", "42"}, {"price", "0.000000"}, {"introduce", "介绍"}},
         {{"backPic", "backPic.png", {}}}},
        {"create room without cover", Id::CreateRoom,
         [](bool, C c) { return BLAPIManager::createRoom(plannedRoom(9.9), QImage(), c); }, "POST", "/room/create",
         {{"liveStartTime", "1700000000000"}, {"title", "标题"}, {"uid", "42"}, {"price", "9.900000"}, {"introduce", "介绍"}}},
        {"show picture", Id::PublishPicture, [](bool, C c) { return BLAPIManager::uploadImage(testImage(), 42, 9, c); },
         "POST", "/room/pubPic", {{"uid", "42"}, {"roomId", "9"}}, {{"pubPic", "backPic.png", {}}}},
        {"start live", Id::StartLive, [](bool, C c) { return BLAPIManager::startLive(9, c); }, "POST", "/room/start",
         {{"roomId", "9"}}},
        {"listener enters", Id::CountWatcher, [](bool, C c) { return BLAPIManager::lisnerEnterRoom(9, c); }, "POST",
         "/room/countwatcher", {{"roomId", "9"}}},
        {"cancel live", Id::CancelLive, [](bool, C c) { return BLAPIManager::cancelLive(9, c); }, "POST",
         "/room/delete", {{"roomId", "9"}}},
        {"update live with cover", Id::UpdateLive, [](bool, C c) { return BLAPIManager::updateLive(9, kPicture, "", c); },
         "POST", "/room/update", {{"roomId", "9"}, {"introduce", ""}}, {{"backPic", "backPic.png", kPicture}}},
        {"update live introduction", Id::UpdateLive, [](bool, C c) { return BLAPIManager::updateLive(9, {}, "新介绍", c); },
         "POST", "/room/update", {{"roomId", "9"}, {"introduce", "新介绍"}}},
        {"update live with nothing", Id::UpdateLive, [](bool, C c) { return BLAPIManager::updateLive(9, {}, "", c); },
         "POST", "/room/update", {{"roomId", "9"}}},
        {"query room", Id::QueryRoom, [](bool, C c) { return BLAPIManager::queryRoomWithID(9, c); }, "GET",
         "/room/queryById", {{"roomId", "9"}}},
        {"host ends", Id::AnthorEndLive, [](bool, C c) { return BLAPIManager::anthorEndLive(9, c); }, "POST",
         "/room/end", {{"roomId", "9"}}},
        {"listener ends", Id::AudienceEndLive, [](bool, C c) { return BLAPIManager::audienceEndLive(9, c); }, "GET",
         "/room/audienceEnd", {{"roomId", "9"}}},
        {"shown pictures", Id::PublishedPictureList, [](bool, C c) { return BLAPIManager::getPictureWithAnchorID(42, 9, c); },
         "GET", "/room/pubPicList", {{"roomId", "9"}, {"uid", "42"}}},
        {"board picture upload", Id::UploadBackgroundPics, [](bool, C c) { return BLAPIManager::uploadImage(9, kPicture, c); },
         "POST", "/room/uploadBackgroundPics", {{"roomId", "9"}}, {{"picFiles", "living.png", kPicture}}},
        {"board pictures", Id::QueryBackgroundPics, [](bool, C c) { return BLAPIManager::fetchImageList(9, c); }, "GET",
         "/room/queryBackgroundPics", {{"roomId", "9"}}},
        {"delete board picture", Id::DeleteBackgroundPics,
         [](bool, C c) { return BLAPIManager::deleteImageArray({"http://p/a.png", "b.png"}, 9, c); }, "POST",
         "/room/deleteBackgroundPics", {{"roomId", "9"}, {"picNames", "http://p/a.png"}}},
        {"count likes", Id::CountLikes, [](bool, C c) { return BLAPIManager::uploadLikeNumberWithRoomID(9, 77, c); },
         "POST", "/room/countlikes", {{"roomId", "9"}, {"likes", "77"}}},
        {"follow list", Id::FollowList,
         [](bool f, C c) { return BLAPIManager::fetchFollowListWithUID(7, 99, 2, 20, f, c); }, "GET",
         "/userrelation/getfollows", {{"uid", "7"}, {"cursor", "99"}, {"pageNo", "2"}, {"pageSize", "20"}}},
        {"follow", Id::Follow, [](bool, C c) { return BLAPIManager::followUser(55, c); }, "POST", "/userrelation/follow",
         {{"fromUid", "42"}, {"toUid", "55"}}},
        {"unfollow", Id::Unfollow, [](bool, C c) { return BLAPIManager::unFollowUser(55, c); }, "POST",
         "/userrelation/unfollow", {{"fromUid", "42"}, {"toUid", "55"}}},
        {"follow state", Id::IsFollow, [](bool, C c) { return BLAPIManager::fetchFollowStatusFromUser(43, 55, c); },
         "POST", "/userrelation/isfollow", {{"fromUid", "43"}, {"toUid", "55"}}},
        {"fan list", Id::FanList, [](bool f, C c) { return BLAPIManager::fetchFanListWithUID(7, 99, 1, 20, f, c); },
         "GET", "/userrelation/getfollowers", {{"uid", "7"}, {"pageNo", "1"}, {"pageSize", "20"}}},
        {"home feed", Id::HomeTimeline, [](bool, C c) { return BLAPIManager::fetchDiscoveryListWithPage(3, c); }, "GET",
         "/room/homeTimeline", {{"uid", "42"}, {"pageNo", "3"}, {"pageSize", "20"}}},
        {"global feed", Id::GlobalTimeline, [](bool, C c) { return BLAPIManager::fetchTestDiscoveryListWithPage(3, c); },
         "GET", "/room/globalTimeline", {{"uid", "42"}, {"pageNo", "3"}, {"pageSize", "20"}}},
        {"hosts without cursor", Id::QueryAnchors, [](bool, C c) { return BLAPIManager::fetchAnthorsListCursor(-1, 1, c); },
         "POST", "/user/queryAnchors", {{"uid", "42"}, {"pageNo", "1"}, {"pageSize", "20"}}},
        {"hosts with cursor 0", Id::QueryAnchors, [](bool, C c) { return BLAPIManager::fetchAnthorsListCursor(0, 2, c); },
         "POST", "/user/queryAnchors", {{"uid", "42"}, {"pageNo", "2"}, {"pageSize", "20"}, {"cursor", "0"}}},
        {"upcoming lives", Id::PreviewTimeline, [](bool, C c) { return BLAPIManager::fetchLivePrewListPageIndex(2, c); },
         "GET", "/room/preview_timeline", {{"uid", "42"}, {"pageNo", "2"}, {"pageSize", "20"}}},
        {"configuration", Id::ConfigurationQuery, [](bool, C c) { return BLAPIManager::getConfigWithCallback(c); },
         "POST", "/configuration/query", {}},
        {"banners", Id::Homepage, [](bool, C c) { return BLAPIManager::fetchAdsWithCallBack(c); }, "GET",
         "/room/homepage", {}},
        {"write record", Id::WriteRecord,
         [](bool, C c) {
             // actualStartTime is passed as a qint64, so the expected text is the whole integer
             // "1700000000123". The content value is a JSON text and must arrive as that same
             // text, not as a nested object.
             return BLAPIManager::writeRecordMessge(
                 {{"actualStartTime", qint64(1700000000123)}, {"roomId", 9}, {"bizType", 1}, {"content", R"({"picUrl":"p.png"})"}}, c);
         },
         "POST", "/message/writeMsg",
         {{"actualStartTime", "1700000000123"}, {"roomId", "9"}, {"bizType", "1"}, {"content", R"({"picUrl":"p.png"})"}}},
        {"read records", Id::ReadRecord,
         [](bool, C c) {
             // Integer values arrive as their decimal texts, and a cursor of 0 is still sent.
             return BLAPIManager::readRecordMessge({{"roomId", 9}, {"bizType", 1}, {"pageSize", 2}, {"cursor", 0}}, c);
         },
         "GET", "/message/readMsg", {{"roomId", "9"}, {"bizType", "1"}, {"pageSize", "2"}, {"cursor", "0"}}},
    };
}

// Sorted and in std strings, so that a failure prints readable texts.
std::vector<std::pair<std::string, std::string>> sorted(const Fields& fields)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : fields)
        out.emplace_back(key.toStdString(), value.toStdString());
    // Sorting lets fields arrive in any order. Duplicates are kept, so a field sent twice still
    // fails the comparison.
    std::sort(out.begin(), out.end());
    return out;
}

// Fixture for the facade tests. Each test starts signed in and uses the loopback server inherited
// from ApiTest.
class BLAPIManagerTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Every request must carry the token "tok-42" in x-auth-token, and the login tests start
        // from it as the stored token.
        signIn(kSignedInUid, QStringLiteral("tok-42"));
    }

    // A version entry for "/" with its version already succeeded holds back
    // every path that is not forced.
    static void holdBackEveryPath()
    {
        // The main test calls this once, before its loop. The filter is reached through
        // instance(), so the hold-back stays in force for every row.
        BLAPIFilter::instance().updatePassKeyDicOfVersionLimited(
            QJsonObject{{"configversion", QJsonArray{QJsonObject{{"url", ""}, {"version", 1}}}}});
        BLAPIFilter::instance().setRequestSucceedVersion(QStringLiteral("1"), QStringLiteral("/"));
    }

    // Checks one recorded request against a row: the method, the prefixed path, three client
    // headers, the fields, and then each file part in order.
    void expectArrived(const ApiRow& row, const RecordedRequest& request)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, QStringLiteral("/api/v2") + row.path);
        // Every request carries the signed-in token, "_c" set to "1", and the UA text that
        // BLHttpRequest::getUA() gives.
        EXPECT_EQ(request.header("x-auth-token"), QByteArray("tok-42"));
        EXPECT_EQ(request.header("_c"), QByteArray("1"));
        EXPECT_EQ(QString::fromUtf8(request.header("ua")), BLHttpRequest::getUA());
        // The fields are compared whichever of the query or the form carried them; the branch
        // below pins down which one was used.
        EXPECT_EQ(sorted(request.fields()), sorted(row.fields));
        // A GET carries its fields in the query only, and a POST without files carries them in the
        // form only. A POST with files is not checked here; its parts are checked below.
        if (row.method == "GET") {
            EXPECT_TRUE(request.form.isEmpty() && request.parts.isEmpty());
        } else if (row.parts.isEmpty()) {
            EXPECT_TRUE(request.query.isEmpty() && request.parts.isEmpty());
        }
        const QList<MultipartPart> files = request.fileParts();
        // ASSERT, so that a count mismatch stops the check before the loop indexes past the
        // shorter list.
        ASSERT_EQ(files.size(), row.parts.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].name, row.parts[i].name);
            EXPECT_EQ(files[i].fileName, row.parts[i].fileName);
            // Each file part must carry the content type "multipart/form-data" itself.
            EXPECT_EQ(files[i].contentType, QByteArray("multipart/form-data"));
            // An empty expected body marks a part made from a QImage. Such a part must start with
            // the bytes FF D8 and decode as a JPEG.
            if (row.parts[i].body.isEmpty()) {
                EXPECT_TRUE(files[i].body.startsWith("\xff\xd8")) << "a JPEG";
                EXPECT_FALSE(QImage::fromData(files[i].body, "JPEG").isNull());
            } else {
                EXPECT_EQ(files[i].body, row.parts[i].body);
            }
        }
    }
};

} // namespace

// Runs every row while the filter holds back every path. A forced row must reach the server even
// when false is passed. Any other row must first be refused and reach the server only when called
// with true.
TEST_F(BLAPIManagerTest, EveryOperationSendsItsDefinitionAndForcesPastTheFilterUnlessTheCallerDecides)
{
    holdBackEveryPath();
    std::set<Id> exercised;
    for (const ApiRow& row : apiRows()) {
        SCOPED_TRACE(row.name);
        exercised.insert(row.definition);
        // Drops the requests of the previous row, so that each row counts only its own.
        server.clear();

        ApiAnswers unforced;
        // A fresh answer block for each call, so that its answer count and last result do not
        // carry over from an earlier call.
        const QString id = row.call(false, unforced.block());
        if (row.forced) {
            EXPECT_FALSE(id.isEmpty());
            // A forced call returns a ticket, is answered exactly once with success, and sends
            // exactly one request.
            ASSERT_TRUE(waitUntil([&] { return unforced.count == 1; }));
            EXPECT_TRUE(unforced.last.isSucceeded());
            ASSERT_EQ(server.requests().size(), 1);
            expectArrived(row, server.requests()[0]);
            continue;
        }
        // Held back: answered at once, before the call returned.
        EXPECT_TRUE(id.isEmpty());
        EXPECT_EQ(unforced.count, 1);
        // The refusal comes synchronously with kCodeFilterRefused, so the count is already 1
        // without any waiting.
        EXPECT_EQ(unforced.last.code(), BLAPIResult::kCodeFilterRefused);
        // Events run once here, so that a request queued despite the refusal would show up before
        // the check.
        processEvents();
        EXPECT_TRUE(server.requests().isEmpty());

        ApiAnswers forced;
        // The same call with force set to true passes the filter and sends one request, which is
        // then checked like a forced row.
        EXPECT_FALSE(row.call(true, forced.block()).isEmpty());
        ASSERT_TRUE(waitUntil([&] { return forced.count == 1; }));
        ASSERT_EQ(server.requests().size(), 1);
        expectArrived(row, server.requests()[0]);
    }
    // The set drops repeated definitions, so its size equals Id::Count only when every id appears
    // in some row.
    EXPECT_EQ(exercised.size(), std::size_t(Id::Count)) << "every definition has a row";
}

// There are 44 definitions but only 41 paths because some definitions share a path. The three
// order kinds all post to /order/create, and DeleteLive and CancelLive both use /room/delete, so
// 44 - 3 = 41.
TEST(BLAPIEndpointsTest, CatalogueHas44DefinitionsOn41Paths)
{
    QSet<QString> paths;
    for (const BLAPIEndpoint& endpoint : BLAPIEndpoints::all())
        paths.insert(QString::fromLatin1(endpoint.path));
    EXPECT_EQ(BLAPIEndpoints::all().size(), 44u);
    EXPECT_EQ(paths.size(), 41);
}

// Each input leaves nothing to send: an empty Weibo token, empty picture bytes and an empty name
// list. Each call returns an empty ticket, and its callback is never invoked.
TEST_F(BLAPIManagerTest, OperationsThatSendNothingReturnNoIdAndNeverAnswer)
{
    ApiAnswers answers;
    EXPECT_TRUE(BLAPIManager::loginWithWeiboUserInfo(QString(), answers.block()).isEmpty());
    EXPECT_TRUE(BLAPIManager::uploadImage(9, QByteArray(), answers.block()).isEmpty());
    EXPECT_TRUE(BLAPIManager::deleteImageArray({}, 9, answers.block()).isEmpty());
    // A predicate that is never true turns waitUntil into a 100 ms wait, long enough for a late
    // answer or request to appear.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(answers.count, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Identical gift orders are not merged: there are two different tickets, two requests and two
// answers.
TEST_F(BLAPIManagerTest, TwoIdenticalGiftOrdersAreBothSentAndBothAnswered)
{
    ApiAnswers first, second;
    const QString a = BLAPIManager::createOrderForGiftWithRoomID(9, 4, 55, first.block());
    const QString b = BLAPIManager::createOrderForGiftWithRoomID(9, 4, 55, second.block());
    EXPECT_NE(a, b);
    ASSERT_TRUE(waitUntil([&] { return first.count == 1 && second.count == 1; }));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(BLAPIManagerTest, TwoIdenticalRoomQueriesShareOneRequestAndBothAreAnswered)
{
    ApiAnswers first, second;
    const QString a = BLAPIManager::queryRoomWithID(9, first.block());
    const QString b = BLAPIManager::queryRoomWithID(9, second.block());
    // Identical room queries share one request: both tickets map to one request id, and each
    // caller is still answered.
    EXPECT_EQ(BLHttpRequestManager::requestIdOfTicket(a), BLHttpRequestManager::requestIdOfTicket(b));
    ASSERT_TRUE(waitUntil([&] { return first.count == 1 && second.count == 1; }));
    // Events run again after both answers, so that a second answer to either caller would push its
    // count above 1.
    processEvents();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
}

// The third argument reads the raw answer body. Whatever it stores with setReadValue reaches the
// callback inside the result. readValue<T> returns null when asked for a type it was not given.
TEST_F(BLAPIManagerTest, WhatAnAnswerReaderMakesOfTheBodyReachesTheCallerInsideTheResult)
{
    std::optional<BLAPIResult> answered;
    BLAPIManager::fetchDiscoveryListWithPage(
        1, [&answered](const BLAPIResult& result) { answered = result; },
        [](const QByteArray& answer) {
            BLAPIResult result(BLAPIResult::kCodeSuccess, QStringLiteral("ok"));
            result.setReadValue(QStringList{QStringLiteral("read"), QString::number(answer.size())});
            return result;
        });
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
    ASSERT_NE(answered->readValue<QStringList>(), nullptr);
    EXPECT_EQ(answered->readValue<QStringList>()->value(0), QStringLiteral("read"));
    EXPECT_EQ(answered->readValue<QString>(), nullptr) << "no value of another type";
}

// In case 1, a 200 answer carrying x-auth-token "fresh" replaces "tok-42". In case 2, a 1001
// answer with the same header leaves "tok-42" in place.
TEST_F(BLAPIManagerTest, ASuccessfulLoginAlwaysStoresItsTokenAndAFailedOneNever)
{
    const struct {
        const char* name;
        int code;
        QString expectedToken;
    } cases[] = {
        {"success replaces the stored token", 200, QStringLiteral("fresh")},
        {"failure keeps the stored token", 1001, QStringLiteral("tok-42")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the starting token for each case, because the success case replaces it.
        BLUserInfo::saveAccessToken(QStringLiteral("tok-42"));
        server.setHandler([&c](const RecordedRequest&) {
            CannedReply reply = CannedReply::envelope(c.code);
            reply.headers.append(qMakePair(QByteArray("x-auth-token"), QByteArray("fresh")));
            return reply;
        });
        ApiAnswers answers;
        BLAPIManager::loginWithPhone("13800138000", "1234", [&answers](const BLAPIResult& result) {
            // The token is in place before the login's caller hears.
            answers.last = result;
            // Adding 10 instead of 1 records that the token was already "fresh" when the callback
            // ran. A success must therefore give 10 and a failure 1.
            answers.count += BLUserInfo::accessToken() == QStringLiteral("fresh") ? 10 : 1;
        });
        ASSERT_TRUE(waitUntil([&] { return answers.count > 0; }));
        EXPECT_EQ(BLUserInfo::accessToken(), c.expectedToken);
        EXPECT_EQ(answers.count, c.code == 200 ? 10 : 1);
    }
}

// The same header on an answer to an operation other than login, here the wallet balance, leaves
// the signed-in token "tok-42" in place.
TEST_F(BLAPIManagerTest, OtherAnswersNeverReplaceAStoredToken)
{
    server.setHandler([](const RecordedRequest&) {
        CannedReply reply = CannedReply::envelope(200);
        reply.headers.append(qMakePair(QByteArray("x-auth-token"), QByteArray("other")));
        return reply;
    });
    ApiAnswers answers;
    BLAPIManager::fetchWalletBalanceWithCallback(answers.block());
    ASSERT_TRUE(waitUntil([&] { return answers.count == 1; }));
    EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("tok-42"));
}

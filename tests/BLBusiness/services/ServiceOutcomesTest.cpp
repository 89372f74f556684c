// What every service operation reports for the outcomes they share: a
// server failure (code 10 among them), a time-out, a success whose body has
// the wrong shape; that each answers once, on the main thread; and that a
// service gone before its answer never calls back.
#include <QImage>

#include <memory>

#include "BLBusiness/Services/BLConfigService.h"
#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLGoodsService.h"
#include "BLBusiness/Services/BLInviteCodeService.h"
#include "BLBusiness/Services/BLLiveImageService.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "BLCore/BLHttpError.h"
#include "platform/ManualTime.h"

using namespace bltest;

namespace {

// The instance services a page would own.
struct Services {
    // Holds one of each instance service, so a row's start can call whichever it needs; run builds
    // a fresh set for each row and drops it on return.
    BLLoginService login;
    BLLiveService live;
    BLDiscoveryService discovery;
    BLFriendService friends;
    BLLiveListService lives;
    BLMeService me;
    BLInviteCodeService invite;
};

// A completion reduced to what every service reports.
struct Outcome {
    // The count lets the tests tell a single completion from none or from a repeat.
    int count = 0;
    bool success = false;
    QString message;
    qint64 code = 0;
    bool onMainThread = true;

    template<class T>
    void record(const BLAnswer<T>& answer, bool withMessage = true)
    {
        ++count;
        // success comes from succeeded(), and code is taken from the answer whatever the outcome,
        // so failure rows can compare the server's own code.
        success = answer.succeeded();
        // Rows whose message is not checked pass false, which leaves message empty.
        message = withMessage ? answer.message : QString();
        code = answer.code;
        // Once this is false it stays false, so one off-main call marks the whole outcome.
        onMainThread = onMainThread && isMainThread();
    }
};

// A row is one operation under test: a name for SCOPED_TRACE, the path its single request must
// reach, and the call that starts it.
struct Row {
    const char* name;
    const char* path;
    std::function<void(Services&, Outcome&)> start;
    // What the caller hears of code 200 with an array body.
    bool wrongShapeSucceeds;
    QString wrongShapeMessage;
    // Class operations belong to no page.
    bool ownedByPage = true;
    // The completion carries a message.
    bool hasMessage = true;
};

// The wrong-shape test answers with kOk, so a row that expects kOk passes the server's message
// through; kNone is for rows whose wrong-shape answer carries no message.
const QString kOk = QStringLiteral("ok");
const QString kNone;

// A small filled image, so the picture uploads send real pixels; the room calls pass a null QImage
// instead.
QImage outcomePicture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

QList<Row> rows()
{
    // These are the messages a service reports in place of the server's when it rejects a body:
    // the general data-type one, and the room and record services' own.
    const QString shape = BLAPIResult::dataTypeErrorString();
    const QString room = QStringLiteral("房间信息错误");
    const QString record = QStringLiteral("回放数据格式不完整");
    // Every service answers in one shape.
    auto answered = [](Outcome& o) { return [&o](const auto& answer) { o.record(answer); }; };
    // Built once and copied into the create-room lambda through its [=] capture.
    BLRoom newRoom;
    newRoom.setTitle(QStringLiteral("t"));
    // The rows that call class functions (image boards, goods, configuration, records) set
    // ownedByPage false, so the lifetime test skips them. The board rows also set hasMessage
    // false.
    return {
        {"sms code", "/user/sendValidateCode",
         [=](Services& s, Outcome& o) { s.login.fetchSMSAuthCodeWithPhone("13800000001", answered(o)); }, true, kOk},
        {"phone login", "/user/cellPhoneLogin",
         [=](Services& s, Outcome& o) { s.login.loginWithPhone("13800000001", "1234", answered(o)); }, false, shape},
        {"weibo login", "/user/microblogLogin",
         [=](Services& s, Outcome& o) { s.login.loginWithThirdUser("weibo-token", answered(o)); }, false, shape},
        {"create room", "/room/create",
         [=](Services& s, Outcome& o) { s.live.createRoom(newRoom, QImage(), answered(o)); }, true, kOk},
        {"update live", "/room/update",
         [=](Services& s, Outcome& o) { s.live.updateLive(5, QImage(), "简介", answered(o)); }, false, kOk},
        {"start live", "/room/start", [=](Services& s, Outcome& o) { s.live.startLive(5, answered(o)); }, false,
         room},
        {"enter live", "/room/countwatcher", [=](Services& s, Outcome& o) { s.live.enterLive(5, answered(o)); }, true,
         kOk},
        {"cancel live", "/room/delete", [=](Services& s, Outcome& o) { s.live.cancelLive(5, answered(o)); }, true, kOk},
        {"query room", "/room/queryById", [=](Services& s, Outcome& o) { s.live.queryRoomWithID(5, answered(o)); },
         false, room},
        {"host ends live", "/room/end", [=](Services& s, Outcome& o) { s.live.anthorEndLive(5, answered(o)); }, false,
         kOk},
        {"listener ends live", "/room/audienceEnd",
         [=](Services& s, Outcome& o) { s.live.audienceEndLive(5, answered(o)); }, false, kOk},
        {"likes", "/room/countlikes",
         [=](Services& s, Outcome& o) { s.live.uploadLikeNumberWithRoomID(5, 9, answered(o)); }, true, kOk},
        {"published picture", "/room/pubPic",
         [=](Services& s, Outcome& o) { s.live.uploadImage(outcomePicture(), 3, 5, answered(o)); }, true, kOk},
        {"published pictures", "/room/pubPicList",
         [=](Services& s, Outcome& o) {
             s.live.getPictureWithAnchorID(
                 3, 5, answered(o));
         },
         true, kOk},
        {"board upload", "/room/uploadBackgroundPics",
         [](Services&, Outcome& o) {
             // The board completions pass false, so their message stays empty, which matches
             // hasMessage being false on these rows.
             BLLiveImageService::uploadImage(5, outcomePicture(),
                                             [&o](const auto& answer) { o.record(answer, false); });
         },
         false, kNone, false, false},
        {"board list", "/room/queryBackgroundPics",
         [](Services&, Outcome& o) {
             BLLiveImageService::fetchImageListWithRoomID(
                 5, [&o](const auto& answer) { o.record(answer, false); });
         },
         false, kNone, false, false},
        {"board delete", "/room/deleteBackgroundPics",
         [](Services&, Outcome& o) {
             BLLiveImageService::deleteImageArray({"a.png"}, 5, [&o](const auto& answer) { o.record(answer, false); });
         },
         true, kNone, false, false},
        {"home feed pull-down", "/room/homeTimeline",
         [=](Services& s, Outcome& o) { s.discovery.fetchDiscoveryListForPullDown(answered(o)); }, true, kOk},
        {"home feed pull-up", "/room/homeTimeline",
         [=](Services& s, Outcome& o) { s.discovery.fetchDiscoveryListForPullUpPage(2, answered(o)); }, true, kOk},
        {"global feed pull-down", "/room/globalTimeline",
         [=](Services& s, Outcome& o) { s.discovery.fetchTestDiscoveryListForPullDown(answered(o)); }, true, kOk},
        {"global feed pull-up", "/room/globalTimeline",
         [=](Services& s, Outcome& o) { s.discovery.fetchTestDiscoveryListForPullUpPage(2, answered(o)); }, true, kOk},
        {"feed header", "/room/homepage",
         [=](Services& s, Outcome& o) {
             s.discovery.fetchAdsInfo(answered(o));
         },
         false, kOk},
        {"resident hosts", "/user/queryAnchors",
         [=](Services& s, Outcome& o) {
             s.discovery.fetchAnthorsList(BLDiscoveryService::kNoCursor, 1,
                                          answered(o));
         },
         false, kOk},
        {"upcoming lives", "/room/preview_timeline",
         [=](Services& s, Outcome& o) {
             s.discovery.fetchLivePrewList(
                 1, answered(o));
         },
         false, kOk},
        {"follows pull-down", "/userrelation/getfollows",
         [=](Services& s, Outcome& o) { s.friends.fetchDataForPullDownWithUID(7, true, true, answered(o)); }, false,
         shape},
        {"fans pull-up", "/userrelation/getfollowers",
         [=](Services& s, Outcome& o) { s.friends.fetchDataForDragUpWithCallback(answered(o)); }, false, shape},
        {"follow", "/userrelation/follow", [=](Services& s, Outcome& o) { s.friends.followUser(8, answered(o)); }, true,
         kNone},
        {"unfollow", "/userrelation/unfollow", [=](Services& s, Outcome& o) { s.friends.unFollowUser(8, answered(o)); },
         true, kNone},
        {"follow state", "/userrelation/isfollow",
         [=](Services& s, Outcome& o) {
             s.friends.fetchFollowStatusFromUser(7, 8, answered(o));
         },
         false, shape},
        {"user lives pull-down", "/room/liveList",
         [=](Services& s, Outcome& o) { s.lives.fetchDataForPullDownWithUID(7, true, answered(o)); }, false, shape},
        {"user lives pull-up", "/room/liveList",
         [=](Services& s, Outcome& o) { s.lives.fetchDataForDragUpWithCallback(answered(o)); }, false, shape},
        {"delete live", "/room/delete", [=](Services& s, Outcome& o) { s.lives.deleteRoom(5, answered(o)); }, true,
         kNone},
        {"profile", "/user/queryUserInfo", [=](Services& s, Outcome& o) { s.me.fetchUserInfoWithUser(7, answered(o)); },
         false, shape},
        {"profile update", "/user/setUserInfo",
         [=](Services& s, Outcome& o) {
             s.me.updateUserInfo(BLUser(), answered(o));
         },
         false, shape},
        {"invite codes", "/user/queryInviteCodes",
         [=](Services& s, Outcome& o) {
             s.invite.fetchInviteCodeWithCallback(
                 answered(o));
         },
         false, shape},
        {"invite check", "/user/checkInviteCode",
         [=](Services& s, Outcome& o) {
             s.invite.checkInviteCode("6666", answered(o));
         },
         true, kOk},
        {"gifts", "/goods/list", [=](Services&, Outcome& o) { BLGoodsService::fetchGiftDataWithForce(true, answered(o)); },
         false, shape, false},
        {"gold packages", "/goods/list",
         [=](Services&, Outcome& o) { BLGoodsService::fetchChargeDataWithForce(true, answered(o)); }, false, shape, false},
        {"wallet", "/account/balance",
         [=](Services&, Outcome& o) { BLGoodsService::fetchWalletBalanceWithCallback(answered(o)); },
         false, shape, false},
        {"configuration", "/configuration/query",
         [=](Services&, Outcome& o) { BLConfigService::getConfigWithCallback(answered(o)); }, true, kOk, false},
        {"record write", "/message/writeMsg",
         [=](Services&, Outcome& o) {
             BLRecord r;
             r.setContentData("http://h/p.png");
             BLRecordService::writeRecordMessge(r, answered(o));
         },
         true, kOk, false},
        {"record read", "/message/readMsg",
         [=](Services&, Outcome& o) {
             BLRecordService::readRecordMessgeRoomID(
                 5, 1, 2, 0, answered(o));
         },
         false, record, false},
    };
}

class ServiceOutcomesTest : public ServiceTest {
protected:
    // User 7 is signed in with tok-7 before each test, so operations that need a session have one.
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(7, QStringLiteral("tok-7"));
    }

    // Starts the row on a fresh Services, waits for the first completion, then settles, so a
    // second, late completion would still be counted before the outcome is returned.
    Outcome run(const Row& row)
    {
        Services services;
        Outcome outcome;
        row.start(services, outcome);
        // EXPECT rather than ASSERT, so a missing completion fails this row while the loop still
        // goes on to the others.
        EXPECT_TRUE(waitUntil([&] { return outcome.count == 1; }));
        settle();
        return outcome;
    }
};

} // namespace

TEST_F(ServiceOutcomesTest, EveryOperationReportsAServerFailureWithItsMessage)
{
    // Codes 10 and 500 must both come back as failures carrying the server's own code and, where
    // the row has a message, its message.
    for (const int code : {10, 500}) {
        answer(code, QStringLiteral("服务失败"), "null");
        for (const Row& row : rows()) {
            SCOPED_TRACE(std::string(row.name) + " code " + std::to_string(code));
            // Recorded requests are cleared for each row, so the check for exactly one request
            // applies to this row alone.
            server.clear();
            const Outcome outcome = run(row);
            EXPECT_EQ(outcome.count, 1);
            EXPECT_TRUE(outcome.onMainThread);
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.code, code) << "the server's code";
            if (row.hasMessage) {
                EXPECT_EQ(outcome.message, QStringLiteral("服务失败"));
            }
            ASSERT_EQ(server.requests().size(), 1);
            // The single request must go to the row's own path under /api/v2.
            EXPECT_EQ(server.requests().first().path, apiPath(row.path));
            // A failed login removes the stored user, as the login tests show, so the session is
            // restored before the next row.
            signIn(7, QStringLiteral("tok-7"));
        }
    }
}

TEST_F(ServiceOutcomesTest, EveryOperationReportsATimeOut)
{
    // Under manual time nothing times out until time is advanced. hang keeps the server from ever
    // answering, so only the timeout can end each request.
    platform::ManualTime time;
    hang();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        server.clear();
        Services services;
        Outcome outcome;
        row.start(services, outcome);
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        // No completion has come before the advance, so the failure below comes from the timeout
        // and not from the request merely going out.
        EXPECT_EQ(outcome.count, 0);
        // Every row advances by the upload timeout, the rows that upload nothing included.
        time.advance(BLHttpSettings::timeouts().upload);
        ASSERT_TRUE(waitUntil([&] { return outcome.count == 1; }));
        settle();
        EXPECT_EQ(outcome.count, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_FALSE(outcome.success);
        if (row.hasMessage) {
            EXPECT_EQ(outcome.message, BLHttpError::timedOut().localizedDescription);
        }
    }
}

TEST_F(ServiceOutcomesTest, ASuccessWithABodyOfTheWrongShapeGivesEachServiceItsOwnAnswer)
{
    // This is a code-200 answer whose body is an array, and each row decides for itself whether
    // that counts as a success.
    answer(200, kOk, "[1]");
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row);
        EXPECT_EQ(outcome.count, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.success, row.wrongShapeSucceeds);
        // A row that accepts the body reports the success code; a row that rejects it reports
        // kCodeUnusableBody in place of the server's 200.
        EXPECT_EQ(outcome.code, row.wrongShapeSucceeds ? BLAPIResult::kCodeSuccess : BLAPIResult::kCodeUnusableBody);
        if (row.hasMessage) {
            EXPECT_EQ(outcome.message, row.wrongShapeMessage);
        }
        // Logins that reject the body clear the session, so the session is restored for the next
        // row.
        signIn(7, QStringLiteral("tok-7"));
    }
}

// No service keeps a request of its own accord: only a call written
// `keepAlive(service)->...` is heard after its service went.
TEST_F(ServiceOutcomesTest, AServiceGoneBeforeItsAnswerNeverCallsBackUnlessTheCallKeptIt)
{
    // The body has the fields many reads look for, so a missing completion below comes from the
    // service being gone, not from the body's shape.
    answer(200, kOk, R"({"id": 7, "cursor": 3, "data": [], "picUrls": ["a"]})");
    for (const Row& row : rows()) {
        if (!row.ownedByPage)
            continue;
        SCOPED_TRACE(row.name);
        server.clear();
        auto services = std::make_unique<Services>();
        Outcome outcome;
        row.start(*services, outcome);
        // The services are destroyed right after the call starts, before any answer can arrive.
        services.reset();
        // A read stops before it leaves; a write goes out and is not heard.
        waitUntil([&] { return server.requests().size() == 1; }, std::chrono::milliseconds(200));
        settle();
        EXPECT_EQ(outcome.count, 0);
    }
    // The same call, kept.
    server.clear();
    // keepAlive holds the discovery service for this call, so its completion still comes after the
    // Services are destroyed.
    auto services = std::make_unique<Services>();
    Outcome outcome;
    keepAlive(&services->discovery)->fetchDiscoveryListForPullDown(
        [&outcome](const auto& answer) { outcome.record(answer); });
    services.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome.count == 1; }));
}

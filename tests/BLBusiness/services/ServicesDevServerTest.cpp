// The services against the real stand-in service: a phone login and the
// logout that ends it, and a host's picture shown again in the playback.
#include <QImage>

#include "BLBusiness/Services/BLConfigService.h"
#include "BLBusiness/Services/BLLiveImageService.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/services/ServiceTestSupport.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "devserver/support/DevServerProcess.h"

using namespace bltest;

namespace {

using UserCalls = Calls<const BLAnswer<BLUser>&>;

// Fixture that shares one server process across every test in the suite; each test points the HTTP
// layer at that server and clears the session both before and after it runs.
class ServicesDevServerTest : public ::testing::Test {
protected:
    // Runs once before the first test. A failed start is only a non-fatal failure, so the tests
    // still run and then fail on their own requests; the message carries the process's error
    // output.
    static void SetUpTestSuite()
    {
        s_server = new devservertest::DevServerProcess;
        if (!s_server->start())
            ADD_FAILURE() << "the stand-in service did not start: " << s_server->standardError().toStdString();
    }
    // Runs once after the last test. It stops the process, deletes it and nulls the pointer, so
    // nothing later reaches freed memory.
    static void TearDownTestSuite()
    {
        s_server->stop();
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // Clearing the session first keeps a login left by an earlier test out of this one.
        resetSession();
        // Requests go to the server's base URL followed by "/api/", keeping the trailing slash.
        BLHttpSettings::setApiRoot(s_server->baseUrl().toString() + QStringLiteral("/api/"));
        BLHttpSettings::resetTimeouts();
    }
    void TearDown() override
    {
        // Waits for every in-flight request to finish before the settings are cleared, so a late
        // answer cannot arrive after the root and session are reset; processEvents then delivers
        // callbacks that are still queued.
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        processEvents();
        BLHttpSettings::setApiRoot(QString());
        // The second test stores the picture path taken from the config answer under this key;
        // removing it keeps the value out of the other tests.
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(BLConfigService::kPicturePathKey));
        resetSession();
    }

    // Passes only when the count is exactly 1 within 20 seconds. An ASSERT here returns only from
    // this helper, not from the calling test.
    template<class C>
    static void wait(const C& calls)
    {
        ASSERT_TRUE(waitUntil([&] { return calls.count == 1; }, std::chrono::seconds(20)));
    }

    // Two steps: ask for an SMS code for the number, then log in with the fixed code "1234". It
    // ends by checking that the session's uid equals the returned user's uid. Its assertions
    // return only from the helper, so callers follow it with ASSERT_FALSE(HasFatalFailure()).
    static void signInByPhone(BLLoginService& login, const QString& mobile)
    {
        Calls<const BLAnswer<void>&> code;
        login.fetchSMSAuthCodeWithPhone(mobile, code.block());
        wait(code);
        ASSERT_TRUE(code.arg<0>().succeeded()) << code.arg<0>().message.toStdString();
        UserCalls user;
        login.loginWithPhone(mobile, QStringLiteral("1234"), user.block());
        wait(user);
        ASSERT_TRUE(user.arg<0>().succeeded()) << user.arg<0>().message.toStdString();
        ASSERT_TRUE(BLUserInfo::isLogined());
        ASSERT_EQ(BLUserInfo::uid(), user.arg<0>().value->uid());
    }

    static devservertest::DevServerProcess* s_server;
};

devservertest::DevServerProcess* ServicesDevServerTest::s_server = nullptr;

} // namespace

TEST_F(ServicesDevServerTest, APhoneLoginSignsInAndTheLogoutEndsThatSession)
{
    BLLoginService login;
    signInByPhone(login, QStringLiteral("13800000005"));
    ASSERT_FALSE(HasFatalFailure());

    BLLiveListService lives;
    Calls<const BLLiveListService::ListAnswer&> page;
    // Fetches the first list page for the uid just signed in. It shows that the new session is
    // accepted before the logout.
    lives.fetchDataForPullDownWithUID(BLUserInfo::uid(), true, page.block());
    wait(page);
    EXPECT_TRUE(page.arg<0>().succeeded()) << page.arg<0>().message.toStdString();

    // The token is copied before the logout, because resetSession clears it locally.
    const QString token = BLUserInfo::accessToken();
    login.logoutWithCallback();
    resetSession();
    // Once no request is running, the logout request has finished, so the server has ended the
    // token before it is used again.
    ASSERT_TRUE(waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; }));

    // The token the logout ended no longer opens anything.
    BLUserInfo::saveAccessToken(token);
    ApiAnswers balance;
    BLAPIManager::fetchWalletBalanceWithCallback(balance.block());
    ASSERT_TRUE(waitUntil([&] { return balance.count == 1; }));
    // The old token must now be refused with the token error code, not accepted.
    EXPECT_EQ(balance.last.code(), BLAPIResult::kCodeTokenError);
}

// Full playback path: read the config, create and start a room, upload a picture, write it as a
// picture record, then read it back.
TEST_F(ServicesDevServerTest, APictureTheHostShowedComesBackWithItsAddressForThePlayback)
{
    BLLoginService login;
    signInByPhone(login, QStringLiteral("13800000002"));
    ASSERT_FALSE(HasFatalFailure());

    Calls<const BLAnswer<QJsonValue>&> config;
    BLConfigService::getConfigWithCallback(config.block());
    wait(config);
    ASSERT_TRUE(config.arg<0>().succeeded());
    // Stores the config's picture path value locally under the same key before the records are
    // read. TearDown removes it again.
    BLUserDefaultsUtil::setLocalDataObject(
        config.arg<0>().value->toObject().value(QLatin1String(BLConfigService::kPicturePathKey)),
        QString::fromLatin1(BLConfigService::kPicturePathKey));

    BLLiveService live;
    BLRoom planned;
    planned.setTitle(QStringLiteral("回放测试"));
    planned.setIntroduce(QStringLiteral("一张图"));
    planned.setLiveStartTime(-1);
    Calls<const BLAnswer<QJsonValue>&> created;
    // A null QImage means the room is created without a cover picture.
    live.createRoom(planned, QImage(), created.block());
    wait(created);
    ASSERT_TRUE(created.arg<0>().succeeded()) << created.arg<0>().message.toStdString();
    // parse returns an empty optional when the created answer cannot be read as a room.
    const std::optional<BLRoom> room = BLRoom::parse(*created.arg<0>().value);
    ASSERT_TRUE(room.has_value());

    Calls<const BLAnswer<BLRoom>&> started;
    live.startLive(room->roomID(), started.block());
    wait(started);
    ASSERT_TRUE(started.arg<0>().succeeded()) << started.arg<0>().message.toStdString();

    // A 16×16 solid image keeps the upload small.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    Calls<const BLAnswer<BLSelectPictureViewModel>&> uploaded;
    BLLiveImageService::uploadImage(room->roomID(), image, uploaded.block());
    wait(uploaded);
    ASSERT_TRUE(uploaded.arg<0>().succeeded());
    const QString address = uploaded.arg<0>().value->imageURL();

    BLRecord record;
    record.setRoomID(room->roomID());
    record.setAnthorUID(BLUserInfo::uid());
    // The record carries the real start time from the startLive answer, together with the room and
    // the host's uid.
    record.setLiveRealStartTime(started.arg<0>().value->liveRealStartTime());
    record.setType(BLRecord::kTypePicture);
    record.setContentData(address);
    Calls<const BLAnswer<void>&> written;
    BLRecordService::writeRecordMessge(record, written.block());
    wait(written);
    ASSERT_TRUE(written.arg<0>().succeeded()) << written.arg<0>().message.toStdString();

    Calls<const BLAnswer<QList<BLRecord>>&> read;
    // Reads the room's picture records with the duration value for 61 and offset 0. Exactly one is
    // expected: the record just written.
    BLRecordService::readRecordMessgeRoomID(room->roomID(), BLRecord::kTypePicture,
                                            BLRecordService::totalTimeForDuration(61), 0, read.block());
    wait(read);
    ASSERT_TRUE(read.arg<0>().succeeded()) << read.arg<0>().message.toStdString();
    ASSERT_EQ(read.arg<0>().value->size(), 1);
    const BLRecord& back = read.arg<0>().value->first();
    ASSERT_TRUE(back.content().has_value());
    // The picture address must come back equal to the upload's address, and the interval must not
    // be negative.
    EXPECT_EQ(back.content()->absolutePictureURL(), address);
    EXPECT_GE(back.intervalTime(), 0);
}

// Profiles, invite codes, goods, the wallet and the configuration request.
#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Pay/BLBalanceAnswer.h"
#include "BLBusiness/Services/BLConfigService.h"
#include "BLBusiness/Services/BLGoodsService.h"
#include "BLBusiness/Services/BLInviteCodeService.h"
#include "BLBusiness/Services/BLMeService.h"
#include "BLBusiness/services/ServiceTestSupport.h"

#include <thread>

using namespace bltest;

namespace {

// Fixture for the account services: each test starts signed in as user 7 with token "tok-7", so
// every check of BLUserInfo compares against that session unless a test signs in someone else.
class BLAccountServicesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(7, QStringLiteral("tok-7"));
    }
    // Saves the stored user renamed "甲", its answer (that body) held back
    // until the returned call runs; none when the save never went out.
    std::function<void()> heldProfileSave(BLMeService& service, const char* body, Calls<const BLAnswer<BLUser>&>& calls)
    {
        // heldBack receives the function that sends this reply. Storing it in the slot instead of
        // calling it keeps the answer pending until the test runs the returned function.
        CannedReply reply = CannedReply::envelope(200, QStringLiteral("修改成功"), body);
        // The slot is shared so that the hook, which lives on inside the reply, and the function
        // returned below both see the same stored answer.
        auto release = std::make_shared<std::function<void()>>();
        reply.heldBack = [release](std::function<void()> answer) { *release = std::move(answer); };
        answer(reply);
        BLUser changed = BLUserInfo::user();
        changed.setName(QStringLiteral("甲"));
        // Only the name differs from the stored user, so any other stored field that changes later
        // can only have come from the answer.
        service.updateUserInfo(changed, calls.block());
        // A filled slot proves the request reached the server. If it never arrives, an empty
        // function is returned, and the callers' ASSERT_TRUE(release) fails instead of waiting
        // forever.
        if (!waitUntil([&] { return bool(*release); }))
            return {};
        return *release;
    }
};

} // namespace

TEST_F(BLAccountServicesTest, AProfileKeepsTheDefaultsOfWhatTheAnswerLacks)
{
    answer(200, QStringLiteral("ok"), R"({"id": 12, "nickname": "读书会", "isAnchor": 1})");
    BLMeService service;
    Calls<const BLAnswer<BLUser>&> calls;
    service.fetchUserInfoWithUser(12, calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    // The server's message was "ok", yet the answer's message is empty: this look-up does not pass
    // the envelope's message on, while the profile update below does.
    EXPECT_TRUE(calls.arg<0>().message.isEmpty());
    ASSERT_TRUE(calls.arg<0>().value.has_value());
    const BLUser& user = *calls.arg<0>().value;
    EXPECT_EQ(user.uid(), 12);
    EXPECT_EQ(user.name(), QStringLiteral("读书会"));
    // The answer's isAnchor is the number 1, and it reads as true.
    EXPECT_TRUE(user.isAnchor());
    // loginType and sinaUid are absent from the answer, so -1 and "0" are the defaults BLUser
    // keeps.
    EXPECT_EQ(user.loginType(), -1);
    EXPECT_EQ(user.sinaUid(), QStringLiteral("0"));
    EXPECT_EQ(lastRequest().field("uid"), QStringLiteral("12"));
    // The user fetched was 12, and the session still holds 7.
    EXPECT_EQ(BLUserInfo::uid(), 7) << "a profile look-up stores nothing";
}

TEST_F(BLAccountServicesTest, AProfileUpdateStoresTheAnsweredUserBeforeTheCallerHears)
{
    answer(200, QStringLiteral("修改成功"), R"({"id": 7, "nickname": "新名字"})");
    BLMeService service;
    BLUser changed = BLUserInfo::user();
    changed.setName(QStringLiteral("新名字"));
    // Avatar bytes make the save a multipart upload; the checks at the end expect exactly one file
    // part.
    changed.setAvatarData(QByteArray("\xff\xd8jpeg", 6));
    QString storedName;
    Calls<const BLAnswer<BLUser>&> calls;
    auto record = calls.block();
    // The callback reads the stored name at the moment it is called. Seeing the new name there
    // proves the store happened before the caller heard.
    service.updateUserInfo(changed, [&](const BLAnswer<BLUser>& answer) {
        storedName = BLUserInfo::userName();
        record(answer);
    });
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().value->name(), QStringLiteral("新名字"));
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("修改成功"));
    EXPECT_EQ(storedName, QStringLiteral("新名字"));
    ASSERT_EQ(lastRequest().fileParts().size(), 1);
    EXPECT_EQ(lastRequest().fileParts()[0].name, QStringLiteral("multipartFile"));
    // The part's file name is fixed at "head.png", even though these bytes start like a JPEG.
    EXPECT_EQ(lastRequest().fileParts()[0].fileName, QStringLiteral("head.png"));
}

TEST_F(BLAccountServicesTest, AKeptProfileUpdateIsStoredAndHeardAfterItsServiceWent)
{
    answer(200, QStringLiteral("修改成功"), R"({"id": 7, "nickname": "新名字"})");
    auto service = std::make_unique<BLMeService>();
    BLUser changed = BLUserInfo::user();
    changed.setName(QStringLiteral("新名字"));
    Calls<const BLAnswer<BLUser>&> calls;
    keepAlive(service.get())->updateUserInfo(changed, calls.block());
    // The service is gone before any answer can arrive. The request kept by keepAlive still
    // answers the caller and still stores the user.
    service.reset();
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(BLUserInfo::userName(), QStringLiteral("新名字"));
}

// User A's profile update (an avatar takes its time) is answered after A
// signed out and user B signed in: the answer, A's record with A's counts,
// is not stored as the session's user; the caller still hears of it.
TEST_F(BLAccountServicesTest, AProfileUpdateAnsweredAfterAnotherUserSignedInStoresNothing)
{
    BLMeService service;
    Calls<const BLAnswer<BLUser>&> calls;
    const std::function<void()> release =
        heldProfileSave(service, R"({"id": 7, "nickname": "甲", "statisticInfo": {"gold": 560, "diamondNumber": 9}})", calls);
    ASSERT_TRUE(release);

    BLStatisticInfo counts;
    counts.setGold(77);
    BLUser b;
    b.setUid(8);
    b.setName(QStringLiteral("乙"));
    b.setStatisticInfo(counts);
    signIn(8, QStringLiteral("tok-8"));
    // B is stored while A's answer is still held, so the stored user is 8 with gold 77 when the
    // answer lands.
    BLUserInfo::saveUser(b);
    // Only now does the server answer A's save.
    release();
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    const BLUser stored = BLUserInfo::user();
    // Uid 8, B's name and gold 77 all stay: A's answer, user 7 with gold 560, was not stored.
    EXPECT_EQ(stored.uid(), 8);
    EXPECT_EQ(stored.name(), QStringLiteral("乙"));
    EXPECT_EQ(stored.statisticInfo().value_or(BLStatisticInfo()).gold(), 77);
}

// A profile save goes out before a purchase is credited and answers after
// the charge, with the counts from before: the stored record takes the
// saved profile and keeps the charged gold. A save sent after the charge
// stores the answer's gold.
TEST_F(BLAccountServicesTest, AProfileUpdateSentBeforeAChargeKeepsTheChargedGoldStored)
{
    // The helper replaces the stored counts with a fresh object that holds only the gold, so the
    // stored diamond count is reset by it.
    const auto storeGold = [](qint64 gold) {
        BLUser user = BLUserInfo::user();
        BLStatisticInfo counts;
        counts.setGold(gold);
        user.setStatisticInfo(counts);
        BLUserInfo::saveUser(user);
    };
    const auto storedGold = [] { return BLUserInfo::user().statisticInfo().value_or(BLStatisticInfo()).gold(); };
    storeGold(500);
    BLMeService service;
    Calls<const BLAnswer<BLUser>&> late;
    const std::function<void()> release =
        heldProfileSave(service, R"({"id": 7, "nickname": "甲", "statisticInfo": {"gold": 500, "diamondNumber": 9}})", late);
    ASSERT_TRUE(release);

    // The charge is credited, and the own tab stores its gold.
    BLBalanceAnswer::chargeCredited(7);
    storeGold(560);
    release();
    ASSERT_TRUE(waitFor(late));
    EXPECT_EQ(BLUserInfo::userName(), QStringLiteral("甲"));
    // Stored gold was 560 and the answer said 500; 560 is kept. The name "甲" comes from the
    // answer.
    EXPECT_EQ(storedGold(), 560);
    // The diamond count of 9 can only have come from the answer, since storeGold left no diamond
    // stored. So the rest of the answer's counts are taken.
    EXPECT_EQ(BLUserInfo::user().statisticInfo().value_or(BLStatisticInfo()).diamond(), 9);

    answer(200, QStringLiteral("修改成功"), R"({"id": 7, "nickname": "乙", "statisticInfo": {"gold": 540}})");
    Calls<const BLAnswer<BLUser>&> after;
    // This save starts after the credit, so its answered gold of 540 replaces the stored 560.
    service.updateUserInfo(BLUserInfo::user(), after.block());
    ASSERT_TRUE(waitFor(after));
    EXPECT_EQ(storedGold(), 540);
}

TEST_F(BLAccountServicesTest, AProfileUpdateWithoutAUserInTheAnswerStoresNothing)
{
    // Both an empty object and a JSON null fail as a format error even under code 200, because no
    // user can be read.
    for (const QByteArray& body : {QByteArray("{}"), QByteArray("null")}) {
        answer(200, QStringLiteral("修改成功"), body);
        BLMeService service;
        BLUser changed = BLUserInfo::user();
        changed.setName(QStringLiteral("新名字"));
        Calls<const BLAnswer<BLUser>&> calls;
        service.updateUserInfo(changed, calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_FALSE(calls.arg<0>().succeeded());
        EXPECT_FALSE(calls.arg<0>().value.has_value());
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("数据格式错误"));
        EXPECT_EQ(BLUserInfo::uid(), 7);
        // The session's stored name is empty from sign-in. It stays empty after both bodies, so
        // neither failed save stored "新名字".
        EXPECT_TRUE(BLUserInfo::userName().isEmpty());
    }
}

TEST_F(BLAccountServicesTest, InviteCodesAreReadFromTheAnswer)
{
    answer(
        200, QStringLiteral("ok"),
        R"({"data": [{"inviteCode": "6666", "ownerUid": 7, "inviteUid": 0}, {"inviteCode": "8888", "ownerUid": 7, "inviteUid": 31}]})");
    BLInviteCodeService service;
    Calls<const BLAnswer<QList<BLInviteCode>>&> calls;
    service.fetchInviteCodeWithCallback(calls.block());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.arg<0>().succeeded());
    ASSERT_EQ(calls.arg<0>().value->size(), 2);
    EXPECT_EQ(calls.arg<0>().value->at(0).inviteCode(), QStringLiteral("6666"));
    EXPECT_EQ(calls.arg<0>().value->at(0).inviteUid(), 0);
    EXPECT_EQ(calls.arg<0>().value->at(1).inviteUid(), 31);
    EXPECT_EQ(lastRequest().path, apiPath("/user/queryInviteCodes"));
}

TEST_F(BLAccountServicesTest, ACodeCheckTellsSuccessAndAnExistingHostApart)
{
    const struct {
        int code;
        bool succeeded;
        bool alreadyAnthor;
    } cases[] = {{200, true, false}, {1025, false, true}, {404, false, false}, {10, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        answer(c.code, QStringLiteral("结果"), "null");
        BLInviteCodeService service;
        Calls<const BLAnswer<>&> calls;
        service.checkInviteCode(QStringLiteral("6666"), calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_EQ(calls.arg<0>().succeeded(), c.succeeded);
        EXPECT_EQ(calls.arg<0>().code == BLInviteCodeService::kCodeAlreadyAnthor, c.alreadyAnthor);
        // The server's message is handed on unchanged for every code, whether the check succeeded
        // or failed.
        EXPECT_EQ(calls.arg<0>().message, QStringLiteral("结果"));
        EXPECT_EQ(lastRequest().field("inviteCode"), QStringLiteral("6666"));
    }
}

TEST_F(BLAccountServicesTest, GoodsAreReadFromTheListOfTheirType)
{
    answer(200, QStringLiteral("ok"), R"({"list": [{"id": 1, "name": "玫瑰", "price": 10, "pic": "http://g/1.png"}]})");
    const struct {
        const char* name;
        // All three routes read the one answer set above, since it serves each request until it is
        // replaced. Only the typeId sent tells them apart.
        std::function<void(BLGoodsService::GoodsCallback)> fetch;
        const char* typeId;
    } cases[] = {
        {"gifts", [](auto b) { BLGoodsService::fetchGiftDataWithForce(true, b); }, "1"},
        {"gold packages", [](auto b) { BLGoodsService::fetchChargeDataWithForce(true, b); }, "2"},
        {"by type", [](auto b) { BLGoodsService::fetchDataWithType(2, true, b); }, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls<const BLAnswer<QList<BLGoods>>&> calls;
        c.fetch(calls.block());
        ASSERT_TRUE(waitFor(calls));
        EXPECT_TRUE(calls.arg<0>().succeeded());
        EXPECT_TRUE(calls.arg<0>().message.isEmpty());
        ASSERT_EQ(calls.arg<0>().value->size(), 1);
        EXPECT_EQ(calls.arg<0>().value->at(0).name(), QStringLiteral("玫瑰"));
        EXPECT_EQ(calls.arg<0>().value->at(0).price(), 10);
        EXPECT_EQ(lastRequest().path, apiPath("/goods/list"));
        EXPECT_EQ(lastRequest().field("typeId"), QString::fromLatin1(c.typeId));
    }
}

TEST_F(BLAccountServicesTest, AHeldBackGoodsListIsAnsweredOnTheCallingThread)
{
    // Records a version limit of 3 for goods/list and marks version 3 as already fetched. The gift
    // fetch without force is then held back instead of sent.
    BLAPIFilter::instance().updatePassKeyDicOfVersionLimited(
        QJsonObject{{"configversion", QJsonArray{QJsonObject{{"url", "goods/list"}, {"version", 3}}}}});
    BLAPIFilter::instance().setRequestSucceedVersion(QStringLiteral("3"), QStringLiteral("/goods/list"));
    std::thread::id answeredOn;
    bool success = true;
    std::thread worker([&] {
        // The fetch runs on a plain worker thread. The callback records which thread it ran on and
        // whether the answer succeeded.
        BLGoodsService::fetchGiftDataWithForce(false, [&](const BLAnswer<QList<BLGoods>>& answer) {
            success = answer.succeeded();
            answeredOn = std::this_thread::get_id();
        });
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    // The id is read after join. A match means the callback ran on the worker before the thread
    // ended, and not on the main thread later.
    EXPECT_EQ(answeredOn, workerId);
    // The held-back list answers as a failure, without goods.
    EXPECT_FALSE(success);
}

TEST_F(BLAccountServicesTest, TheWalletBalanceIsReadAsWholeNumbers)
{
    const struct {
        QByteArray body;
        qint64 gold;
        qint64 diamond;
    } cases[] = {
        {R"({"gold": 500, "diamond": 12})", 500, 12},
        {R"({"gold": "9000000000"})", 9000000000LL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        answer(200, QStringLiteral("ok"), c.body);
        Calls<const BLAnswer<BLGoodsService::Balance>&> calls;
        BLGoodsService::fetchWalletBalanceWithCallback(calls.block());
        ASSERT_TRUE(waitFor(calls));
        ASSERT_TRUE(calls.arg<0>().value.has_value());
        EXPECT_EQ(calls.arg<0>().value->gold, c.gold);
        EXPECT_EQ(calls.arg<0>().value->diamond, c.diamond);
        EXPECT_TRUE(calls.arg<0>().succeeded());
    }
}

TEST_F(BLAccountServicesTest, TheConfigurationResultIsHandedOnAsItCame)
{
    answer(200, QStringLiteral("配置"), R"({"picturePath": "http://files/"})");
    Calls<const BLAnswer<QJsonValue>&> calls;
    BLConfigService::getConfigWithCallback(calls.block());
    ASSERT_TRUE(waitFor(calls));
    // onMainThread is checked as well: this answer reaches the caller on the main thread.
    EXPECT_TRUE(calls.onMainThread);
    EXPECT_TRUE(calls.arg<0>().succeeded());
    EXPECT_EQ(calls.arg<0>().message, QStringLiteral("配置"));
    // The value is the answer's JSON as it came, so the caller reads kPicturePathKey from it
    // directly.
    EXPECT_EQ(calls.arg<0>().value->toObject().value(QLatin1String(BLConfigService::kPicturePathKey)).toString(),
              QStringLiteral("http://files/"));
    EXPECT_EQ(lastRequest().path, apiPath("/configuration/query"));
}

// The session store of the signed-in user.
#include <QJsonDocument>

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLUserDefaultsUtil.h"
#include "BLBusiness/core/BusinessTestSupport.h"

using namespace bltest;

namespace {

// Both setup and teardown clear the stored session. A token or user saved by one test would
// otherwise change what the next one reads.
class BLUserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
    void TearDown() override { resetSession(); }

    // Passing no fan count stores no statistics at all, rather than statistics with zero fans.
    // This models a record that lacks them.
    static BLUser userWith(qint64 uid, const QString& sign, std::optional<qint64> fans)
    {
        BLUser user;
        user.setUid(uid);
        user.setTencentSDKSign(sign);
        if (fans) {
            BLStatisticInfo info;
            info.setFans(*fans);
            user.setStatisticInfo(info);
        } else {
            user.setStatisticInfo(std::nullopt);
        }
        return user;
    }
};

} // namespace

TEST_F(BLUserInfoTest, WithNothingStoredNobodyIsSignedIn)
{
    EXPECT_FALSE(BLUserInfo::isLogined());
    // With nothing stored, the user id reads as 0 ("0" as text), `sinaUid` as "0" and `loginType`
    // as -1.
    EXPECT_EQ(BLUserInfo::uid(), 0);
    EXPECT_EQ(BLUserInfo::uidString(), QStringLiteral("0"));
    const BLUser user = BLUserInfo::user();
    EXPECT_EQ(user.uid(), 0);
    EXPECT_EQ(user.sinaUid(), QStringLiteral("0"));
    EXPECT_EQ(user.loginType(), -1);
}

TEST_F(BLUserInfoTest, SignedInNeedsANonEmptyTokenAndAUserIdAboveZero)
{
    // Each row pairs a token and a user id with the expected signed-in result. Only a non-empty
    // token together with an id above zero counts as signed in.
    const struct {
        const char* token;
        qint64 uid;
        bool signedIn;
    } cases[] = {
        {"tok", 12, true},
        {"tok", 0, false},
        {"tok", -3, false},
        {"", 12, false},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so one row's saved token and user cannot decide the next row's
        // result.
        resetSession();
        BLUserInfo::saveAccessToken(QString::fromLatin1(c.token));
        BLUser user;
        user.setUid(c.uid);
        BLUserInfo::saveUser(user);
        EXPECT_EQ(BLUserInfo::isLogined(), c.signedIn) << c.token << " " << c.uid;
    }
}

TEST_F(BLUserInfoTest, SavingAnEmptyTokenRemovesIt)
{
    BLUserInfo::saveAccessToken(QStringLiteral("tok"));
    EXPECT_EQ(BLUserInfo::accessToken(), QStringLiteral("tok"));
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("kKeyForUserInfoAccessToken")).toString(),
              QStringLiteral("tok"));
    // An empty token removes the stored key rather than storing an empty string, so the stored
    // value then reads as undefined.
    BLUserInfo::saveAccessToken(QString());
    EXPECT_TRUE(BLUserInfo::accessToken().isEmpty());
    EXPECT_TRUE(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("kKeyForUserInfoAccessToken")).isUndefined());
}

TEST_F(BLUserInfoTest, TheUserIsStoredInItsDictionaryFormUnderItsKey)
{
    BLUser user = userWith(12, QStringLiteral("sig"), 3);
    user.setName(QStringLiteral("小明"));
    BLUserInfo::saveUser(user);
    const auto stored = BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("kKeyForUserInfoSaveUser"));
    ASSERT_TRUE(stored.has_value());
    // The stored form must equal `toDictionary()` of the saved user.
    EXPECT_EQ(*stored, user.toDictionary());
    EXPECT_EQ(BLUserInfo::userName(), QStringLiteral("小明"));
    EXPECT_EQ(BLUserInfo::uidString(), QStringLiteral("12"));
    // Saving a null user deletes the stored dictionary.
    BLUserInfo::saveUser(nullptr);
    EXPECT_FALSE(BLUserDefaultsUtil::dictionaryForKey(QStringLiteral("kKeyForUserInfoSaveUser")).has_value());
}

TEST_F(BLUserInfoTest, TheSameUserKeepsTheStoredSignatureAndStatisticsWhenTheNewRecordLacksThem)
{
    BLUser stored = userWith(12, QStringLiteral("sig-1"), 5);
    BLUserInfo::saveUser(stored);

    // Same uid, with no signature and no statistics. The save fills both in from the stored
    // record, here "sig-1" and 5 fans, and writes them into `profile` itself.
    BLUser profile = userWith(12, QString(), std::nullopt);
    BLUserInfo::saveUser(profile);
    EXPECT_EQ(profile.tencentSDKSign(), QStringLiteral("sig-1")) << "the caller's record carries them too";
    ASSERT_TRUE(profile.statisticInfo().has_value());
    EXPECT_EQ(profile.statisticInfo()->fans(), 5);
    EXPECT_EQ(BLUserInfo::tencentSDKSign(), QStringLiteral("sig-1"));
    EXPECT_EQ(BLUserInfo::user().statisticInfo()->fans(), 5);

    // When the new record carries its own values, they replace the stored ones.
    BLUser renewed = userWith(12, QStringLiteral("sig-2"), 9);
    BLUserInfo::saveUser(renewed);
    EXPECT_EQ(BLUserInfo::tencentSDKSign(), QStringLiteral("sig-2"));
    EXPECT_EQ(BLUserInfo::user().statisticInfo()->fans(), 9);
}

TEST_F(BLUserInfoTest, AnotherUserNeverInheritsTheStoredSignatureOrStatistics)
{
    BLUser first = userWith(12, QStringLiteral("sig-1"), 5);
    BLUserInfo::saveUser(first);
    // A different uid (13 after 12) takes nothing from the stored record.
    BLUser second = userWith(13, QString(), std::nullopt);
    BLUserInfo::saveUser(second);
    EXPECT_TRUE(BLUserInfo::tencentSDKSign().isEmpty());
    EXPECT_FALSE(BLUserInfo::user().statisticInfo().has_value());
}

TEST_F(BLUserInfoTest, FirstTimeFlagsArePerUser)
{
    // The flags outlive every session, so a repeated run starts them afresh.
    for (const char* key : {"kKeyForUserInfoFirstTime012", "kKeyForUserInfoFirstTime013"})
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(key));
    BLUserInfo::saveUser(userWith(12, {}, std::nullopt));
    // The flag key is the prefix, then the type, then the uid: type 0 and uid 12 give
    // "kKeyForUserInfoFirstTime012". After `removeUser` the uid reads 0, giving "...00".
    EXPECT_EQ(BLUserInfo::keyForType(0), QStringLiteral("kKeyForUserInfoFirstTime012"));
    EXPECT_TRUE(BLUserInfo::isFirstTimeReceiveAnthorPostPictures());
    BLUserInfo::setFirstTimeReceiveAnthorPostPictures();
    EXPECT_FALSE(BLUserInfo::isFirstTimeReceiveAnthorPostPictures());

    // User 13 reads a different key, so the flag set for user 12 does not apply and the hint shows
    // again.
    BLUserInfo::saveUser(userWith(13, {}, std::nullopt));
    EXPECT_TRUE(BLUserInfo::isFirstTimeReceiveAnthorPostPictures()) << "another user sees the hint again";

    BLUserInfo::removeUser();
    EXPECT_EQ(BLUserInfo::keyForType(0), QStringLiteral("kKeyForUserInfoFirstTime00"));
}

// A balance the service answered, taken into the balance held: a charge
// is newer than every read of its user sent before it, and only the gold
// of such a read is left out.
#include "BLBusiness/Pay/BLBalanceAnswer.h"

#include <gtest/gtest.h>

namespace {

// A user with the given gold and a fans count of 3. Both the held and the answered users come from
// here, so the cases differ only in uid, gold and name.
BLUser userWithGold(qint64 uid, qint64 gold, const QString& name = QStringLiteral("甲"))
{
    BLUser user;
    user.setUid(uid);
    user.setName(name);
    BLStatisticInfo counts;
    counts.setGold(gold);
    counts.setFans(3);
    user.setStatisticInfo(counts);
    return user;
}

} // namespace

// A moment from readSent stays current for a uid until chargeCredited is called for that uid after
// it. Each later charge makes earlier moments old again. A charge for uid 42 does not touch the
// reads of uid 41.
TEST(BLBalanceAnswer, AReadIsOldOnlyAfterALaterChargeOfItsOwnUser)
{
    const BLBalanceAnswer::Moment before = BLBalanceAnswer::readSent();
    EXPECT_TRUE(BLBalanceAnswer::isCurrent(before, 41));
    BLBalanceAnswer::chargeCredited(41);
    const BLBalanceAnswer::Moment after = BLBalanceAnswer::readSent();
    EXPECT_FALSE(BLBalanceAnswer::isCurrent(before, 41)) << "sent before the charge";
    EXPECT_TRUE(BLBalanceAnswer::isCurrent(after, 41)) << "sent after the charge";
    EXPECT_TRUE(BLBalanceAnswer::isCurrent(before, 42)) << "another user's charge says nothing of it";
    BLBalanceAnswer::chargeCredited(41);
    EXPECT_FALSE(BLBalanceAnswer::isCurrent(after, 41)) << "a second charge";
}

// taken merges an answered user into the held one. The held gold of 560 stays only when the held
// user has the same uid, 51, and a charge came after the read. Otherwise the gold is the answered
// 500. The name always comes from the answer.
TEST(BLBalanceAnswer, AnOldProfileReadBringsEverythingButItsGold)
{
    struct Case {
        const char* name;
        std::optional<BLUser> held;
        bool chargedSince;
        qint64 gold;
    };
    const Case cases[] = {
        {"a read sent after the charge", userWithGold(51, 560), false, 500},
        {"a read sent before the charge", userWithGold(51, 560), true, 560},
        {"nothing held", std::nullopt, true, 500},
        {"another user held", userWithGold(52, 77), true, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();
        if (c.chargedSince)
            BLBalanceAnswer::chargeCredited(51);
        const BLUser taken = BLBalanceAnswer::taken(c.held, userWithGold(51, 500, QStringLiteral("新名字")), sent);
        EXPECT_EQ(taken.uid(), 51);
        EXPECT_EQ(taken.name(), QStringLiteral("新名字"));
        ASSERT_TRUE(taken.statisticInfo());
        EXPECT_EQ(taken.statisticInfo()->gold(), c.gold);
        EXPECT_EQ(taken.statisticInfo()->fans(), 3);
    }
}

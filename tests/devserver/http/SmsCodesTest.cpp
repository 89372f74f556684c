// SMS codes against guessing spread over many numbers and addresses, and
// the limiter tables that no flood of new keys can fill: on the codes'
// own clock, so that days pass at once.
#include "devserver/RateLimiter.h"
#include "devserver/SmsCodes.h"

#include <gtest/gtest.h>

using devserver::RateLimiter;
using devserver::SmsCodes;
using Check = SmsCodes::Check;
using Issue = SmsCodes::Issue;

namespace {

const QString kCode = QStringLiteral("7391");
constexpr qint64 kStart = 1'000'000'000'000;

QString mobile(int i)
{
    return QString::number(13900000000LL + i);
}

QString address(int i)
{
    return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
}

// A spray: for number after number, a code and up to five wrong guesses
// (0000, 0001, ...; never the code), the n-th number from addressOf(n),
// until the service refuses. The guesses it answered (the one that spent
// a limit included), and the refusal that stopped it.
struct Spray {
    int judged = 0;
    std::optional<Issue> issueRefused;
    std::optional<Check> checkRefused;
};

Spray spray(SmsCodes& codes, const std::function<QString(int)>& addressOf, qint64 nowMs)
{
    Spray result;
    for (int n = 0; n < 100000; ++n) {
        QString sent;
        const Issue issued = codes.issue(mobile(n), addressOf(n), nowMs, &sent);
        if (issued != Issue::Sent) {
            result.issueRefused = issued;
            return result;
        }
        for (int g = 0; g < SmsCodes::kMaxWrongTries; ++g) {
            const QString guess = QStringLiteral("%1").arg(result.judged, 4, 10, QLatin1Char('0'));
            const Check check = codes.consume(mobile(n), addressOf(n), guess, nowMs);
            ++result.judged;
            if (check != Check::Wrong && check != Check::Locked) {
                result.checkRefused = check;
                return result;
            }
        }
    }
    return result;
}

} // namespace

TEST(RateLimiterTable, AFullTableForgetsItsStalestKeyInsteadOfRefusingNewOnes)
{
    RateLimiter limiter(2, 1000, 3);
    for (const char* key : {"a", "a", "b", "c"})
        limiter.record(QString::fromLatin1(key), 10);
    EXPECT_FALSE(limiter.allows("a", 20));
    EXPECT_TRUE(limiter.allows("d", 20)) << "a new key while every key is live";
    limiter.record("b", 30); // b's latest event is now newer than a's
    limiter.record("d", 40);
    EXPECT_EQ(limiter.keyCount(), 3);
    EXPECT_TRUE(limiter.allows("a", 50)) << "a had the oldest latest event: forgotten";
    EXPECT_FALSE(limiter.allows("b", 50)) << "b kept its two events";
}

TEST(SmsSpray, IsRefusedLongBeforeItCouldGuessACode)
{
    struct Case {
        const char* what;
        std::function<QString(int)> addressOf;
        int judged;
        std::optional<Issue> issueRefused;
        std::optional<Check> checkRefused;
    };
    const Case cases[] = {
        {"from one address", [](int) { return address(0); }, SmsCodes::kMaxWrongTriesPerAddressPerDay, std::nullopt,
         Check::AddressBlocked},
        {"a number from every address", [](int n) { return address(n); }, SmsCodes::kMaxWrongTriesPerDayInAll,
         std::nullopt, Check::Busy},
        {"from a new address every 25 guesses", [](int n) { return address(n / 5); }, SmsCodes::kMaxWrongTriesPerDayInAll,
         std::nullopt, Check::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsCodes codes(kCode);
        const Spray result = spray(codes, c.addressOf, kStart);
        EXPECT_EQ(result.judged, c.judged);
        EXPECT_EQ(result.issueRefused, c.issueRefused);
        EXPECT_EQ(result.checkRefused, c.checkRefused);
        // A takeover expects some 10,000 guesses: a day allows a hundredth.
        EXPECT_LE(result.judged * 100, 10000);

        // A day later the sprayed budget is back.
        QString sent;
        ASSERT_EQ(codes.issue(mobile(500000), address(0), kStart + SmsCodes::kDayMs, &sent), Issue::Sent);
        EXPECT_EQ(codes.consume(mobile(500000), address(0), kCode, kStart + SmsCodes::kDayMs), Check::Accepted);
    }
}

TEST(SmsSpray, OfCodesAloneIsCappedPerAddressAndInAllForAnHour)
{
    SmsCodes codes(kCode);
    QString sent;
    int n = 0;
    for (; codes.issue(mobile(n), address(0), kStart, &sent) == Issue::Sent; ++n) {
    }
    EXPECT_EQ(n, SmsCodes::kMaxCodesPerAddressPerHour);
    EXPECT_EQ(codes.issue(mobile(n), address(0), kStart, &sent), Issue::AddressLimit);

    int fromOthers = 0;
    for (int a = 1; codes.issue(mobile(1000 + fromOthers), address(a), kStart, &sent) == Issue::Sent; a += fromOthers % 9 == 8 ? 1 : 0)
        ++fromOthers;
    EXPECT_EQ(n + fromOthers, SmsCodes::kMaxCodesPerHourInAll);
    EXPECT_EQ(codes.issue(mobile(99999), address(999), kStart, &sent), Issue::Busy);
    EXPECT_EQ(codes.issue(mobile(99999), address(999), kStart + SmsCodes::kHourMs, &sent), Issue::Sent) << "an hour later";
}

TEST(SmsCodesLimits, CodesThatSignedInCountAgainstNoLimit)
{
    SmsCodes codes(kCode);
    for (int n = 0; n < 3 * SmsCodes::kMaxCodesPerHourInAll; ++n) {
        QString sent;
        ASSERT_EQ(codes.issue(mobile(n), address(0), kStart + n, &sent), Issue::Sent) << n;
        ASSERT_EQ(codes.consume(mobile(n), address(0), kCode, kStart + n), Check::Accepted) << n;
    }
}

// Spending the limits of a number, of an address or in all locks nobody out
// of an address their number signed in from before: the owner there asks
// for a code and signs in while the guesser stays refused, and numbers that
// never signed in stay under the shared limits.
TEST(SmsLockOut, NeedsTheOwnersOwnAddress)
{
    const QString owner = mobile(777);
    const QString home = address(700);
    struct Case {
        const char* what;
        std::function<void(SmsCodes&)> attack;
        QString fromHome; // another client behind the owner's address
    };
    const auto guessOn = [](SmsCodes& codes, const QString& number, const QString& from) {
        QString sent;
        for (qint64 t = kStart; codes.issue(number, from, t, &sent) == Issue::Sent; t += SmsCodes::kResendIntervalMs) {
            for (int g = 0; g < SmsCodes::kMaxWrongTries; ++g)
                codes.consume(number, from, QStringLiteral("%1").arg(g, 4, 10, QLatin1Char('0')), t);
        }
    };
    const Case cases[] = {
        {"the owner's number, from elsewhere", [&](SmsCodes& codes) { guessOn(codes, owner, address(1)); }, {}},
        {"the owner's number, from many addresses",
         [&](SmsCodes& codes) {
             for (int a = 1; a <= 10; ++a)
                 guessOn(codes, owner, address(a));
         },
         {}},
        {"everybody, from many addresses", [](SmsCodes& codes) { spray(codes, [](int n) { return address(n); }, kStart); },
         {}},
        {"everybody at the owner's address", [&](SmsCodes& codes) { spray(codes, [&](int) { return home; }, kStart); },
         home},
        {"codes for everybody", [](SmsCodes& codes) {
             QString sent;
             for (int n = 0; n < 2 * SmsCodes::kMaxCodesPerHourInAll; ++n)
                 codes.issue(mobile(n), address(n), kStart, &sent);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsCodes codes(kCode);
        QString sent;
        ASSERT_EQ(codes.issue(owner, home, kStart - SmsCodes::kDayMs, &sent), Issue::Sent);
        ASSERT_EQ(codes.consume(owner, home, kCode, kStart - SmsCodes::kDayMs), Check::Accepted);
        c.attack(codes);
        const qint64 later = kStart + SmsCodes::kHourMs / 2;
        EXPECT_EQ(codes.issue(owner, home, later, &sent), Issue::Sent);
        EXPECT_EQ(codes.consume(owner, home, kCode, later), Check::Accepted) << "the owner signs in at home";
        const QString stranger = mobile(88888);
        const QString strangersAddress = c.fromHome.isEmpty() ? address(900) : c.fromHome;
        const Issue issued = codes.issue(stranger, strangersAddress, later, &sent);
        const bool refused = issued != Issue::Sent || codes.consume(stranger, strangersAddress, kCode, later) != Check::Accepted;
        EXPECT_EQ(refused, QString(c.what).startsWith("everybody") || QString(c.what).startsWith("codes"))
            << "a number that never signed in is under the limits it shares";
    }
}

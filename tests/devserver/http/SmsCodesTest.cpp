// SMS codes against guessing spread over many numbers and addresses, and
// against lock-outs of one user or of everybody: on the codes' own clock,
// so that days pass at once.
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
constexpr qint64 kMinute = SmsCodes::kMinuteMs;

QString mobile(int i)
{
    return QString::number(13900000000LL + i);
}

QString address(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1);
}

QString wrongGuess(int i)
{
    return QStringLiteral("%1").arg(i % 7000, 4, 10, QLatin1Char('0')); // never 7391
}

bool signsIn(SmsCodes& codes, const QString& number, const QString& from, qint64 nowMs, QByteArray* deviceKey = nullptr);

// A spray: pass after pass, a minute apart, each address of the pass asks
// for a code for the next number and guesses it wrong up to guessesPerCode
// times, until the service refuses. It stops at untilMs, or (when
// stopWhenIdle) at the first pass in which nothing was judged (nothing
// sent, with guessesPerCode 0).
struct Plan {
    std::function<QStringList(int pass)> addresses;
    std::function<QString(int attempt)> number;
    int guessesPerCode = SmsCodes::kMaxWrongTries;
    qint64 startMs = kStart;
    qint64 untilMs = kStart + SmsCodes::kDayMs;
    bool stopWhenIdle = true;
    // Runs at the start of every pass (the owner signing in, say).
    std::function<void(SmsCodes&, qint64 nowMs)> eachPass = {};
};

struct Spray {
    int judged = 0;   // wrong guesses the service judged
    int codesSent = 0;
    qint64 endMs = 0; // when it stopped
    qint64 waitMs = 0; // of the last refusal
};

Spray spray(SmsCodes& codes, const Plan& plan)
{
    Spray result;
    int attempt = 0;
    int pass = 0;
    for (qint64 t = plan.startMs; t < plan.untilMs; t += kMinute, ++pass) {
        result.endMs = t;
        if (plan.eachPass)
            plan.eachPass(codes, t);
        bool progressed = false;
        for (const QString& from : plan.addresses(pass)) {
            const QString number = plan.number(attempt++);
            QString sent;
            if (codes.issue(number, from, {}, t, &sent, &result.waitMs) != Issue::Sent)
                continue;
            ++result.codesSent;
            progressed = progressed || plan.guessesPerCode == 0;
            for (int g = 0; g < plan.guessesPerCode; ++g) {
                const int before = codes.wrongTries(number, from);
                const Check check = codes.consume(number, from, {}, wrongGuess(result.judged), t, &result.waitMs);
                const int judged = codes.wrongTries(number, from) - before;
                result.judged += judged;
                progressed = progressed || judged > 0;
                if (check != Check::Wrong)
                    break;
            }
        }
        if (!progressed && plan.stopWhenIdle)
            return result;
    }
    return result;
}

QStringList oneOf(const QString& from)
{
    return {from};
}

// Asks for a code and signs in with the right one; with a deviceKey, as a
// client that keeps its key: it sends the one it has and keeps the new one.
bool signsIn(SmsCodes& codes, const QString& number, const QString& from, qint64 nowMs, QByteArray* deviceKey)
{
    const QByteArray key = deviceKey ? *deviceKey : QByteArray();
    QString sent;
    if (codes.issue(number, from, key, nowMs, &sent) != Issue::Sent || codes.consume(number, from, key, kCode, nowMs) != Check::Accepted)
        return false;
    const QByteArray granted = codes.grantDeviceKey(number, nowMs);
    if (deviceKey)
        *deviceKey = granted;
    return true;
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

// The attacks that used to lock one user or everybody out for a day: each
// now locks out the attacker's own addresses for minutes that grow as it
// goes on, while a clean address still gets a code and signs in, and the
// right code tells the attacker nothing while locked.
TEST(SmsLockOut, CostsTheAttackerNotTheOthers)
{
    const QString victim = mobile(4242);
    struct Case {
        const char* what;
        QStringList attackers;
        Plan plan;
        // The number a clean address then signs in with.
        QString cleanNumber;
    };
    const QStringList one{address(1)};
    const QStringList four{address(1), address(2), address(3), address(4)};
    const QStringList five{address(1), address(2), address(3), address(4), address(5)};
    const auto fresh = [](int attempt) { return mobile(attempt); };
    const Case cases[] = {
        {"codes and wrong tries over many numbers from one address", one, {[&](int) { return one; }, fresh},
         mobile(90000)},
        {"codes and wrong tries over many numbers from four addresses", four, {[&](int) { return four; }, fresh},
         mobile(90000)},
        {"codes alone over many numbers from five addresses", five, {[&](int) { return five; }, fresh, 0},
         mobile(90000)},
        {"codes and wrong tries on one number", one, {[&](int) { return one; }, [&](int) { return victim; }}, victim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool codesOnly = c.plan.guessesPerCode == 0;
        SmsCodes codes(kCode);
        Plan plan = c.plan;
        const Spray first = spray(codes, plan);
        ASSERT_GT(first.waitMs, 0);
        EXPECT_LE(first.waitMs, SmsCodes::kFirstNumberLockMs) << "minutes, not a day";
        const qint64 during = first.endMs + kMinute;

        // Every attacker's address is refused: a code, or the right code.
        int probe = 100000;
        for (const QString& from : c.attackers) {
            const QString number = codesOnly || c.cleanNumber != victim ? mobile(probe++) : victim;
            EXPECT_FALSE(signsIn(codes, number, from, during)) << qPrintable(from);
        }
        // Another client, at a clean address, is not.
        EXPECT_TRUE(signsIn(codes, c.cleanNumber, address(900), during));

        // Minutes later the attackers are judged again, and locked out for
        // longer than the first time.
        Spray second;
        for (plan.startMs = first.endMs + first.waitMs; second.judged + second.codesSent == 0; plan.startMs += kMinute) {
            ASSERT_LT(plan.startMs, first.endMs + SmsCodes::kLongestNumberLockMs);
            plan.untilMs = plan.startMs + 1;
            second = spray(codes, plan);
        }
        EXPECT_GT(second.waitMs, first.waitMs);
        const QString cleanNumber = c.cleanNumber == victim ? victim : mobile(90001);
        EXPECT_TRUE(signsIn(codes, cleanNumber, address(901), second.endMs + kMinute));
    }
}

// Guessing keeps its odds: a takeover expects some 10,000 guesses, and a
// day of spraying, however the addresses are chosen, gets about a hundred
// judged, on the first day (every ladder at its first step) as on later
// ones. One number gets about 20; a guesser sharing an address with the
// numbers' owners (a NAT, every local client at 127.0.0.1) gets no more,
// however many owners signed in there, however often.
TEST(SmsSpray, GetsAboutAHundredGuessesADayInAll)
{
    constexpr int kKnownNumbers = 300;
    const QString shared = address(1);
    struct Case {
        const char* what;
        Plan plan;
        int maxADay;
        // Sign-ins before the spray.
        std::function<void(SmsCodes&)> before = {};
    };
    const auto signInAtTheSharedAddress = [&](SmsCodes& codes) {
        for (int n = 0; n < kKnownNumbers; ++n)
            ASSERT_TRUE(signsIn(codes, mobile(n), shared, kStart - SmsCodes::kDayMs + n * SmsCodes::kResendIntervalMs)) << n;
    };
    QByteArray ownersKey;
    const auto ownerSignsIn = [&](SmsCodes& codes) {
        ownersKey.clear();
        ASSERT_TRUE(signsIn(codes, mobile(4242), shared, kStart - 1, &ownersKey));
    };
    const auto ownerSignsInHourly = [&](SmsCodes& codes, qint64 t) {
        if ((t - kStart) % SmsCodes::kHourMs == 0)
            signsIn(codes, mobile(4242), shared, t, &ownersKey);
    };
    // The most a day lets through: the allowances, and one more for each
    // lock-out that ends within it (9 of the 15-minute ladder, 5 of the
    // hour ladder).
    constexpr int kInAllADay = SmsCodes::kWrongTriesInAll + SmsCodes::kCleanWrongTriesInAll
        + SmsCodes::kKnownWrongTriesInAll + 3 * 9;
    constexpr int kOneNumberADay = SmsCodes::kWrongTriesPerNumber + SmsCodes::kCleanWrongTriesPerNumber
        + SmsCodes::kKnownWrongTriesPerNumber + 3 * 5;
    static_assert(kInAllADay == 117 && kOneNumberADay == 31, "as PROTOCOL.md states");
    const auto fresh = [](int attempt) { return mobile(attempt); };
    const auto tenAddresses = [](int) {
        QStringList all;
        for (int a = 1; a <= 10; ++a)
            all.append(address(a));
        return all;
    };
    const auto freshAddresses = [](int pass) {
        QStringList all;
        for (int a = 0; a < 20; ++a)
            all.append(address(1000 + 20 * pass + a));
        return all;
    };
    const auto target = [](int) { return mobile(4242); };
    const Case cases[] = {
        {"many numbers from one address", {[](int) { return oneOf(address(1)); }, fresh}, 100},
        {"many numbers from ten addresses", {tenAddresses, fresh}, 100},
        {"many numbers from a fresh address at every try", {freshAddresses, fresh, 1}, 100},
        {"one number from one address", {[](int) { return oneOf(address(1)); }, target}, 25},
        {"one number from ten addresses", {tenAddresses, target}, 25},
        {"one number from a fresh address at every try", {freshAddresses, target, 1}, 25},
        {"numbers signed in at the guesser's address",
         {[&](int) { return oneOf(shared); }, [](int attempt) { return mobile(attempt % kKnownNumbers); }},
         kInAllADay, signInAtTheSharedAddress},
        {"numbers signed in at the guesser's address, and fresh addresses",
         {[&](int pass) { return freshAddresses(pass) + oneOf(shared); },
          [](int attempt) { return mobile(attempt % kKnownNumbers); }, 1},
         kInAllADay, signInAtTheSharedAddress},
        {"one number at its owner's address, the owner signing in every hour",
         {[&](int) { return oneOf(shared); }, target, SmsCodes::kMaxWrongTries, kStart, kStart, false, ownerSignsInHourly},
         kOneNumberADay, ownerSignsIn},
        {"one number at its owner's address and from fresh addresses, the owner signing in every hour",
         {[&](int pass) { return freshAddresses(pass) + oneOf(shared); }, target, 1, kStart, kStart, false,
          ownerSignsInHourly},
         kOneNumberADay, ownerSignsIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsCodes codes(kCode);
        if (c.before)
            c.before(codes);
        Plan plan = c.plan;
        plan.stopWhenIdle = false;
        for (int day = 0; day < 3; ++day) {
            SCOPED_TRACE(day);
            plan.startMs = kStart + day * SmsCodes::kDayMs;
            plan.untilMs = plan.startMs + SmsCodes::kDayMs;
            const Spray sprayed = spray(codes, plan);
            EXPECT_LE(sprayed.judged, c.maxADay);
            EXPECT_GT(sprayed.judged, 0);
        }
    }
}

// Locking everybody out takes the clean allowance's worth of fresh
// addresses: once they have spent it, the clean ones wait too.
TEST(SmsSpray, OfFreshAddressesStopsAtTheCleanAllowance)
{
    SmsCodes codes(kCode);
    Plan plan{[](int) { return QStringList(10, address(1)) + QStringList(10, address(2)); },
              [](int attempt) { return mobile(attempt); }};
    plan.untilMs = kStart + 1;
    const Spray dirty = spray(codes, plan);
    EXPECT_EQ(dirty.judged, SmsCodes::kWrongTriesInAll);
    plan.addresses = [](int) {
        QStringList all;
        for (int a = 0; a < 50; ++a)
            all.append(address(100 + a));
        return all;
    };
    plan.number = [](int attempt) { return mobile(1000 + attempt); };
    plan.guessesPerCode = 1;
    const Spray clean = spray(codes, plan);
    EXPECT_EQ(clean.judged, SmsCodes::kCleanWrongTriesInAll) << "one guess per fresh address, as many as the clean allowance";
    EXPECT_FALSE(signsIn(codes, mobile(90000), address(900), kStart)) << "everybody waits now";
    EXPECT_TRUE(signsIn(codes, mobile(90000), address(900), kStart + SmsCodes::kFirstLockMs)) << "minutes later";
}

TEST(SmsCodesLimits, CodesThatSignedInCountAgainstNoLimit)
{
    SmsCodes codes(kCode);
    for (int n = 0; n < 3 * SmsCodes::kCodesInAll; ++n) {
        QString sent;
        ASSERT_EQ(codes.issue(mobile(n), address(0), {}, kStart + n, &sent), Issue::Sent) << n;
        ASSERT_EQ(codes.consume(mobile(n), address(0), {}, kCode, kStart + n), Check::Accepted) << n;
    }
}

TEST(SmsSpray, OfCodesAloneIsCappedPerAddressAndInAll)
{
    SmsCodes codes(kCode);
    QString sent;
    int n = 0;
    for (; codes.issue(mobile(n), address(0), {}, kStart, &sent) == Issue::Sent; ++n) {
    }
    EXPECT_EQ(n, SmsCodes::kCodesPerAddress);
    qint64 waitMs = 0;
    EXPECT_EQ(codes.issue(mobile(n), address(0), {}, kStart, &sent, &waitMs), Issue::AddressLimit);
    EXPECT_EQ(waitMs, SmsCodes::kFirstLockMs);

    // The rest of the allowance in all, from five more addresses.
    const int perAddress = (SmsCodes::kCodesInAll - n) / 5;
    for (int a = 1; a <= 5; ++a) {
        for (int i = 0; i < perAddress; ++i)
            ASSERT_EQ(codes.issue(mobile(1000 + 100 * a + i), address(a), {}, kStart, &sent), Issue::Sent) << a << " " << i;
    }
    EXPECT_EQ(codes.issue(mobile(1999), address(1), {}, kStart, &sent), Issue::Busy);
    int fromClean = 0;
    while (codes.issue(mobile(2000 + fromClean), address(100 + fromClean), {}, kStart, &sent) == Issue::Sent)
        ++fromClean;
    EXPECT_EQ(fromClean, SmsCodes::kCleanCodesInAll) << "past the lock in all, one code per clean address";
    EXPECT_EQ(codes.issue(mobile(99999), address(999), {}, kStart, &sent, &waitMs), Issue::Busy) << "a clean address too";
    EXPECT_EQ(waitMs, SmsCodes::kFirstLockMs);
    EXPECT_EQ(codes.issue(mobile(99999), address(999), {}, kStart + SmsCodes::kFirstLockMs, &sent), Issue::Sent) << "minutes later";
}

// Spending the limits of a number, of an address or in all locks no client
// out of a number it signed in to before: the owner asks for a code with
// its device key and signs in while the guesser stays refused, at the
// owner's own address too. A client without a key is held back only where
// the address spent something itself, or once the clean allowance is spent.
TEST(SmsLockOut, SparesTheOwnersDevice)
{
    // Within the first lock-outs.
    constexpr qint64 kTenMinutes = 10 * kMinute;
    const QString owner = mobile(777);
    const QString home = address(700);
    struct Case {
        const char* what;
        std::function<void(SmsCodes&)> attack;
        QString fromHome; // another client behind the owner's address
        bool strangerRefused;
    };
    const auto guessOn = [](SmsCodes& codes, const QString& number, const QString& from) {
        spray(codes, {[&](int) { return oneOf(from); }, [&](int) { return number; }, SmsCodes::kMaxWrongTries, kStart,
                      kStart + kTenMinutes});
    };
    const auto everybody = [](int pass) {
        QStringList all;
        for (int a = 0; a < 20; ++a)
            all.append(address(20 * pass + a));
        return all;
    };
    const Case cases[] = {
        {"the owner's number, from elsewhere", [&](SmsCodes& codes) { guessOn(codes, owner, address(1)); }, {}, false},
        {"the owner's number, from many addresses",
         [&](SmsCodes& codes) {
             for (int a = 1; a <= 10; ++a)
                 guessOn(codes, owner, address(a));
         },
         {}, false},
        {"everybody, from many addresses",
         [&](SmsCodes& codes) {
             spray(codes, {everybody, [](int n) { return mobile(n); }, 1, kStart, kStart + kTenMinutes});
         },
         {}, true},
        {"the owner's number, at the owner's address", [&](SmsCodes& codes) { guessOn(codes, owner, home); }, home, false},
        {"everybody at the owner's address",
         [&](SmsCodes& codes) {
             spray(codes, {[&](int) { return oneOf(home); }, [](int n) { return mobile(n); }, SmsCodes::kMaxWrongTries,
                           kStart, kStart + kTenMinutes});
         },
         home, true},
        {"codes for everybody",
         [&](SmsCodes& codes) {
             spray(codes, {everybody, [](int n) { return mobile(n); }, 0, kStart, kStart + kTenMinutes});
         },
         {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsCodes codes(kCode);
        QByteArray ownersKey;
        ASSERT_TRUE(signsIn(codes, owner, home, kStart - SmsCodes::kDayMs, &ownersKey));
        c.attack(codes);
        const qint64 later = kStart + kTenMinutes;
        EXPECT_TRUE(signsIn(codes, owner, home, later, &ownersKey)) << "the owner signs in at home";
        const QString strangersAddress = c.fromHome.isEmpty() ? address(9000) : c.fromHome;
        EXPECT_EQ(!signsIn(codes, mobile(88888), strangersAddress, later), c.strangerRefused);
    }
}

// Codes for one number past its lock-out: a clean address gets one, as
// many clean addresses as the number's clean allowance; then they wait too.
TEST(SmsLockOut, OfANumbersCodesLetsCleanAddressesPastUpToTheirAllowance)
{
    SmsCodes codes(kCode);
    const QString victim = mobile(4242);
    QString sent;
    qint64 t = kStart;
    for (int i = 0; i < SmsCodes::kCodesPerNumber; ++i, t += SmsCodes::kResendIntervalMs)
        ASSERT_EQ(codes.issue(victim, address(1), {}, t, &sent), Issue::Sent) << i;
    qint64 waitMs = 0;
    EXPECT_EQ(codes.issue(victim, address(1), {}, t, &sent, &waitMs), Issue::NumberLimit);
    EXPECT_EQ(waitMs, SmsCodes::kFirstNumberLockMs - SmsCodes::kResendIntervalMs) << "a number is locked out for an hour";
    for (int i = 0; i < SmsCodes::kCleanCodesPerNumber; ++i)
        ASSERT_EQ(codes.issue(victim, address(100 + i), {}, t, &sent), Issue::Sent) << i;
    EXPECT_EQ(codes.issue(victim, address(200), {}, t, &sent), Issue::NumberLimit);
    EXPECT_EQ(codes.issue(mobile(1), address(200), {}, t, &sent), Issue::Sent) << "other numbers are not held back";
    EXPECT_EQ(codes.consume(victim, address(100), {}, kCode, t), Check::Accepted) << "a clean address signs in";
}

// A guesser behind the owner's own address (every local client is at
// 127.0.0.1) is a stranger to the number: day after day of its guesses, the
// owner's device gets a code and signs in every hour with its key, while
// the guesser's own tries, the right code included, stay refused.
TEST(SmsLockOut, OfAGuesserAtTheOwnersAddressSparesTheOwnersDevice)
{
    const QString owner = mobile(777);
    const QString home = address(700);
    SmsCodes codes(kCode);
    QByteArray ownersKey;
    ASSERT_TRUE(signsIn(codes, owner, home, kStart - 1, &ownersKey));
    int ownerRefused = 0;
    int guesserSignedIn = 0;
    const auto ownerSignsInHourly = [&](SmsCodes& codes, qint64 t) {
        if ((t - kStart) % SmsCodes::kHourMs == 0 && !signsIn(codes, owner, home, t, &ownersKey))
            ++ownerRefused;
    };
    for (int day = 0; day < 3; ++day) {
        const qint64 dayStart = kStart + day * SmsCodes::kDayMs;
        spray(codes, {[&](int) { return oneOf(home); }, [&](int) { return owner; }, SmsCodes::kMaxWrongTries, dayStart,
                      dayStart + SmsCodes::kDayMs, false, ownerSignsInHourly});
        guesserSignedIn += signsIn(codes, owner, home, dayStart + SmsCodes::kDayMs - kMinute);
    }
    EXPECT_EQ(ownerRefused, 0);
    EXPECT_EQ(guesserSignedIn, 0) << "a client without the key is held back at the owner's address";
    QByteArray forged = ownersKey;
    forged[0] = forged[0] == '0' ? '1' : '0';
    EXPECT_FALSE(signsIn(codes, owner, home, kStart + 3 * SmsCodes::kDayMs - kMinute, &forged)) << "nor with a wrong key";
}

// A device key makes a client known only to its own number, for as long as
// a session lasts, and a number keeps only its latest few: seen through the
// lock-out of the address, which holds back all but known clients.
TEST(SmsDeviceKeys, AreTheNumbersOwnForAMonthAndItsLatestFew)
{
    SmsCodes codes(kCode);
    const QString owner = mobile(777);
    const QString home = address(700);
    QList<QByteArray> keys;
    for (int i = 0; i <= SmsCodes::kDeviceKeysPerNumber; ++i) {
        QByteArray key;
        ASSERT_TRUE(signsIn(codes, owner, address(800 + i), kStart + i, &key));
        keys.append(key);
    }
    QString sent;
    const auto lockHome = [&](qint64 atMs, int firstNumber) {
        for (int n = firstNumber; n < firstNumber + SmsCodes::kCodesPerAddress; ++n)
            ASSERT_EQ(codes.issue(mobile(n), home, {}, atMs, &sent), Issue::Sent) << n;
    };
    lockHome(kStart, 0);
    QByteArray forged = keys.last();
    forged[0] = forged[0] == '0' ? '1' : '0';
    const struct {
        const char* what;
        QString number;
        QByteArray key;
        qint64 atMs;
        Issue expected;
    } cases[] = {
        {"no key", owner, {}, kStart, Issue::AddressLimit},
        {"the latest key", owner, keys.last(), kStart, Issue::Sent},
        {"an earlier one of the latest few", owner, keys.at(1), kStart, Issue::Sent},
        {"the oldest, forgotten", owner, keys.first(), kStart, Issue::AddressLimit},
        {"a wrong key", owner, forged, kStart, Issue::AddressLimit},
        {"another number's key", mobile(1), keys.last(), kStart, Issue::AddressLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        codes.liftResendWait();
        EXPECT_EQ(codes.issue(c.number, home, c.key, c.atMs, &sent), c.expected);
    }
    const qint64 aMonthLater = kStart + SmsCodes::kDeviceKeyMs + kMinute;
    lockHome(aMonthLater, 1000);
    EXPECT_EQ(codes.issue(owner, home, keys.last(), aMonthLater, &sent), Issue::AddressLimit)
        << "a month later";
}

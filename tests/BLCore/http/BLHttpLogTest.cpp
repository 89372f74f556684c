/*
 * Checks that BLHttpLog's formatting of request fields, response bodies and headers hides the
 * values of secret keys while other values stay readable. The response cases pass raw bodies,
 * valid JSON or not, and require that neither the secret text nor the secret number appears. They
 * also require that the logged text stays within a size bound and that a hidden value is marked
 * with a sha256 tag.
 */
#include <gtest/gtest.h>

#include "BLCore/BLHttpLog.h"

// What the HTTP layer writes to the log never carries a secret's value.
TEST(BLHttpLogTest, SecretsNeverReachTheLogInAnyPlace)
{
    const QString secret = QStringLiteral("s3cr3t-value-42");
    // The code and receipt values must be hidden, while the mobile number stays readable.
    const QString request = BLHttpLog::requestFields(
        {{"mobile", "13800138000"}, {"code", secret}, {"receipt", secret}});
    const QString answer = BLHttpLog::answerBody(
        QByteArrayLiteral(R"({"h":{"code":200},"b":{"txSign":"s3cr3t-value-42","user":{"accessToken":"s3cr3t-value-42"}}})"));
    // Header names ignore case; the log must too.
    const QString headers = BLHttpLog::headerFields({{"X-Auth-Token", secret.toLatin1()},
                                                     {"TxSign", secret.toLatin1()},
                                                     {"Content-Type", "application/json"}});
    for (const QString& line : {request, answer, headers}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(secret));
    }
    EXPECT_TRUE(request.contains(QStringLiteral("13800138000")));
    EXPECT_TRUE(headers.contains(QStringLiteral("application/json")));
}

// An answer is logged as it came, without being parsed, so the copy must
// find a secret key wherever and however the text writes it.
TEST(BLHttpLogTest, AnAnswerCopiedForTheLogHidesEverySecretValue)
{
    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case cases[] = {
        {"nested", R"({"h":{"code":200},"b":{"user":{"token":"s3cr3t"}}})"},
        {"escaped key", R"({"b":{"tok\u0065n":"s3cr3t"}})"},
        {"escaped quote in the value", R"({"b":{"receipt":"s3c\"r3t s3cr3t"}})"},
        {"number", R"({"b":{"receipt":73318331}})"},
        {"object", R"({"b":{"accessToken":{"value":"s3cr3t","more":[1,"s3cr3t"]}}})"},
        {"array", R"({"b":{"txSign":["s3cr3t",{"x":"s3cr3t"}]}})"},
        {"spaces", "{ \"b\" : { \"token\" :\n \"s3cr3t\" } }"},
        {"in an array", R"([{"token":"s3cr3t"},{"x-auth-token":"s3cr3t"}])"},
        {"value never ends", R"({"b":{"token":"s3cr3t)"},
        {"object never ends", R"({"b":{"token":{"a":"s3cr3t")"},
        {"not JSON", R"(oops {"token":"s3cr3t", junk)"},
        {"beyond the cut", "{\"b\":\"" + QByteArray(20000, 'x') + "\",\"token\":\"s3cr3t\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString logged = BLHttpLog::answerBody(c.body);
        EXPECT_FALSE(logged.contains(QStringLiteral("s3cr3t"))) << logged.left(300).toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("73318331"))) << logged.toStdString();
        // The logged text is at most 4096 characters plus a short note appended when a body is
        // cut.
        EXPECT_LE(logged.size(), 4096 + 40);
    }
    // A hidden value is replaced by a present marker carrying a sha256 tag rather than simply
    // dropped.
    EXPECT_TRUE(BLHttpLog::answerBody(cases[0].body).contains(QStringLiteral("<present sha256:")));
}

TEST(BLHttpLogTest, AnAnswerWithoutSecretsIsLoggedAsItCame)
{
    // The word token appears only inside a string value, not as a key, so nothing is hidden and
    // the text must come out unchanged.
    const QByteArray body = R"({"h":{"code":200,"msg":"好"},"b":{"note":"\"token\":\"shown\"","data":[1,2.5,null,true]}})";
    EXPECT_EQ(BLHttpLog::answerBody(body), QString::fromUtf8(body));
    // The 10000 filler bytes plus the four bytes of [" and "] make 10004, the size the note
    // reports.
    const QString cutShort = BLHttpLog::answerBody("[\"" + QByteArray(10000, 'y') + "\"]");
    EXPECT_TRUE(cutShort.startsWith(QStringLiteral("[\"yyy")));
    EXPECT_TRUE(cutShort.endsWith(QStringLiteral("…(an answer of 10004 bytes)")));
}

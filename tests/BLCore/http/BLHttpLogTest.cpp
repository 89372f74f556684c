#include <gtest/gtest.h>

#include "BLCore/BLHttpLog.h"

// What the HTTP layer writes to the log never carries a secret's value.
TEST(BLHttpLogTest, SecretsNeverReachTheLogInAnyPlace)
{
    const QString secret = QStringLiteral("s3cr3t-value-42");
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

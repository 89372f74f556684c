// The return URLs of the stand-in bridges: only this bridge's scheme, a
// request still open, and the exact form are claimed, each once.
#include "sdk/social/ReturnChannel.h"

#include <gtest/gtest.h>

using sdk::social::ReturnChannel;

TEST(ReturnChannel, ClaimsItsOwnAnswerOnceAndNothingElse)
{
    ReturnChannel channel(QStringLiteral("wb"));
    channel.setAppId(QStringLiteral("3172604851"));
    // The scheme is the prefix given at construction followed by the app id.
    ASSERT_EQ(channel.scheme(), QStringLiteral("wb3172604851"));
    const QString id = channel.open();
    // returnUrl(id, status) builds the URL the outside app would send back. Here status -3 must
    // come back as answer->status.
    const QUrl url = channel.returnUrl(id, -3);
    EXPECT_EQ(url.toString(), QStringLiteral("wb3172604851://response?id=%1&status=-3").arg(id));

    // A well-formed URL for this id. The cases that add a single item to it are built on top of
    // it.
    const QString other = QStringLiteral("wb3172604851://response?id=%1&status=0").arg(id);
    const struct {
        const char* name;
        QString url;
    } refused[] = {
        {"another app id", QStringLiteral("wb1111111111://response?id=%1&status=0").arg(id)},
        {"another scheme", QStringLiteral("wx3172604851://response?id=%1&status=0").arg(id)},
        {"unknown id", QStringLiteral("wb3172604851://response?id=%1&status=0").arg(QString(32, QLatin1Char('a')))},
        {"empty id", QStringLiteral("wb3172604851://response?id=&status=0")},
        {"status not a number", QStringLiteral("wb3172604851://response?id=%1&status=0x1").arg(id)},
        {"status too large", QStringLiteral("wb3172604851://response?id=%1&status=99999999999").arg(id)},
        {"missing status", QStringLiteral("wb3172604851://response?id=%1").arg(id)},
        {"extra item", other + QStringLiteral("&token=abc")},
        {"items swapped", QStringLiteral("wb3172604851://response?status=0&id=%1").arg(id)},
        {"another host", QStringLiteral("wb3172604851://request?id=%1&status=0").arg(id)},
        {"a path", QStringLiteral("wb3172604851://response/x?id=%1&status=0").arg(id)},
        {"a fragment", other + QStringLiteral("#f")},
        {"user info", QStringLiteral("wb3172604851://u@response?id=%1&status=0").arg(id)},
        {"huge", other + QStringLiteral("&pad=") + QString(100000, QLatin1Char('x'))},
        {"not a URL", QStringLiteral("::::")},
    };
    // Each case breaks one rule: the scheme, the id, the status form or range, the exact items and
    // their order, the host, the path, a fragment, user info, the length, or parseability. These
    // run before the good URL is claimed, and that claim still succeeding shows that a refusal
    // does not use up the open request.
    for (const auto& c : refused)
        EXPECT_FALSE(channel.claim(QUrl(c.url))) << c.name;

    const std::optional<ReturnChannel::Answer> answer = channel.claim(url);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->requestId, id);
    EXPECT_EQ(answer->status, -3);
    EXPECT_FALSE(channel.claim(url)) << "a request id is used once";
}

TEST(ReturnChannel, WithoutAUsableAppIdNothingIsClaimed)
{
    // An empty id, one with a space, one with path characters, and one of 70 digits all leave the
    // scheme empty. Even the channel's own returnUrl is then refused.
    for (const char* appId : {"", "12 34", "wb/../x", "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        ReturnChannel channel(QStringLiteral("tencent"));
        channel.setAppId(QString::fromLatin1(appId));
        EXPECT_TRUE(channel.scheme().isEmpty()) << appId;
        const QString id = channel.open();
        EXPECT_FALSE(channel.claim(channel.returnUrl(id, 0))) << appId;
    }
}

TEST(ReturnChannel, OnlyTheNewestRequestsStayOpen)
{
    ReturnChannel channel(QStringLiteral("wb"));
    channel.setAppId(QStringLiteral("1"));
    const QString oldest = channel.open();
    QString newest;
    // After oldest, kMaxOpenRequests more are opened. With a limit of N, N+1 opens keep only the
    // newest N, so oldest is dropped and the last one still claims.
    for (int i = 0; i < ReturnChannel::kMaxOpenRequests; ++i)
        newest = channel.open();
    EXPECT_FALSE(channel.isOpen(oldest));
    EXPECT_FALSE(channel.claim(channel.returnUrl(oldest, 0)));
    EXPECT_TRUE(channel.claim(channel.returnUrl(newest, 0)));
}

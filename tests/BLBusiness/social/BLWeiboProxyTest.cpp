// The Weibo proxy over the in-process stand-in: results by status, the
// profile as a social user, the stored identity, one answer per request.
#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLBusiness/Social/BLWeiboProxy.h"
#include "BLCore/BLUserDefaultsUtil.h"

#include <QJsonDocument>

#include "BLBusiness/social/SocialTestSupport.h"

using namespace socialtest;
using sdk::social::LocalWeiboBridge;

namespace {

// Fixture over SocialTest's manager and bridges. Each test sets, through the Weibo bridge, the
// answer it gives to the request that follows, and then reads that request's result from a
// recorder.
class WeiboProxy : public SocialTest {
protected:
    // bridges.weibo is dereferenced without a check, so this needs SocialTest's bridge set to hold
    // a Weibo bridge.
    LocalWeiboBridge& weibo() { return *bridges.weibo; }
    // Only the status is set; every other Answer field keeps its default value.
    void script(int status)
    {
        LocalWeiboBridge::Answer answer;
        answer.status = status;
        weibo().scriptNextAnswer(answer);
    }
};

} // namespace

// Each status is checked against both request kinds. 0 succeeds with "成功" and has no login row. -1
// is the user cancelling, with the same message for both kinds. The other listed negative codes
// give the generic share and authorisation failure messages. -6 and 7 give an empty message for
// both kinds.
TEST_F(WeiboProxy, ResultsFollowTheStatusAndWhatWasAsked)
{
    // share is the expected share message; login is the expected login message, or nullptr to skip
    // the login half of the case.
    const struct {
        int status;
        const char* share;
        const char* login;
    } cases[] = {
        {0, "成功", nullptr},
        {-1, "用户取消发送", "用户取消发送"},
        {-2, "分享失败", "微博授权失败"},
        {-3, "分享失败", "微博授权失败"},
        {-4, "分享失败", "微博授权失败"},
        {-5, "分享失败", "微博授权失败"},
        {-8, "分享失败", "微博授权失败"},
        {-99, "分享失败", "微博授权失败"},
        {-100, "分享失败", "微博授权失败"},
        {-6, "", ""},
        {7, "", ""},
    };
    // The status is set separately before each request, so the login is answered with the same
    // status as the share before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        script(c.status);
        ShareAnswers shared;
        // A default page message is enough, because only the result and the origin tag in the
        // value are checked.
        manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::Weibo, shared.block());
        // An ASSERT here ends the whole test, not just this case, if no answer arrives within
        // waitUntil's default wait.
        ASSERT_TRUE(shared.waitForOne());
        EXPECT_EQ(shared.results.first().code(), c.status);
        EXPECT_EQ(shared.results.first().message(), QString::fromUtf8(c.share));
        // In this table only status 0 counts as success; the positive 7 does not.
        EXPECT_EQ(shared.results.first().isSucceeded(), c.status == 0);
        // The value is a map tagged "SinaWeibo" for every status, failures included.
        EXPECT_EQ(shared.values.first().toMap().value(QStringLiteral("ShareMessageFrom")).toString(),
                  QStringLiteral("SinaWeibo"));
        if (!c.login)
            continue;
        script(c.status);
        LoginAnswers login;
        manager.socialLoginForWeiboAuthWithCompleted(login.block());
        ASSERT_TRUE(login.waitForOne());
        // No user comes back for any non-zero status in the table.
        EXPECT_FALSE(login.users.first().has_value());
        EXPECT_EQ(login.results.first().code(), c.status);
        EXPECT_EQ(login.results.first().message(), QString::fromUtf8(c.login));
    }
}

// Gender mapping: "m" becomes "male", and every other letter, including "n" and the empty string,
// becomes "female".
TEST_F(WeiboProxy, TheLoginEndsInTheProfileAsASocialUser)
{
    const struct {
        const char* gender;
        const char* expected;
    } cases[] = {{"m", "male"}, {"f", "female"}, {"n", "female"}, {"", "female"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gender);
        // The uid, nickname, avatar and gender are set here, but no token is, yet the user's
        // accessToken must come back non-empty.
        LocalWeiboBridge::Answer answer;
        answer.weiboUid = QStringLiteral("5550777");
        answer.nickname = QStringLiteral("微博甲");
        answer.avatarUrl = QStringLiteral("http://127.0.0.1:9/a.png");
        answer.gender = QString::fromLatin1(c.gender);
        weibo().scriptNextAnswer(answer);
        LoginAnswers login;
        manager.socialLoginForWeiboAuthWithCompleted(login.block());
        ASSERT_TRUE(login.waitForOne());
        ASSERT_TRUE(login.users.first().has_value());
        const BLSocialUser& user = *login.users.first();
        EXPECT_EQ(login.results.first().code(), 0);
        EXPECT_EQ(user.uid, QStringLiteral("5550777"));
        EXPECT_EQ(user.nick, QStringLiteral("微博甲"));
        EXPECT_EQ(user.avatar, QStringLiteral("http://127.0.0.1:9/a.png"));
        EXPECT_EQ(user.gender, QString::fromLatin1(c.expected));
        EXPECT_EQ(user.provider, QStringLiteral("weibo"));
        EXPECT_FALSE(user.accessToken.isEmpty());
        EXPECT_EQ(user.rawData.value(QStringLiteral("weiboUid")).toString(), QStringLiteral("5550777"));
        // The user's description must not contain the access token.
        EXPECT_FALSE(user.description().contains(user.accessToken));
        // A successful login also stores the uid and token in local data under "weibo_user_id" and
        // "weibo_token".
        EXPECT_EQ(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("weibo_user_id")).toString(),
                  QStringLiteral("5550777"));
        EXPECT_EQ(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("weibo_token")).toString(), user.accessToken);
    }
}

// The three profiles have no weiboUid, a numeric weiboUid, and a string uid containing path
// characters. Each one gives -2 with an empty message, unlike status -2, which carries the
// authorisation failure text.
TEST_F(WeiboProxy, AProfileWithoutAUsableUserIdGivesMinusTwoWithoutMessage)
{
    for (const char* profile : {R"({"nickname":"无名"})", R"({"weiboUid":123})", R"({"weiboUid":"../x"})"}) {
        SCOPED_TRACE(profile);
        LocalWeiboBridge::Answer answer;
        answer.profile = QJsonDocument::fromJson(profile).object();
        weibo().scriptNextAnswer(answer);
        LoginAnswers login;
        manager.socialLoginForWeiboAuthWithCompleted(login.block());
        ASSERT_TRUE(login.waitForOne());
        EXPECT_FALSE(login.users.first().has_value());
        EXPECT_EQ(login.results.first().code(), -2);
        EXPECT_TRUE(login.results.first().message().isEmpty());
    }
}

TEST_F(WeiboProxy, AnAuthorisationWithoutTokenOrUserIdAnswersWithoutUser)
{
    // The two flags are set opposite to each other, so each run lacks exactly one of the token and
    // the user id.
    for (const bool withUserId : {false, true}) {
        LocalWeiboBridge::Answer answer;
        answer.withUserId = withUserId;
        answer.withToken = !withUserId;
        weibo().scriptNextAnswer(answer);
        LoginAnswers login;
        manager.socialLoginForWeiboAuthWithCompleted(login.block());
        ASSERT_TRUE(login.waitForOne());
        EXPECT_FALSE(login.users.first().has_value());
        EXPECT_EQ(login.results.first().code(), 0);
        // If the last recorded operation is "response", the proxy made no profile request after
        // the authorisation.
        EXPECT_EQ(weibo().recorder().records().last().operation, QStringLiteral("response")) << "no profile asked";
    }
}

// A second login made while the first is still pending takes its place, so only the second
// completion is ever called. With the default answer, that completion receives a user.
TEST_F(WeiboProxy, ASecondLoginBeforeTheAnswerIsTheOnlyOneAnswered)
{
    LoginAnswers first;
    LoginAnswers second;
    manager.socialLoginForWeiboAuthWithCompleted(first.block());
    manager.socialLoginForWeiboAuthWithCompleted(second.block());
    ASSERT_TRUE(second.waitForOne());
    // Both requests were answered by the bridge; let everything settle.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(first.results.isEmpty());
    EXPECT_EQ(second.results.size(), 1);
    EXPECT_TRUE(second.users.first().has_value());
}

TEST_F(WeiboProxy, AShareSendsTheTextWithTheAddressAndAPictureOnlyWhenThereIsOne)
{
    // Only the title and 42 are given. The expected text is desc, a space, and whatever webPageUrl
    // the factory derived.
    auto message = BLSocialPageMessage::pageMessageWithImageURL({}, QStringLiteral("标题"), {}, 42);
    message->desc = QStringLiteral("微博文字");
    ShareAnswers shared;
    manager.share(message, BLSocialManager::Weibo, shared.block());
    ASSERT_TRUE(shared.waitForOne());
    // The share is the second-to-last record, because the bridge's response is recorded after it.
    sdk::social::BridgeRecord share = weibo().recorder().records().at(weibo().recorder().records().size() - 2);
    EXPECT_EQ(share.operation, QStringLiteral("share"));
    EXPECT_EQ(share.fields.value(QStringLiteral("text")).toString(), QStringLiteral("微博文字 ") + message->webPageUrl);
    EXPECT_FALSE(share.fields.value(QStringLiteral("hasImage")).toBool());
    EXPECT_FALSE(share.fields.value(QStringLiteral("hasAccessToken")).toBool());
    EXPECT_EQ(share.fields.value(QStringLiteral("scope")).toString(), QStringLiteral("all"));

    // For the second share, a 300x200 picture is expected to be sent as JPEG with its width kept.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    message->thumbImage = picture;
    manager.share(message, BLSocialManager::Weibo, shared.block());
    // shared keeps collecting results, so the second share is done once there are two.
    ASSERT_TRUE(bltest::waitUntil([&] { return shared.results.size() == 2; }));
    share = weibo().recorder().records().at(weibo().recorder().records().size() - 2);
    const QJsonObject image = share.toJson().value(QStringLiteral("imageData")).toObject();
    EXPECT_EQ(image.value(QStringLiteral("format")).toString(), QStringLiteral("jpeg"));
    EXPECT_EQ(image.value(QStringLiteral("width")).toInt(), 300);
}

// didReceiveWeiboResponse is called directly, with a Share response that no request is waiting
// for. The key is removed first, so a stored "77" can only come from this call.
TEST_F(WeiboProxy, AnAnswerNobodyWaitsForOnlyStoresTheIdentity)
{
    BLUserDefaultsUtil::removeLocalDataForKey(QStringLiteral("weibo_user_id"));
    sdk::social::WeiboResponse response;
    response.kind = sdk::social::WeiboResponse::Kind::Share;
    response.userID = QStringLiteral("77");
    response.accessToken = QStringLiteral("t");
    // The static_cast depends on proxyForType returning a BLWeiboProxy for Weibo.
    static_cast<BLWeiboProxy*>(manager.proxyForType(BLSocialManager::Weibo))->didReceiveWeiboResponse(response);
    EXPECT_EQ(BLUserDefaultsUtil::getLocalDataString(QStringLiteral("weibo_user_id")).toString(), QStringLiteral("77"));
}

TEST_F(WeiboProxy, ARequestTheBridgeWillNotSendFailsAtOnce)
{
    // An app key that makes no scheme: the bridge cannot be answered.
    weibo().registerApp(QStringLiteral("not a key"));
    ShareAnswers shared;
    manager.share(std::make_shared<BLSocialPageMessage>(), BLSocialManager::Weibo, shared.block());
    // The size is checked without waiting, so the failure must be delivered before share returns:
    // -2 with the generic share failure message.
    ASSERT_EQ(shared.results.size(), 1);
    EXPECT_EQ(shared.results.first().code(), -2);
    EXPECT_EQ(shared.results.first().message(), QStringLiteral("分享失败"));
    LoginAnswers login;
    manager.socialLoginForWeiboAuthWithCompleted(login.block());
    // The login fails in the same immediate way, with the authorisation failure message.
    ASSERT_EQ(login.results.size(), 1);
    EXPECT_EQ(login.results.first().message(), QStringLiteral("微博授权失败"));
}

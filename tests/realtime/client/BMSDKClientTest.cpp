/*
 * Tests BMSDKClient against fake messaging and audio clients. Sign-in logs into messaging, then
 * makes or reuses an audio context for the user and starts it. Sign-out leaves any room, stops the
 * context and forgets the user. The fixture's factories hand out one shared FakeIMClient and
 * record the config of every context request, so tests can count the contexts made and what each
 * was asked to do. The fakes answer asynchronously, so settle() waits for them and runs queued
 * events before results are read. The last part checks that BMRealtimeSettings takes the app id
 * and account type from the environment only when the values are well formed.
 */
#include "realtime/BMRealtimeCodes.h"
#include "realtime/BMRealtimeSettings.h"
#include "realtime/BMSDKClient.h"

#include "platform/ManualTime.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace audio = sdk::audio;
namespace im = sdk::im;

namespace {

const QString kUid = QStringLiteral("10086");
const QString kOtherUid = QStringLiteral("10087");
const QString kSignature = QStringLiteral("signature-of-10086");

class BMSDKClientTest : public ::testing::Test {
protected:
    // The delayed room exit waits on this clock, so it runs only when a test calls time.advance.
    platform::ManualTime time;
    std::shared_ptr<im::FakeIMService> service = std::make_shared<im::FakeIMService>();
    std::shared_ptr<im::FakeIMClient> imClient = std::make_shared<im::FakeIMClient>(service);
    // Contexts in the order they were made, so contexts[1] is the one made for the second user.
    std::vector<std::shared_ptr<audio::FakeAVContext>> contexts;
    std::vector<audio::ContextConfig> configs;
    // Given to each new context as its start result; a nonzero value such as 1202 makes the start
    // fail.
    int nextStartResult = 0;
    // When true, the factory still records the config but returns null.
    bool contextCannotBeMade = false;
    // Declared after the fields the factory lambdas capture and use, so those fields are built
    // before the client.
    std::unique_ptr<BMSDKClient> client = std::make_unique<BMSDKClient>(factories(), settings());

    static BMRealtimeSettings settings()
    {
        BMRealtimeSettings s;
        s.appId = QStringLiteral("1400012345");
        s.accountType = QStringLiteral("3162");
        return s;
    }

    BMSDKFactories factories()
    {
        BMSDKFactories f;
        f.imClient = [this] { return imClient; };
        f.avContext = [this](const audio::ContextConfig& config) -> std::shared_ptr<audio::AVContext> {
            configs.push_back(config);
            if (contextCannotBeMade)
                return nullptr;
            auto context = std::make_shared<audio::FakeAVContext>(config);
            context->setStartResult(nextStartResult);
            contexts.push_back(context);
            return context;
        };
        return f;
    }

    void TearDown() override
    {
        // Lets pending fake work finish before the client is destroyed.
        settle();
        client.reset();
    }

    void settle()
    {
        // Three rounds, because one reply can trigger another call: the login reply starts the
        // context, and its start then answers in turn.
        for (int i = 0; i < 3; ++i) {
            imClient->waitIdle();
            for (auto& context : contexts)
                context->waitIdle();
            bltest::processEvents();
        }
    }

    std::optional<int> signIn(const QString& uid = kUid, const QString& signature = kSignature)
    {
        // Shared so the callback can outlive this frame; the result stays empty if no callback
        // came, and calls checks that there was at most one.
        auto result = std::make_shared<std::optional<int>>();
        auto calls = std::make_shared<std::atomic<int>>(0);
        client->loginWithUid(uid, signature, [result, calls](int code) {
            *result = code;
            ++*calls;
        });
        settle();
        EXPECT_LE(*calls, 1);
        return *result;
    }

    std::optional<int> signOut()
    {
        auto result = std::make_shared<std::optional<int>>();
        client->logout([result](int code) { *result = code; });
        settle();
        return *result;
    }
};

} // namespace

TEST_F(BMSDKClientTest, SignInLogsIntoMessagingThenStartsTheAudioContext)
{
    EXPECT_EQ(signIn(), 0);
    ASSERT_EQ(contexts.size(), 1u);
    // Both audio app ids come straight from settings.appId; the messaging client gets the same id
    // as a number.
    EXPECT_EQ(configs[0].sdkAppId, QStringLiteral("1400012345"));
    EXPECT_EQ(configs[0].appIdAt3rd, QStringLiteral("1400012345"));
    EXPECT_EQ(configs[0].identifier, kUid);
    EXPECT_EQ(configs[0].accountType, QStringLiteral("3162"));
    EXPECT_EQ(contexts[0]->startCount(), 1);
    EXPECT_EQ(client->avContent(), contexts[0]);

    EXPECT_EQ(imClient->lastSdkAppId(), 1400012345);
    EXPECT_EQ(imClient->lastAccountType(), QStringLiteral("3162"));
    const im::LoginParam login = imClient->lastLoginParam();
    EXPECT_EQ(login.identifier, kUid);
    EXPECT_EQ(login.userSig, kSignature);
    EXPECT_EQ(login.sdkAppId, 1400012345);
    EXPECT_EQ(login.appidAt3rd, QStringLiteral("1400012345"));
    EXPECT_EQ(client->getLoginUser(), kUid);
}

TEST_F(BMSDKClientTest, SignInHandsTheContextAndTheIMManagerToTheRoomManager)
{
    ASSERT_EQ(signIn(), 0);
    client->multiLiveManager()->createRoom(700, QStringLiteral("88"));
    settle();
    EXPECT_EQ(contexts[0]->enterCount(), 1);
    EXPECT_TRUE(service->groupExists(QStringLiteral("88")));
    client->multiLiveManager()->exitRoom();
    time.advance(std::chrono::seconds(1));
    settle();
    EXPECT_FALSE(service->groupExists(QStringLiteral("88")));
}

TEST_F(BMSDKClientTest, TwoSignInsInARowMakeTheContextOnceAndStartItTwice)
{
    ASSERT_EQ(signIn(), 0);
    // Turns the next login's answer into 0, so the repeat counts as a fresh success instead of
    // kAlreadySignedIn.
    imClient->failNext(im::FakeIMClient::Op::Login, 0); // the service accepts the repeat
    ASSERT_EQ(signIn(), 0);
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0]->startCount(), 2);
    // Messaging is set up again on each sign-in, while the context is made only once.
    EXPECT_EQ(imClient->initCount(), 2);
}

TEST_F(BMSDKClientTest, SignInAfterSignOutReusesTheContext)
{
    ASSERT_EQ(signIn(), 0);
    EXPECT_EQ(signOut(), 0);
    EXPECT_FALSE(contexts[0]->isStarted());
    ASSERT_EQ(signIn(), 0);
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0]->startCount(), 2);
    // The same user gets the same context back, stopped once by sign-out and started again.
    EXPECT_EQ(contexts[0]->stopCount(), 1);
    EXPECT_TRUE(contexts[0]->isStarted());
}

TEST_F(BMSDKClientTest, AnotherUserGetsAContextOfHisOwn)
{
    ASSERT_EQ(signIn(), 0);
    EXPECT_EQ(signOut(), 0);
    ASSERT_EQ(signIn(kOtherUid, QStringLiteral("signature-of-10087")), 0);
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[1]->config().identifier, kOtherUid);
    EXPECT_EQ(client->avContent(), contexts[1]);
    EXPECT_EQ(contexts[1]->startCount(), 1);
    // The first user's context is not started again when another user signs in.
    EXPECT_EQ(contexts[0]->startCount(), 1);

    // The room manager works with the new context.
    client->multiLiveManager()->enterRoom(700, QStringLiteral("88"));
    settle();
    // The room manager has been moved to the new context.
    EXPECT_EQ(contexts[0]->enterCount(), 0);
    EXPECT_EQ(contexts[1]->enterCount(), 1);
}

TEST_F(BMSDKClientTest, AnotherUserWithoutSignOutStopsTheOldContext)
{
    ASSERT_EQ(signIn(), 0);
    ASSERT_EQ(signIn(kOtherUid, QStringLiteral("signature-of-10087")), 0);
    ASSERT_EQ(contexts.size(), 2u);
    // Switching users without signing out stops the first user's context.
    EXPECT_FALSE(contexts[0]->isStarted());
    EXPECT_TRUE(contexts[1]->isStarted());
}

TEST_F(BMSDKClientTest, FailedMessagingLoginReportsItsCodeAndNeverStartsTheContext)
{
    imClient->failNext(im::FakeIMClient::Op::Login, im::code::kSignatureExpired);
    EXPECT_EQ(signIn(), im::code::kSignatureExpired);
    // The context is made even though messaging refused the login, but it is never started.
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0]->startCount(), 0);
    EXPECT_TRUE(client->getLoginUser().isNull());
}

TEST_F(BMSDKClientTest, AlreadySignedInIsPassedOnUnchanged)
{
    ASSERT_EQ(signIn(), 0);
    EXPECT_EQ(signIn(), im::code::kAlreadySignedIn);
    // The repeat's code comes back, and the context is not started a second time.
    EXPECT_EQ(contexts[0]->startCount(), 1);
}

TEST_F(BMSDKClientTest, FailedAudioStartReportsTheAudioCodeAndKeepsTheMessagingLogin)
{
    nextStartResult = 1202;
    EXPECT_EQ(signIn(), 1202);
    // A failed audio start does not undo the messaging login, so the user stays signed in.
    EXPECT_EQ(client->getLoginUser(), kUid);
}

TEST_F(BMSDKClientTest, WithoutAnAudioContextSignInAnswersNonZero)
{
    contextCannotBeMade = true;
    const auto result = signIn();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, bmcode::kNoAudioContext);
    EXPECT_NE(*result, 0);
}

TEST(BMSDKClientWiring, WithoutFactoriesEveryOperationAnswersNonZero)
{
    // With empty factories there is no IM manager, but a room manager is still made; both
    // callbacks have already run when the checks below read them, with no settling.
    BMSDKClient client(BMSDKFactories{}, BMRealtimeSettings{});
    EXPECT_EQ(client.imManager(), nullptr);
    EXPECT_NE(client.multiLiveManager(), nullptr);
    EXPECT_TRUE(client.getLoginUser().isNull());
    std::optional<int> login;
    std::optional<int> logout;
    client.loginWithUid(kUid, kSignature, [&](int code) { login = code; });
    client.logout([&](int code) { logout = code; });
    EXPECT_EQ(login, bmcode::kNoIMClient);
    EXPECT_EQ(logout, bmcode::kNoIMClient);
}

TEST(BMSDKClientWiring, WithoutAContextFactoryASuccessfulLoginAnswersNonZero)
{
    auto imClient = std::make_shared<im::FakeIMClient>(std::make_shared<im::FakeIMService>());
    BMSDKFactories factories;
    factories.imClient = [imClient] { return imClient; };
    BMSDKClient client(factories, BMRealtimeSettings{});
    // Starts at -100 so a missing callback shows as a wrong value; atomic because the fake may
    // call back on its own thread.
    std::atomic<int> login{-100};
    client.loginWithUid(kUid, kSignature, [&](int code) { login = code; });
    imClient->waitIdle();
    EXPECT_EQ(login, bmcode::kNoAudioContext);
}

TEST_F(BMSDKClientTest, SignOutStopsTheContextAndForgetsTheUser)
{
    ASSERT_EQ(signIn(), 0);
    EXPECT_EQ(signOut(), 0);
    EXPECT_EQ(contexts[0]->stopCount(), 1);
    EXPECT_TRUE(client->getLoginUser().isNull());
    EXPECT_TRUE(client->imManager()->uid().isNull());
    // Sign-out clears the IM manager's uid and app id as well as the client's user.
    EXPECT_EQ(client->imManager()->appID(), 0);
}

TEST_F(BMSDKClientTest, SignOutWhileNobodyIsSignedInStillAsksTheMessagingClient)
{
    EXPECT_TRUE(client->getLoginUser().isNull());
    // The fake reports kNotSignedIn, and that code is passed through; no context is made.
    imClient->failNext(im::FakeIMClient::Op::Logout, im::code::kNotSignedIn);
    EXPECT_EQ(signOut(), im::code::kNotSignedIn);
    EXPECT_TRUE(contexts.empty());
    EXPECT_TRUE(client->getLoginUser().isNull());
}

TEST_F(BMSDKClientTest, ManagersAreMadeOnceAndKept)
{
    auto im = client->imManager();
    auto live = client->multiLiveManager();
    ASSERT_NE(im, nullptr);
    ASSERT_NE(live, nullptr);
    // Repeated calls return the same objects.
    EXPECT_EQ(client->imManager(), im);
    EXPECT_EQ(client->multiLiveManager(), live);
}

TEST(BMSDKClientShared, SharedClientIsOneObject)
{
    // Empty default factories keep the shared client from making any clients.
    BMSDKClient::setDefaultFactories(BMSDKFactories{});
    EXPECT_EQ(&BMSDKClient::sharedClient(), &BMSDKClient::sharedClient());
}

namespace {

// A null value leaves that variable unset, so the defaults are expected.
struct SettingsCase {
    const char* appId;
    const char* accountType;
    const char* expectedAppId;
    const char* expectedAccountType;
};

class BMRealtimeSettingsTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    void TearDown() override
    {
        // Unsets both variables so no case leaks into the next.
        qunsetenv(BMRealtimeSettings::kAppIdVariable);
        qunsetenv(BMRealtimeSettings::kAccountTypeVariable);
    }
};

} // namespace

TEST_P(BMRealtimeSettingsTest, EnvironmentOverridesOnlyWithWellFormedValues)
{
    const SettingsCase& c = GetParam();
    if (c.appId)
        qputenv(BMRealtimeSettings::kAppIdVariable, c.appId);
    if (c.accountType)
        qputenv(BMRealtimeSettings::kAccountTypeVariable, c.accountType);
    const BMRealtimeSettings settings = BMRealtimeSettings::fromEnvironment();
    EXPECT_EQ(settings.appId, QString::fromLatin1(c.expectedAppId));
    EXPECT_EQ(settings.accountType, QString::fromLatin1(c.expectedAccountType));
    // appIdNumber follows the chosen app id; for "2147483647" that is INT_MAX.
    EXPECT_EQ(settings.appIdNumber(), QString::fromLatin1(c.expectedAppId).toInt());
}

// Nine- and three-digit values, a ten-digit id past INT_MAX, and values with letters all give the
// defaults for both fields; "2147483647" with "0001" is kept as written, leading zeros included.
INSTANTIATE_TEST_SUITE_P(
    Values, BMRealtimeSettingsTest,
    ::testing::Values(SettingsCase{nullptr, nullptr, BMRealtimeSettings::kDefaultAppId,
                                   BMRealtimeSettings::kDefaultAccountType},
                      SettingsCase{"1400099999", "4321", "1400099999", "4321"},
                      SettingsCase{"140009999", "432", BMRealtimeSettings::kDefaultAppId,
                                   BMRealtimeSettings::kDefaultAccountType},
                      // Ten digits, but beyond what the messaging client can take.
                      SettingsCase{"2147483648", "43210", BMRealtimeSettings::kDefaultAppId,
                                   BMRealtimeSettings::kDefaultAccountType},
                      SettingsCase{"14000x9999", "43a1", BMRealtimeSettings::kDefaultAppId,
                                   BMRealtimeSettings::kDefaultAccountType},
                      SettingsCase{"2147483647", "0001", "2147483647", "0001"}));

TEST(BMRealtimeSettings, DefaultsAreWellFormed)
{
    BMRealtimeSettings settings;
    EXPECT_TRUE(BMRealtimeSettings::isValidAppId(settings.appId));
    EXPECT_TRUE(BMRealtimeSettings::isValidAccountType(settings.accountType));
    // The default id parses to 1400000001; text that is not a number gives 0.
    EXPECT_EQ(settings.appIdNumber(), 1400000001);
    settings.appId = QStringLiteral("not a number");
    EXPECT_EQ(settings.appIdNumber(), 0);
}

// Signing out leaves the room first, whether the room screen has asked for
// its delayed exit already or not yet: the host's chat group is dismissed
// and the audio room left while the messaging login still knows the group.
TEST_F(BMSDKClientTest, SignOutLeavesAnOpenRoomOrAPendingExitFirst)
{
    // Both cases run on one fixture and sign in afresh each time, with a distinct group per case
    // so the checks cannot see the other case's group.
    for (const bool exitAskedFirst : {false, true}) {
        SCOPED_TRACE(exitAskedFirst ? "exit pending" : "room open");
        ASSERT_EQ(signIn(), 0);
        const QString group = QStringLiteral("room-group-%1").arg(int(exitAskedFirst));
        client->multiLiveManager()->createRoom(4242, group);
        settle();
        ASSERT_TRUE(service->groupExists(group));
        const int exitsBefore = contexts[0]->exitCount();
        if (exitAskedFirst)
            client->multiLiveManager()->exitRoom();
        EXPECT_EQ(signOut(), 0);
        EXPECT_FALSE(service->groupExists(group));
        // The audio room is left exactly once, whether or not the delayed exit was already
        // pending.
        EXPECT_EQ(contexts[0]->exitCount(), exitsBefore + 1);
        EXPECT_EQ(client->multiLiveManager()->currentRoomId(), 0u);
        // The delayed exit that was asked for finds nothing more to do.
        time.advance(std::chrono::milliseconds(200));
        settle();
        EXPECT_EQ(contexts[0]->exitCount(), exitsBefore + 1);
    }
}

TEST_F(BMSDKClientTest, SignOutOutsideARoomLeavesNothing)
{
    ASSERT_EQ(signIn(), 0);
    EXPECT_EQ(signOut(), 0);
    // With no room open, sign-out does not leave the audio room.
    EXPECT_EQ(contexts[0]->exitCount(), 0);
}

TEST_F(BMSDKClientTest, ShutDownLetsGoOfTheClientsForGood)
{
    ASSERT_EQ(signIn(), 0);
    ASSERT_NE(client->avContent(), nullptr);
    // Weak, so the check below can see whether anything still holds the manager.
    std::weak_ptr<BMIMManagerImp> manager = client->imManager();

    client->shutdown();

    // Once shutdown runs, imManager answers null instead of making a new manager, and the context
    // is gone as well.
    EXPECT_TRUE(manager.expired()) << "the IM manager and its client are let go";
    EXPECT_EQ(client->imManager(), nullptr) << "no messaging client is made again";
    EXPECT_EQ(client->avContent(), nullptr);
}

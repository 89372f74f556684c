/*
 * Gives each application delegate test a fake real-time layer, a loopback API and a cleared stored
 * session, plus helpers to launch, drain queued work and inspect what was sent and shown. The fake
 * messaging client is built once per process and installed as the shared client's factory before
 * any test launches. SetUp clears the stored login and points the API root at the loopback server,
 * whose handler answers the configuration query with configBody. Tests store a user if needed,
 * call launch, then settle before checking. TearDown drains work, detaches and destroys the
 * delegate, and logs the shared client out, because that client outlives every test.
 */
#include "AppDelegateFixture.h"

#include "BLCore/BLUserDefaultsUtil.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/FakeAVContext.h"
#include "support/TestSupport.h"

#include <QMetaObject>

namespace apptest {

namespace {

// The factories are installed before sharedClient() is called, so the shared client is first asked
// for once the fakes are in place.
std::shared_ptr<sdk::im::FakeIMClient> makeSharedClient()
{
    auto service = std::make_shared<sdk::im::FakeIMService>();
    auto client = std::make_shared<sdk::im::FakeIMClient>(service);
    BMSDKFactories factories;
    // The same client is returned on every call, so whatever the real-time layer asks for is the
    // object the tests inspect and drive.
    factories.imClient = [client] { return client; };
    factories.avContext = [](const sdk::audio::ContextConfig& config) {
        return std::make_shared<sdk::audio::FakeAVContext>(config);
    };
    BMSDKClient::setDefaultFactories(factories);
    BMSDKClient::sharedClient();
    return client;
}

} // namespace

sdk::im::FakeIMClient& imClient()
{
    // A function-local static is built on the first call only, so every test of the binary sees
    // one client and one service.
    static std::shared_ptr<sdk::im::FakeIMClient> client = makeSharedClient();
    return *client;
}

void AppDelegateTest::SetUp()
{
    // Called first so the fake factories exist before anything below, or the launch, touches the
    // real-time layer.
    imClient();
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::removeUser();
    // Clears the stored picture address, so the configuration tests start without a value left by
    // an earlier test.
    BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(AppDelegate::kPicturePathKey));
    BLHttpSettings::setApiRoot(server.apiRoot());
    // Every other request gets a bare 200 envelope; tests may replace this handler, and requests
    // stay recorded either way.
    server.setHandler([this](const bltest::RecordedRequest& request) {
        if (request.path.endsWith(QStringLiteral("/configuration/query")))
            return bltest::CannedReply::envelope(200, QStringLiteral("ok"), configBody);
        return bltest::CannedReply::envelope(200);
    });
}

void AppDelegateTest::TearDown()
{
    // Queued work runs while the delegate is still alive; then the shared pointer is cleared
    // before the delegate is destroyed, so nothing reaches it through that pointer afterwards.
    settle();
    BLApplicationDelegate::setShared(nullptr);
    app.reset();
    // The shared client survives the test, so its login is ended here, and settle lets the
    // logout's callbacks finish before the next test.
    BMSDKClient::sharedClient().logout(nullptr);
    settle();
    BLHttpSettings::setApiRoot(QString());
    BLUserInfo::saveAccessToken(QString());
    BLUserInfo::removeUser();
}

void AppDelegateTest::storeSignedInUser(const QString& name)
{
    BLUserInfo::saveAccessToken(kToken);
    BLUser user;
    user.setUid(kUid);
    user.setName(name);
    user.setTencentSDKSign(kSignature);
    BLUserInfo::saveUser(user);
}

void AppDelegateTest::launch(const QVariantMap& options)
{
    app = std::make_unique<AppDelegate>();
    BLApplicationDelegate::setShared(app.get());
    ASSERT_TRUE(app->didFinishLaunchingWithOptions(options));
}

void AppDelegateTest::settle()
{
    // Four rounds, because work posted while one round drains (a sign-in answer, a transition's
    // completion) is only run by a later round.
    for (int i = 0; i < 4; ++i) {
        imClient().waitIdle();
        bltest::processEvents();
        if (app && app->window())
            app->window()->finishTransitions();
        bltest::processEvents();
    }
}

QList<bltest::RecordedRequest> AppDelegateTest::requestsTo(const QString& apiPath) const
{
    QList<bltest::RecordedRequest> found;
    for (const auto& request : server.requests()) {
        if (request.path.endsWith(apiPath))
            found << request;
    }
    return found;
}

QString AppDelegateTest::rootClassName() const
{
    // Without a delegate, window or root this returns an empty string rather than a class name.
    platform::ViewController* root = app && app->window() ? app->window()->rootViewController() : nullptr;
    return root ? QString::fromLatin1(root->metaObject()->className()) : QString();
}

QStringList AppDelegateTest::windowTexts() const
{
    QStringList texts;
    if (!app || !app->window())
        return texts;
    for (auto* label : app->window()->findChildren<platform::Label*>())
        texts << label->text();
    return texts;
}

} // namespace apptest

// The client process: one phone-sized window on the main run loop, driven
// by the application delegate. See BLCommandLine.h for the options.
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLCore/BLHttpRequest.h"
#include "BLCore/BLLogUtil.h"
#include "BLCore/BLHttpSettings.h"
#include "BLMain/AppDelegate.h"
#include "BLMain/BLCommandLine.h"
#include "BLMain/BLPushSetup.h"
#include "BLMain/BLRouterSetup.h"
#include "BLUI/Live/BLLiveRoomHooks.h"
#include "BLUI/Share/BLSocialStandIns.h"
#include "BLUI/Wallet/BLWalletSetup.h"
#include "platform/DeviceFacts.h"
#include "platform/Dispatch.h"
#include "platform/Profile.h"
#include "platform/UrlEntry.h"
#include "platform/automation/AutomationServer.h"
#include "platform/ui/Window.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/devices/QtAudioDevices.h"
#include "sdk/net/NetworkedClients.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

namespace {

int fail(const QString& reason)
{
    std::fprintf(stderr, "bemolive: %s\n", qPrintable(reason));
    return 2;
}

// The real-time layer talks to the service the API root points at, with
// the audio devices of BL_AUDIO_IN and BL_AUDIO_OUT.
bool wireRealtimeClients(QString* error)
{
    auto devices = sdk::audio::devices::devicesFromEnvironment(error);
    if (!devices)
        return false;
    const sdk::net::NetworkedClients clients = sdk::net::makeNetworkedClients(
        sdk::net::realtimeServerUrl(QUrl(BLHttpSettings::apiRoot())), std::move(devices));
    BMSDKClient::setDefaultFactories(BMSDKFactories{clients.imClient, clients.avContext});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bemolive"));

    const BLCommandLine options = BLCommandLine::parse(app.arguments());
    if (!options.error.isEmpty())
        return fail(options.error);
    if (const std::optional<QString> screenError = platform::DeviceFacts::screenError())
        return fail(*screenError);
    if (!options.profile.isEmpty())
        platform::Profile::setDirectory(options.profile);
    if (!platform::Profile::ensureDirectory(platform::Profile::directory()))
        return fail(QStringLiteral("cannot use the profile folder %1").arg(platform::Profile::directory()));
    if (!platform::AutomationServer::openFromArguments(app.arguments()))
        return 2;

    // One client per profile: a second start hands its URL over and ends.
    platform::UrlEntry& urlEntry = platform::UrlEntry::shared();
    const QString socketPath = platform::UrlEntry::socketPathForProfile(platform::Profile::directory());
    if (urlEntry.claim(socketPath, options.openUrl) == platform::UrlEntry::Claim::HandedOver)
        return 0;

    // The log is set up before the networked clients start their threads:
    // spdlog's default logger must never be replaced while another thread
    // logs through it. The launch's own set-up then finds nothing to change.
    BLLogUtil::setupLog();

    QString error;
    if (!wireRealtimeClients(&error))
        return fail(error);

    BLRouterSetup::install();
    BLWalletSetup::install();
    BLLiveRoomHooks::install();
    AppDelegate delegate;
    BLApplicationDelegate::setShared(&delegate);
    urlEntry.setHandler([&delegate](const QUrl& url) { return delegate.handleOpenURL(url); });
    QObject::connect(&urlEntry, &platform::UrlEntry::raiseRequested, &delegate, [&delegate] {
        if (platform::Window* window = delegate.window()) {
            window->raise();
            window->activateWindow();
        }
    });
    BLPushSetup::install(delegate);
    // The stand-ins of the social apps answer through a dialog of their
    // own, or as tests script them.
    BLSocialStandIns::installPrompt();
    BLSocialStandIns::installAutomationHooks();
    QVariantMap launchOptions;
    if (!options.remoteNotification.isEmpty())
        launchOptions.insert(QString::fromLatin1(AppDelegate::kLaunchOptionsRemoteNotificationKey), options.remoteNotification);
    delegate.didFinishLaunchingWithOptions(launchOptions);
    if (!options.openUrl.isEmpty()) {
        const QString url = options.openUrl;
        platform::dispatch::mainAsync([url] { platform::UrlEntry::shared().openURL(url); });
    }

    if (options.quitAfterMs >= 0)
        platform::dispatch::mainAfter(std::chrono::milliseconds(options.quitAfterMs), [] { QCoreApplication::quit(); });
    const int result = app.exec();
    // The push, messaging and audio clients' threads end while the
    // application still exists; the network managers went when it was
    // about to quit.
    BLRemoteNotificationMananger::setEnvironment({});
    BMSDKClient::sharedClient().shutdown();
    urlEntry.close();
    BLApplicationDelegate::setShared(nullptr);
    return result;
}

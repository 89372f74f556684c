/*
 * Drives the push client and turns its reports into app actions. The signed-in set-up either binds
 * a client id it already has again, or starts the client and registers for remote notifications.
 * The client's delegate forwards each report to the shared manager on the main queue. There a new
 * id is stored and bound to the account, and each payload is decoded, parsed, checked by
 * isActionable and then routed. Calls to the client, the router, the app state and the root view
 * controller all go through the installed environment, so each of these steps is skipped or
 * treated as absent until its part is installed.
 */
#include "BLBusiness/Push/BLRemoteNotificationMananger.h"

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Push/BLRemoteNotificationUtil.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLDeviceInfo.h"
#include "BLCore/NSString+BL.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/RemoteNotifications.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUrl>

#include <spdlog/spdlog.h>

namespace {

// Development values; builds and tests set the environment instead.
constexpr const char* kDevelopmentAppId = "Bm7LiveDevPushAppId21";
constexpr const char* kDevelopmentAppKey = "Bm7FlsgIolDxcnPfdLgb39";
constexpr const char* kDevelopmentAppSecret = "Bm7LiveDevPushSecret22";
// The newer registration form exists from this system version on.
constexpr double kUserNotificationSettingsVersion = 8.0;
constexpr int kNotificationTypes = platform::RemoteNotifications::Badge | platform::RemoteNotifications::Sound
                                   | platform::RemoteNotifications::Alert;
// Payloads are logged, but never more of one than this.
constexpr qsizetype kMaxLoggedPayload = 1024;

// One environment for the process, created empty on first use. setEnvironment replaces it whole,
// so a field left unset there makes the calls that need it skip.
BLRemoteNotificationMananger::Environment& environment()
{
    static BLRemoteNotificationMananger::Environment installed;
    return installed;
}

// Only an empty or unset variable falls back; the value is not trimmed, so a value of spaces is
// used as it stands.
QString setting(const char* name, const char* fallback)
{
    const QString configured = qEnvironmentVariable(name);
    return configured.isEmpty() ? QString::fromLatin1(fallback) : configured;
}

// Cuts the text to kMaxLoggedPayload UTF-16 units before converting, so a 5000-character payload
// logs only its first 1024.
std::string logged(const QString& text)
{
    return text.left(kMaxLoggedPayload).toStdString();
}

// StrictMode rejects malformed input instead of repairing it. An address also needs a host and an
// http or https scheme, so text with no scheme, or a file address with no host, fails.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// The push client's delegate: hands each report to the shared manager on
// the main queue.
class BLRemoteNotificationMananger::PushDelegate final : public sdk::push::PushClientDelegate {
public:
    // The id is captured by value because the reference is only good for this call, and the lambda
    // runs later on the main queue.
    void didRegisterClient(const QString& clientId) override
    {
        platform::dispatch::mainAsync([clientId] { sharedManager().didRegisterClient(clientId); });
    }
    void didReceivePayloadData(const QByteArray& payload, const QString& taskId, const QString& msgId, bool offLine,
                               const QString& appId) override
    {
        // [=] copies the payload and every id for the same reason; the delegate keeps no state of
        // its own.
        platform::dispatch::mainAsync([=] { sharedManager().didReceivePayloadData(payload, taskId, msgId, offLine, appId); });
    }
    void didSendMessage(const QString& messageId, int result) override
    {
        spdlog::info("Received sendmessage:{} result:{}", messageId.toStdString(), result);
    }
    void didOccurError(const QString& error) override
    {
        spdlog::error("【推送】push client error: {}", error.toStdString());
    }
    void didNotifySdkState(sdk::push::SdkStatus status) override
    {
        // Any status other than Starting or Started is logged as stopped.
        const char* text = status == sdk::push::SdkStatus::Starting ? "正在启动"
                           : status == sdk::push::SdkStatus::Started ? "已启动"
                                                                     : "已停止";
        spdlog::info("【推送】{}", text);
    }
    void didSetPushMode(bool isModeOff, const QString& error) override
    {
        // A non-empty error is logged in place of the mode.
        if (!error.isEmpty())
            spdlog::info("【推送】push mode: {}", error.toStdString());
        else
            spdlog::info("【推送】{}", isModeOff ? "关闭" : "开启");
    }
};

void BLRemoteNotificationMananger::setEnvironment(Environment installed)
{
    environment() = std::move(installed);
    // The set-up only checks whether an id is stored, so the old client's id must be cleared here,
    // or the new client would never be started.
    sharedManager().m_getuiCid = QStringLiteral("");
}

// Created on first use and kept for the process. The constructor is private, so this is the only
// instance.
BLRemoteNotificationMananger& BLRemoteNotificationMananger::sharedManager()
{
    static BLRemoteNotificationMananger manager;
    return manager;
}

// Each value is read again on every call, so a changed variable takes effect at the next start.
// Only the id is ever logged.
sdk::push::PushAppConfig BLRemoteNotificationMananger::appConfig()
{
    return {setting(kAppIdSetting, kDevelopmentAppId), setting(kAppKeySetting, kDevelopmentAppKey),
            setting(kAppSecretSetting, kDevelopmentAppSecret)};
}

// A stored id means the client is already running, so only the binding is done again, as after a
// new sign-in. With no id yet, the client is started and registration is asked for; the id arrives
// later through didRegisterClient, which binds it.
void BLRemoteNotificationMananger::setupGetuiAndRegisterRemoteNotification()
{
    BLRemoteNotificationMananger& manager = sharedManager();
    if (!manager.m_getuiCid.isEmpty()) {
        spdlog::info("{} ----- uploadCid", __func__);
        manager.uploadCid();
        return;
    }
    manager.startPushClient();
    registerRemoteNotification();
}

void BLRemoteNotificationMananger::startPushClient()
{
    const auto& client = environment().pushClient;
    if (!client) {
        spdlog::warn("【推送】no push client is installed");
        return;
    }
    // The client holds its delegate weakly; this one lives for the run.
    static const auto delegate = std::make_shared<PushDelegate>();
    const sdk::push::PushAppConfig config = appConfig();
    spdlog::info("【推送】starting the push client of application {}", config.appId.toStdString());
    client->startSdk(config, delegate);
    client->runBackgroundEnable(true);
    client->lbsLocationEnable(false, false);
}

void BLRemoteNotificationMananger::registerRemoteNotification()
{
    platform::dispatch::onMain([] {
        auto& registration = platform::RemoteNotifications::shared();
        // From 8.0 exactly (>=) the two-call form is used. Both branches ask for the same badge,
        // sound and alert types.
        if (BLDeviceInfo::getOSVersionFloat() >= kUserNotificationSettingsVersion) {
            registration.registerForRemoteNotifications();
            registration.registerUserNotificationSettings(kNotificationTypes);
        } else {
            registration.registerForRemoteNotificationTypes(kNotificationTypes);
        }
    });
}

// toHex gives two lower-case digits per byte, so the bytes 0x0A 0xFF become "0aff"; an empty token
// gives an empty string.
QString BLRemoteNotificationMananger::deviceTokenString(const QByteArray& deviceToken)
{
    return QString::fromLatin1(deviceToken.toHex());
}

// The token is always logged in full, and it is handed on only when a push client is installed.
void BLRemoteNotificationMananger::registerDeviceToken(const QByteArray& deviceToken)
{
    const QString token = deviceTokenString(deviceToken);
    spdlog::info(">>>[DeviceToken Success]:{}", token.toStdString());
    if (const auto& client = environment().pushClient)
        client->registerDeviceToken(token);
}

void BLRemoteNotificationMananger::resume()
{
    if (const auto& client = environment().pushClient)
        client->resume();
}

void BLRemoteNotificationMananger::clearAllNotificationForNotificationBar()
{
    if (const auto& client = environment().pushClient)
        client->clearAllNotificationForNotificationBar();
}

void BLRemoteNotificationMananger::setBadge(quint64 value)
{
    if (const auto& client = environment().pushClient)
        client->setBadge(value);
}

void BLRemoteNotificationMananger::resetBadge()
{
    if (const auto& client = environment().pushClient)
        client->resetBadge();
}

// Does nothing until the client has reported an id. The outcome is only logged and a failed bind
// is not retried here; the next set-up finds the id stored and tries again.
void BLRemoteNotificationMananger::uploadCid()
{
    if (m_getuiCid.isEmpty())
        return;
    // Binding without a session would only earn a token error.
    if (!BLUserInfo::isLogined()) {
        spdlog::info("【推送】nobody is signed in; the client id is bound at the next sign-in");
        return;
    }
    BLAPIManager::bindGetuiClientID(m_getuiCid, [](const BLAPIResult& result) {
        if (result.isSucceeded())
            spdlog::info("【推送】bound the push client id");
        else
            spdlog::info("【推送】binding the push client id failed: {}", result.message().toStdString());
    });
}

// The id is stored before binding, so a bind skipped for lack of a session can still happen at the
// next set-up.
void BLRemoteNotificationMananger::didRegisterClient(const QString& clientId)
{
    m_getuiCid = clientId;
    spdlog::info("【推送】push client id: {}", clientId.toStdString());
    uploadCid();
}

// The checks run in order: type, then session, then address. For example, type 4 whose content is
// plain words fails the address check while signed in, and type 7 passes at once.
bool BLRemoteNotificationMananger::isActionable(const BLRemoteNotification& remote)
{
    const bool acts = remote.isLiveRoomRelationship() || remote.jumpType() == BLRemoteNotification::WebPage
                      || remote.jumpType() == BLRemoteNotification::LoginChanged;
    if (!acts)
        return true; // nothing happens for the other types anyway
    if (!BLUserInfo::isLogined()) {
        spdlog::info("【推送】nobody is signed in; a payload of type {} is dropped", remote.jumpType());
        return false;
    }
    if (remote.jumpType() == BLRemoteNotification::WebPage && !isWebAddress(remote.content())) {
        spdlog::warn("【推送】a web page payload without an http or https address is dropped");
        return false;
    }
    return true;
}

// With no router jump installed the payload is dropped without a log.
void BLRemoteNotificationMananger::jumpWithRemote(const BLRemoteNotification& remote,
                                                  platform::ViewController* viewController)
{
    if (const auto& jump = environment().jumpWithRemote)
        jump(remote, viewController);
}

// nullptr when no root provider is installed or when it returns none.
platform::ViewController* BLRemoteNotificationMananger::viewController() const
{
    const auto& root = environment().rootViewController;
    return root ? root() : nullptr;
}

// Order matters: decode, count and log, then parse. Only a JSON object with keys reaches
// handlePayload.
void BLRemoteNotificationMananger::didReceivePayloadData(const QByteArray& payload, const QString& taskId,
                                                         const QString& msgId, bool offLine, const QString& appId)
{
    // An empty payload is taken as empty text rather than as bad UTF-8, so it is counted and
    // logged like any other before the JSON check.
    const std::optional<QString> text = payload.isEmpty() ? std::optional<QString>(QString()) : BLString::strictUtf8(payload);
    if (!text) {
        spdlog::warn("【推送】a payload of {} bytes that is not UTF-8 is dropped (task {})", payload.size(),
                     logged(taskId));
        return;
    }
    // The counter rises only for payloads that decoded, and it numbers them in the first log line.
    ++m_payloadCount;
    spdlog::info("{}, {}, {}{}", m_payloadCount, QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(),
                 logged(*text), offLine ? "<离线消息>" : "");
    spdlog::info("【推送】task {} message {} application {}: {}", logged(taskId), logged(msgId), logged(appId),
                 logged(*text));
    const std::optional<QJsonValue> parsed = BLString::dictionary(*text);
    // An empty object is dropped as well, so "{}" never reaches parsing.
    if (!parsed || !parsed->isObject() || parsed->toObject().isEmpty()) {
        spdlog::warn("【推送】a payload that is not a JSON object with keys is dropped");
        return;
    }
    handlePayload(parsed->toObject(), offLine);
}

// An offline payload goes straight to the router's jump, with the root view controller. An online
// one becomes a local notification, but only in the background and only for room and web page
// types; the content is its text and the whole payload its user info, for the later tap. A sign-in
// payload, online or offline, then also posts the sign-in notification.
void BLRemoteNotificationMananger::handlePayload(const QJsonObject& payload, bool offLine)
{
    const std::optional<BLRemoteNotification> remote = BLRemoteNotification::parse(payload);
    if (!remote || !isActionable(*remote))
        return;
    if (offLine) {
        jumpWithRemote(*remote, viewController());
    } else {
        // With no state provider installed the app does not count as being in the background, so
        // nothing is scheduled.
        const bool background = environment().applicationState
                                && environment().applicationState() == ApplicationState::Background;
        const bool shows = remote->isLiveRoomRelationship() || remote->jumpType() == BLRemoteNotification::WebPage;
        if (background && shows)
            BLRemoteNotificationUtil::createNotificationMessgage(remote->content(), payload.toVariantMap());
    }
    if (remote->jumpType() == BLRemoteNotification::LoginChanged)
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kBLLoginSuccessedNotificationKey));
}

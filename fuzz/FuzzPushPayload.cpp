// The push payload path on any bytes, in every application state, online
// and offline, signed in: decoding, the model, the local notification it
// schedules and the tap on it. Nothing may crash.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

#include "BLBusiness/Push/BLRemoteNotificationMananger.h"
#include "BLBusiness/Push/BLRemoteNotificationUtil.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/LocalNotifications.h"
#include "platform/ManualTime.h"
#include "platform/Profile.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace {

using State = BLRemoteNotificationMananger::ApplicationState;

State g_state = State::Active;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    // Every log line is still formatted, but written nowhere.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    static QTemporaryDir profile;
    platform::Profile::setDirectory(profile.path());
    static platform::ManualTime time;
    BLUserInfo::saveAccessToken(QStringLiteral("fuzz-token"));
    BLUser user;
    user.setUid(1);
    BLUserInfo::saveUser(user);
    BLRemoteNotificationMananger::Environment environment;
    environment.applicationState = [] { return g_state; };
    environment.jumpWithRemote = [](const BLRemoteNotification& remote, platform::ViewController*) {
        (void)remote.content();
        if (remote.room())
            (void)remote.room()->roomID();
    };
    BLRemoteNotificationMananger::setEnvironment(std::move(environment));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the state and the offline flag.
    g_state = static_cast<State>(data[0] % 3);
    const bool offline = (data[0] & 0x4) != 0;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    BLRemoteNotificationMananger::sharedManager().didReceivePayloadData(payload, QStringLiteral("task"),
                                                                       QStringLiteral("msg"), offline,
                                                                       QStringLiteral("app"));
    for (const platform::LocalNotification& scheduled :
         platform::LocalNotifications::shared().scheduledLocalNotifications())
        BLRemoteNotificationUtil::startNotificationDetailDic(scheduled.userInfo);
    platform::LocalNotifications::shared().cancelAllLocalNotifications();
    return 0;
}

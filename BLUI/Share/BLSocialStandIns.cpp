/*
 * Connects the local social bridges to the client through a send/cancel alert that the bridges can
 * ask through the shared prompt, and through two automation hooks. socialScript routes its
 * arguments by service to the matching bridge, can set that bridge's installed state, and queues
 * its next answer. socialRecords gathers the bridges' recorded requests into one array and can
 * clear them. Both hooks read the bridges from the social manager's shared instance and skip any
 * bridge that is absent. The two install functions only register these functions, so they must run
 * before the bridges or the automation client call them.
 */
#include "BLUI/Share/BLSocialStandIns.h"

#include "BLBusiness/Social/BLSocialManager.h"
#include "BLUI/Common/BLAlertView.h"
#include "platform/automation/AutomationHooks.h"
#include "sdk/social/BridgePrompt.h"
#include "sdk/social/LocalQQBridge.h"
#include "sdk/social/LocalWechatBridge.h"
#include "sdk/social/LocalWeiboBridge.h"

#include <QGuiApplication>
#include <QJsonArray>

namespace {

using platform::AutomationHooks;

// Any service other than weibo or wechat, including an empty one, gets the QQ title.
QString serviceTitle(const QString& service)
{
    if (service == QLatin1String("weibo"))
        return QStringLiteral("微博（本机替身）");
    if (service == QLatin1String("wechat"))
        return QStringLiteral("微信（本机替身）");
    return QStringLiteral("QQ（本机替身）");
}

void askWithAlert(const QString& service, const QString& summary, sdk::social::BridgePrompt::Answer answer)
{
    auto* alert = new BLAlertView(serviceTitle(service), summary, nullptr, QStringLiteral("取消"),
                                  {QStringLiteral("发送")});
    // Shared by the callback copies so that the answer runs at most once, even if the alert
    // reports several clicks or a click followed by a cancel.
    auto answered = std::make_shared<bool>(false);
    alert->setEventCallback([answer, answered](int kind, int index) {
        if (*answered || (kind != BLAlertView::kEventClicked && kind != BLAlertView::kEventCancel))
            return;
        *answered = true;
        // Only a click on button index 1 answers yes; a cancel, or a click on any other index,
        // answers no.
        answer(kind == BLAlertView::kEventClicked && index == 1);
    });
    alert->show();
}

QJsonObject scriptWeibo(sdk::social::LocalWeiboBridge& bridge, const QJsonObject& args)
{
    // Fields absent from the arguments keep the Answer's defaults for status, withUserId,
    // withToken and weiboUid.
    sdk::social::LocalWeiboBridge::Answer answer;
    answer.status = args.value(QStringLiteral("status")).toInt(answer.status);
    answer.withUserId = args.value(QStringLiteral("withUserId")).toBool(answer.withUserId);
    answer.withToken = args.value(QStringLiteral("withToken")).toBool(answer.withToken);
    answer.weiboUid = args.value(QStringLiteral("weiboUid")).toString(answer.weiboUid);
    // Absent texts become empty strings rather than keeping a default.
    answer.nickname = args.value(QStringLiteral("nickname")).toString();
    answer.avatarUrl = args.value(QStringLiteral("avatarUrl")).toString();
    answer.gender = args.value(QStringLiteral("gender")).toString();
    // A profile that is not a JSON object leaves the default profile in place.
    if (args.value(QStringLiteral("profile")).isObject())
        answer.profile = args.value(QStringLiteral("profile")).toObject();
    bridge.scriptNextAnswer(answer);
    return {};
}

QJsonObject scriptAnswer(const QJsonObject& args)
{
    const sdk::social::SocialBridges& bridges = BLSocialManager::sharedInstance().bridges();
    const QString service = args.value(QStringLiteral("service")).toString();
    // The installed state changes only when the argument is a bool, so omitting it keeps the
    // bridge's current state.
    const QJsonValue installed = args.value(QStringLiteral("installed"));
    if (service == QLatin1String("weibo") && bridges.weibo) {
        if (installed.isBool())
            bridges.weibo->setInstalled(installed.toBool());
        return scriptWeibo(*bridges.weibo, args);
    }
    if (service == QLatin1String("wechat") && bridges.wechat) {
        if (installed.isBool())
            bridges.wechat->setInstalled(installed.toBool());
        bridges.wechat->scriptNextAnswer(
            {args.value(QStringLiteral("errCode")).toInt(0), args.value(QStringLiteral("code")).toString()});
        return {};
    }
    if (service == QLatin1String("qq") && bridges.qq) {
        if (installed.isBool())
            bridges.qq->setInstalled(installed.toBool());
        sdk::social::LocalQQBridge::Answer answer;
        answer.sendCode = args.value(QStringLiteral("sendCode")).toInt(0);
        // A non-string errorDescription keeps the Answer's default.
        if (args.value(QStringLiteral("errorDescription")).isString())
            answer.errorDescription = args.value(QStringLiteral("errorDescription")).toString();
        bridges.qq->scriptNextAnswer(answer);
        return {};
    }
    // Also reached for a known service whose bridge is absent.
    return AutomationHooks::failure(QStringLiteral("service must be weibo, wechat or qq"));
}

QJsonObject readRecords(const QJsonObject& args)
{
    const sdk::social::SocialBridges& bridges = BLSocialManager::sharedInstance().bridges();
    const QString service = args.value(QStringLiteral("service")).toString();
    const bool clear = args.value(QStringLiteral("clear")).toBool(false);
    QJsonArray records;
    // An empty service takes every present bridge, in the order weibo, wechat, qq. For example,
    // {"service":"qq","clear":true} returns only QQ's records and empties only QQ's recorder.
    const auto take = [&](const char* name, sdk::social::BridgeRecorder* recorder) {
        if (!recorder || (!service.isEmpty() && service != QLatin1String(name)))
            return;
        for (const QJsonValue& record : recorder->recordsJson())
            records.append(record);
        if (clear)
            recorder->clear();
    };
    take("weibo", bridges.weibo ? &bridges.weibo->recorder() : nullptr);
    take("wechat", bridges.wechat ? &bridges.wechat->recorder() : nullptr);
    take("qq", bridges.qq ? &bridges.qq->recorder() : nullptr);
    return {{QStringLiteral("records"), records}};
}

} // namespace

void BLSocialStandIns::installPrompt()
{
    // On the offscreen platform no prompt is set, so the alert never opens when no person can
    // answer it.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    sdk::social::BridgePrompt::setShared(askWithAlert);
}

void BLSocialStandIns::installAutomationHooks()
{
    AutomationHooks::add(QStringLiteral("socialScript"), scriptAnswer);
    AutomationHooks::add(QStringLiteral("socialRecords"), readRecords);
}

// A host whose network goes a moment after its tap on 开始: a proxy between
// the host's real-time links and the service drops them a second into the
// count-down (its API still reaches the service), so the entry into the
// audio room fails and the host is told the start failed. When the links
// come back the host stays off air, its microphone unheard, until it taps
// 开始 again: the link's return is no tap. The listener, on a steady
// network in the chat group, hears the host's tone only after that tap.
#include "LinkCutRoomTest.h"

#include "e2e/support/ToneCheck.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace e2etest;
using namespace std::chrono_literals;

namespace startlinkcut {

constexpr int kWaitMs = 30000;
constexpr qint64 kRoomNotStarted = 1;
constexpr qint64 kRoomLive = 4;
// Into the host's 3-second count-down.
constexpr auto kCutAfterTap = 1s;
// A phone changing networks.
constexpr auto kLinksAway = 6s;
// Time for the link's return to start anything, had it something to start.
constexpr auto kAfterReturn = 5s;
const QString kStartFailed = QStringLiteral("主播大大，您的直播间有小情绪了开播失败，请重新进入安抚TA");
const QString kHeard = QStringLiteral("观众可以听到你说话了");
const QString kOnAir = QStringLiteral("直播中");
const QString kStartTime = QStringLiteral("开播时间：");

class RoomStartLinkCutTest : public LinkCutRoomTest {
protected:
    Member cutMember() const override { return Member::Host; }

    double heardSeconds() { return analyseWav(room->listenerWav()).soundSeconds; }

    // The room's state at the service, as anyone signed in reads it.
    qint64 serviceRoomState()
    {
        if (m_outsiderToken.isEmpty())
            m_outsiderToken = world().api().login(RoomWorld::listenerMobile(3), QString::fromLatin1(RoomWorld::kSmsCode))
                                  .header("x-auth-token");
        const auto answer = world().api().get(QStringLiteral("/room/queryById"),
                                              {{"roomId", QString::number(room->roomId())}}, m_outsiderToken);
        return answer.object().value(QStringLiteral("status")).toInteger(-1);
    }

    // What the host's card lacks of a live waiting for its start: the
    // start button, the delete button and the planned start time (a pill
    // whose text is a label inside it, read among the screen's texts).
    static QStringList missingFromWaitingCard(ClientProcess& host)
    {
        QStringList missing;
        const auto check = [&](const char* name, const QString& text) {
            const QJsonObject widget = host.call(QStringLiteral("get"), {{"name", name}});
            const QString shown = widget.value(QStringLiteral("text")).toString();
            if (!widget.value(QStringLiteral("visible")).toBool() || shown != text)
                missing << QStringLiteral("%1 \"%2\" (shows \"%3\"%4)")
                               .arg(QLatin1String(name), text, shown,
                                    ok(widget) ? QString() : QStringLiteral(", not there"));
        };
        check("countDownView", QStringLiteral("开始"));
        check("cancelButton", QStringLiteral("删除预告"));
        if (!host.call(QStringLiteral("get"), {{"name", "statrTimeLabel"}}).value(QStringLiteral("visible")).toBool())
            missing << QStringLiteral("statrTimeLabel (not shown)");
        const QJsonArray texts = host.call(QStringLiteral("hook"), {{"name", "screens"}}).value("texts").toArray();
        if (std::none_of(texts.begin(), texts.end(), [](const QJsonValue& t) { return t.toString().startsWith(kStartTime); }))
            missing << QStringLiteral("the text \"%1…\"").arg(kStartTime);
        return missing;
    }
    static bool waitForWaitingCard(ClientProcess& host)
    {
        return bltest::waitUntil([&] { return missingFromWaitingCard(host).isEmpty(); }, 10s);
    }
    static bool toldHeard(ClientProcess& host)
    {
        return host.call(QStringLiteral("toasts")).value("toasts").toArray().contains(QJsonValue(kHeard));
    }

    QByteArray m_outsiderToken;
};

TEST_F(RoomStartLinkCutTest, AHostWhoseLinksDropAfterItsTapIsNotHeardWhenTheyComeBack)
{
    ClientProcess& host = room->host;
    ClientProcess& listener = room->listener;
    ASSERT_TRUE(room->enterBoth()) << room->transcripts();
    ASSERT_GE(m_proxy->relayedCount(), 1) << "the host's links pass the proxy";

    // The tap, and the network gone a second into the count-down.
    host.call(QStringLiteral("tap"), {{"name", "countDownView"}});
    std::this_thread::sleep_for(kCutAfterTap);
    QElapsedTimer away;
    away.start();
    m_proxy->cut();
    ASSERT_TRUE(host.waitFor({{"toast", kStartFailed}}, kWaitMs)) << describe(host) << room->transcripts();
    EXPECT_EQ(serviceRoomState(), kRoomNotStarted);
    EXPECT_TRUE(waitForWaitingCard(host)) << "the start is offered again: "
                                          << missingFromWaitingCard(host).join(", ").toStdString();

    // The network comes back, and the host's messaging link with it.
    ASSERT_TRUE(bltest::waitUntil([&] { return away.elapsed() >= std::chrono::milliseconds(kLinksAway).count(); },
                                  kLinksAway + 5s));
    const int relayedBefore = m_proxy->relayedCount();
    m_proxy->restore();
    ASSERT_TRUE(waitForEntry(host, [&](const QJsonObject& e) {
        return !e.value("linkDown").toBool() && m_proxy->relayedCount() > relayedBefore;
    })) << "the host's links are back" << describe(host) << room->transcripts();
    std::this_thread::sleep_for(kAfterReturn);

    // Nothing went on air without a tap.
    const QJsonObject hostEntry = entry(host);
    EXPECT_FALSE(hostEntry.value("audioEntered").toBool()) << "the host stays out of its audio room" << describe(host);
    EXPECT_NE(hostEntry.value("stage").toString().toStdString(), "InRoom") << describe(host);
    EXPECT_EQ(serviceRoomState(), kRoomNotStarted) << "no start was sent";
    EXPECT_EQ(heardSeconds(), 0.0) << "the listener hears nothing of the host's microphone";
    EXPECT_NE(textOf(host, QStringLiteral("titleLabel")).toStdString(), kOnAir.toStdString());
    EXPECT_FALSE(toldHeard(host)) << "the host is not told it is heard";
    EXPECT_NE(textOf(listener, QStringLiteral("titleLabel")).toStdString(), kOnAir.toStdString()) << describe(listener);
    const QStringList missing = missingFromWaitingCard(host);
    EXPECT_TRUE(missing.isEmpty()) << "the card offers the start: " << missing.join(", ").toStdString();
    if (HasFailure())
        FAIL() << room->transcripts();

    // The card works: a tap on steady links goes on air and is heard.
    ASSERT_TRUE(room->startLive()) << describe(host) << room->transcripts();
    EXPECT_TRUE(toldHeard(host));
    EXPECT_EQ(serviceRoomState(), kRoomLive);
    ASSERT_TRUE(waitForEntry(listener, inRoom, 40s)) << describe(listener) << room->transcripts();
    EXPECT_TRUE(bltest::waitUntil([&] { return heardSeconds() >= 1.0; }, 30s))
        << "the host's tone reaches the listener" << room->transcripts();
}

} // namespace startlinkcut

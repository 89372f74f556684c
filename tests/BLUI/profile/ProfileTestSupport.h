#pragma once
// What the profile screens' tests share: a loopback API server that
// answers each path with its scripted envelope (recording every request),
// a signed-in user, a HUD that records toasts, the analytics record, and
// helpers to find alerts and press rows.
#include "BLBusiness/API/BLAPIFilter.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLHttpSettings.h"
#include "platform/ui/AlertView.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "BLUI/login/LoginTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScreenHarness.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace profiletest {

inline constexpr qint64 kSignedInUid = 7;

// A user dictionary as the service sends it.
inline QJsonObject userJson(qint64 id, const QString& name, qint64 fans = 0, qint64 rooms = 0)
{
    return QJsonObject{{"id", id},
                       {"nickname", name},
                       {"introduction", QStringLiteral("简介")},
                       {"gender", 1},
                       {"statisticInfo", QJsonObject{{"followerNumber", fans}, {"roomNumber", rooms},
                                                     {"concernNumber", 3}, {"diamondNumber", 4}, {"gold", 5}}}};
}

// A room dictionary; price 0 is free.
inline QJsonObject roomJson(qint64 id, qint64 state, double price = 0)
{
    return QJsonObject{{"roomId", id}, {"title", QStringLiteral("直播%1").arg(id)}, {"status", state},
                       {"price", price}};
}

inline QByteArray pageBody(const QJsonArray& items)
{
    return QJsonDocument(QJsonObject{{"cursor", 1}, {"data", items}}).toJson(QJsonDocument::Compact);
}

inline QJsonArray rooms(int count, qint64 firstId = 100, qint64 state = 10)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(roomJson(firstId + i, state));
    return list;
}

// The alert shown over the window now, or null.
inline platform::AlertView* shownAlert(bltest::ScreenHarness& harness)
{
    for (auto* alert : harness.window().findChildren<platform::AlertView*>())
        if (alert->isAlertVisible())
            return alert;
    return nullptr;
}

class ProfileScreenTest : public ::testing::Test {
protected:
    using Reply = bltest::CannedReply;

    void SetUp() override
    {
        BLAPIFilter::instance().cleanupAPILimitedData();
        BLHttpSettings::setApiRoot(server.apiRoot());
        BLUserInfo::saveAccessToken(QStringLiteral("token-7"));
        BLUserInfo::saveUser(BLUser::parse(userJson(kSignedInUid, QStringLiteral("自己"), 2, 1)));
        BLClick::client().clear();
        server.setHandler([this](const bltest::RecordedRequest& request) {
            const QString path = request.path.section(QStringLiteral("/api/v2"), 1);
            if (handlers.contains(path))
                return handlers.value(path)(request);
            return replies.value(path, Reply::envelope(200));
        });
    }
    void TearDown() override
    {
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::saveAccessToken(QString());
        BLUserInfo::removeUser();
    }

    void answer(const QString& path, const QByteArray& body, int code = 200, const QString& message = QStringLiteral("ok"))
    {
        replies.insert(path, Reply::envelope(code, message, body));
    }
    void fail(const QString& path, const QString& message) { replies.insert(path, Reply::envelope(500, message)); }

    int requestCount(const QString& path) const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path.endsWith(path) ? 1 : 0;
        return count;
    }
    QList<bltest::RecordedRequest> requestsTo(const QString& path) const
    {
        QList<bltest::RecordedRequest> found;
        for (const auto& request : server.requests())
            if (request.path.endsWith(path))
                found << request;
        return found;
    }
    // Runs the loop until the condition holds (the server answers on the
    // loop), then settles animations.
    bool waitFor(bltest::ScreenHarness& harness, const std::function<bool()>& condition)
    {
        const bool met = bltest::waitUntil(condition);
        harness.settle();
        return met;
    }
    static QStringList events() { return BLClick::client().events(); }

    bltest::LoopbackHttpServer server;
    QHash<QString, Reply> replies;
    QHash<QString, std::function<Reply(const bltest::RecordedRequest&)>> handlers;
    logintest::RecordingHud hud;
};

// The row's cell, scrolled into view (null when the row does not exist).
inline platform::TableViewCell* visibleCell(platform::TableView* table, int row)
{
    if (row >= table->numberOfRowsInSection(0))
        return nullptr;
    table->scrollToRowAtIndexPath({0, row}, platform::TableView::ScrollPosition::None, false);
    platform::layoutIfNeeded(table);
    return table->cellForRowAtIndexPath({0, row});
}

// Lets a toast go, so that it covers no button any more.
inline void letToastsGo(bltest::ScreenHarness& harness)
{
    harness.settle(std::chrono::seconds(3));
}

// A long press on the view: down, held past the recogniser's time, up.
inline void longPress(bltest::ScreenHarness& harness, QWidget* view)
{
    const QPoint centre = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    harness.settle(std::chrono::milliseconds(700));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre);
    harness.settle();
}

} // namespace profiletest

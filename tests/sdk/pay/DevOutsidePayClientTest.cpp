// The payment stand-in's notice and the application's quit.
#include <QCoreApplication>
#include <QJsonValue>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

#include "sdk/pay/DevOutsidePayClient.h"
#include "support/LiveObjects.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using namespace bltest;

TEST(DevOutsidePayStandIn, ANoticeOnItsWayWhenTheApplicationQuitsLeavesNothingBehind)
{
    LoopbackHttpServer server;
    int seen = 0;
    // The first request is answered with status 200. Every later request hangs, so the second
    // notice is still on its way when the quit arrives.
    server.setHandler([&seen](const RecordedRequest&) {
        if (++seen == 1)
            return CannedReply::envelope(200);
        CannedReply never;
        never.hang = true;
        return never;
    });
    sdk::pay::DevOutsidePayClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
    // The network manager and its thread, made for the first notice, are
    // not counted.
    int answers = 0;
    const auto answered = [&answers](const QJsonValue&) { ++answers; };
    client.payOrder(QStringLiteral("orderId=1&amount=1"), QStringLiteral("bemolive"), answered);
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    // Draining events lets the first exchange finish before the object count starts.
    processEvents();

    LiveObjects objects;
    client.payOrder(QStringLiteral("orderId=2&amount=1"), QStringLiteral("bemolive"), answered);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_GT(objects.count(), 0);
    // Emitting aboutToQuit directly acts like an application quit without ending the process.
    // Everything made for the hanging request must then go within three seconds.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    waitUntil([&] { return objects.count() == 0; }, std::chrono::seconds(3));
    EXPECT_EQ(objects.count(), 0) << objects.classNames().join(QStringLiteral(", ")).toStdString();
    // The hanging request never answers, so only the first callback ran.
    EXPECT_EQ(answers, 1);
}

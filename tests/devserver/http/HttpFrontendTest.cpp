// The front end answers whatever a handler lets escape as the service's own
// failure and goes on serving: no request ends the process. A link that asks
// to close is closed after its answer.
#include "devserver/HttpFrontend.h"
#include "devserver/support/ApiClient.h"
#include "support/TestSupport.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace devservertest;

TEST(HttpFrontend, WhatAHandlerThrowsIsAnswered500AndTheNextRequestIsServed)
{
    int calls = 0;
    devserver::HttpFrontend frontend([&calls](const QHttpServerRequest&) -> devserver::HttpReply {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("a handler's fault");
        if (calls == 2)
            throw 42; // not even an exception
        devserver::HttpReply reply;
        reply.contentType = "text/plain";
        reply.body = "fine";
        return reply;
    });
    QString error;
    ASSERT_TRUE(frontend.listenOn(QHostAddress::LocalHost, 0, 1024, 10000, &error)) << error.toStdString();
    ApiClient api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(frontend.port())));

    for (int failing = 0; failing < 2; ++failing) {
        SCOPED_TRACE(failing);
        const Answer answer = api.get(QStringLiteral("/dev/anything"));
        EXPECT_EQ(answer.http, 500);
        EXPECT_EQ(answer.code, 500);
        EXPECT_EQ(answer.msg, QStringLiteral("服务器内部错误"));
    }
    const Answer answer = api.get(QStringLiteral("/dev/anything"));
    EXPECT_EQ(answer.http, 200);
    EXPECT_EQ(answer.raw, "fine");
    EXPECT_EQ(calls, 3);
}

// nginx's notices read the answer once the link closes.
TEST(HttpFrontend, ALinkThatAsksToCloseIsClosedAfterItsAnswer)
{
    devserver::HttpFrontend frontend([](const QHttpServerRequest&) {
        devserver::HttpReply reply;
        reply.body = "ok";
        return reply;
    });
    QString error;
    ASSERT_TRUE(frontend.listenOn(QHostAddress::LocalHost, 0, 1024, 30000, &error)) << error.toStdString();
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, frontend.port());
        ASSERT_TRUE(bltest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(QByteArray("POST /rtmp/publish HTTP/1.0\r\nHost: x\r\n")
                     + (close ? "Connection: Close\r\n" : "") + "Content-Length: 0\r\n\r\n");
        QByteArray answer;
        const bool closed = bltest::waitUntil(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            std::chrono::seconds(3));
        answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith("\r\n\r\nok")) << answer.toStdString();
        EXPECT_EQ(closed, close);
    }
}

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

// An answer that comes later (a picture decoding off the service's thread)
// holds up nobody else, keeps its link open past the idle timeout, and the
// link's next answer waits behind it: a link gets its answers in order.
TEST(HttpFrontend, AnAnswerThatComesLaterHoldsUpOnlyTheAnswersOfItsLink)
{
    devserver::HttpReply::Answer slowAnswer;
    devserver::HttpFrontend frontend([&](const QHttpServerRequest& request) {
        devserver::HttpReply reply;
        reply.contentType = "text/plain";
        if (request.url().path() == QLatin1String("/slow"))
            reply.later = [&](devserver::HttpReply::Answer answer) { slowAnswer = std::move(answer); };
        else
            reply.body = "fast";
        return reply;
    });
    QString error;
    constexpr int kLinkTimeoutMs = 300;
    ASSERT_TRUE(frontend.listenOn(QHostAddress::LocalHost, 0, 1024, kLinkTimeoutMs, &error)) << error.toStdString();
    const auto connect = [&](QTcpSocket& socket) {
        socket.connectToHost(QHostAddress::LocalHost, frontend.port());
        return bltest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    };
    QTcpSocket waiting;
    QTcpSocket other;
    ASSERT_TRUE(connect(waiting));
    ASSERT_TRUE(connect(other));
    waiting.write("GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(slowAnswer); }));
    other.write("GET /fast HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray otherGot;
    EXPECT_TRUE(bltest::waitUntil([&] {
        otherGot += other.readAll();
        return otherGot.endsWith("fast");
    }));
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(3 * kLinkTimeoutMs));
    EXPECT_TRUE(waiting.readAll().isEmpty()) << "the next answer waits behind the one that comes later";
    EXPECT_EQ(waiting.state(), QAbstractSocket::ConnectedState) << "a link waiting for its answer is not idle";

    devserver::HttpReply slow;
    slow.contentType = "text/plain";
    slow.body = "slow";
    slowAnswer(slow);
    QByteArray waitingGot;
    EXPECT_TRUE(bltest::waitUntil([&] {
        waitingGot += waiting.readAll();
        return waitingGot.endsWith("fast");
    }));
    EXPECT_EQ(waitingGot.count("HTTP/1.1 200 OK"), 2) << waitingGot.toStdString();
    EXPECT_LT(waitingGot.indexOf("slow"), waitingGot.indexOf("fast"));
}

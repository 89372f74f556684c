// The front end answers whatever a handler lets escape as the service's own
// failure and goes on serving: no request ends the process.
#include "devserver/HttpFrontend.h"
#include "devserver/support/ApiClient.h"

#include <QHttpServerRequest>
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

// The front end answers whatever a handler lets escape as the service's own
// failure and goes on serving: no request ends the process. A link that asks
// to close is closed after its answer. A link's answers, refusals
// included, go out in the order of its requests, and a link whose client
// takes no answers is not read on.
#include "devserver/HttpFrontend.h"
#include "devserver/support/ApiClient.h"
#include "support/TestSupport.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <ostream>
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

namespace {

// A front end whose "/slow" answers come when the test says, and whose
// other paths answer at once: "/big" with kBigBytes, "/large" with
// kLargeBytes, any other with its path and body.
struct LaterFrontend {
    static constexpr qint64 kBigBytes = 1024 * 1024;
    static constexpr qint64 kLargeBytes = 8 * 1024 * 1024;

    QList<devserver::HttpReply::Answer> slowAnswers;
    int calls = 0;
    devserver::HttpFrontend frontend{[this](const QHttpServerRequest& request) {
        ++calls;
        devserver::HttpReply reply;
        reply.contentType = "text/plain";
        const QString path = request.url().path();
        if (path == QLatin1String("/slow"))
            reply.later = [this](devserver::HttpReply::Answer answer) { slowAnswers.append(std::move(answer)); };
        else if (path == QLatin1String("/big"))
            reply.body = QByteArray(kBigBytes, 'b');
        else if (path == QLatin1String("/large"))
            reply.body = QByteArray(kLargeBytes, 'l');
        else
            reply.body = path.toUtf8() + request.body();
        return reply;
    }};

    bool listen(QString* error) { return frontend.listenOn(QHostAddress::LocalHost, 0, 1024, 10000, error); }
    bool connect(QTcpSocket& socket)
    {
        socket.connectToHost(QHostAddress::LocalHost, frontend.port());
        return bltest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // A client that takes its answers slowly: about 64 KiB at a time, until
    // it lifts its read buffer's bound.
    bool connectSlowly(QTcpSocket& socket)
    {
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        socket.setReadBufferSize(64 * 1024);
        return connect(socket);
    }
    void answerSlow()
    {
        devserver::HttpReply slow;
        slow.contentType = "text/plain";
        slow.body = "slow";
        slowAnswers.takeFirst()(slow);
    }
};

// Reads until the link closes or the wait ends.
QByteArray readAll(QTcpSocket& socket)
{
    QByteArray got;
    bltest::waitUntil(
        [&] {
            got += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::seconds(5));
    return got + socket.readAll();
}

struct PipelinedRefusal {
    const char* what;
    QByteArray refused;
    int status;
};

void PrintTo(const PipelinedRefusal& refusal, std::ostream* out)
{
    *out << refusal.what;
}

class RefusalBehindALaterAnswer : public ::testing::TestWithParam<PipelinedRefusal> {};

} // namespace

// A refusal is the answer of the request it refuses: it goes out after the
// answers of the requests before it, the one that comes later included,
// whether it arrives with them or after them.
TEST_P(RefusalBehindALaterAnswer, GoesOutAfterIt)
{
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "in one write" : "after the slow one is under way");
        LaterFrontend server;
        QString error;
        ASSERT_TRUE(server.listen(&error)) << error.toStdString();
        QTcpSocket socket;
        ASSERT_TRUE(server.connect(socket));
        const QByteArray slow = "GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\n\r\n";
        socket.write(together ? slow + GetParam().refused : slow);
        ASSERT_TRUE(bltest::waitUntil([&] { return server.slowAnswers.size() == 1 && server.calls == 2; }))
            << "the requests before the refusal are taken";
        if (!together)
            socket.write(GetParam().refused);
        bltest::processEvents();
        EXPECT_TRUE(socket.readAll().isEmpty()) << "nothing goes out before the slow answer";
        server.answerSlow();
        const QByteArray got = readAll(socket);
        const qsizetype slowAt = got.indexOf("\r\n\r\nslow");
        const qsizetype fastAt = got.indexOf("\r\n\r\n/fast");
        const qsizetype refusalAt = got.indexOf("HTTP/1.1 " + QByteArray::number(GetParam().status));
        EXPECT_TRUE(slowAt >= 0 && fastAt > slowAt && refusalAt > fastAt) << got.toStdString();
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
        EXPECT_EQ(server.calls, 2) << "the refused request is never handled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalBehindALaterAnswer,
    ::testing::Values(PipelinedRefusal{"body", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 99999\r\n\r\n", 413},
                      PipelinedRefusal{"framing", "\r\n\r\n", 400},
                      PipelinedRefusal{"header", "GET /x HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'a'), 431},
                      PipelinedRefusal{"upgrade", "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", 404}),
    [](const auto& info) { return std::string(info.param.what); });

// A refusal behind a large answer that the client takes slowly goes out
// after it, and the answer goes out whole: the link is shut only then.
TEST(HttpFrontend, ARefusalBehindALargeAnswerLetsItGoOutWholeThenFollows)
{
    LaterFrontend server;
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    QTcpSocket socket;
    ASSERT_TRUE(server.connectSlowly(socket));
    socket.write("GET /large HTTP/1.1\r\nHost: x\r\n\r\n"
                 "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 99999\r\n\r\n");
    ASSERT_TRUE(bltest::waitUntil([&] { return server.calls == 1; }));
    // The refusal is decided and written while most of the answer waits.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300));

    socket.setReadBufferSize(0);
    const QByteArray got = readAll(socket);
    const qsizetype bodyAt = got.indexOf("\r\n\r\n") + 4;
    const QByteArray rest = got.mid(bodyAt + LaterFrontend::kLargeBytes);
    EXPECT_EQ(got.mid(bodyAt, LaterFrontend::kLargeBytes).count('l'), LaterFrontend::kLargeBytes)
        << got.size() << " bytes came";
    EXPECT_TRUE(rest.startsWith("HTTP/1.1 413")) << rest.left(200).toStdString();
    EXPECT_TRUE(rest.endsWith("}")) << "the refusal is whole: " << rest.toStdString();
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(server.calls, 1) << "the refused request is never handled";
}

// Qt HttpServer takes one request a read and leaves the rest for its next
// turn: the guard reads those bytes once, so a body that is still arriving
// behind a whole request is followed to its end.
TEST(HttpFrontend, ABodyArrivingBehindAPipelinedRequestIsReadOnce)
{
    LaterFrontend server;
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    QTcpSocket socket;
    ASSERT_TRUE(server.connect(socket));
    socket.write("GET /first HTTP/1.1\r\nHost: x\r\n\r\nPOST /second HTTP/1.1\r\nHost: x\r\nContent-Length: 20\r\n\r\n01234");
    bltest::processEvents();
    socket.write("56789abcdefghij");
    QByteArray got;
    EXPECT_TRUE(bltest::waitUntil([&] {
        got += socket.readAll();
        return got.contains("/second0123456789abcdefghij") || socket.state() != QAbstractSocket::ConnectedState;
    })) << got.toStdString();
    EXPECT_EQ(got.count("HTTP/1.1 200"), 2) << got.toStdString();
}

// A client that sends requests and takes none of the answers holds at most
// about a MiB of them: its next requests are read only as it takes them,
// and then all are answered, in order.
TEST(HttpFrontend, ALinkWhoseClientTakesNoAnswersIsNotReadOn)
{
    constexpr int kRequests = 32;
    LaterFrontend server;
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    QTcpSocket socket;
    ASSERT_TRUE(server.connectSlowly(socket));
    QByteArray requests;
    for (int i = 0; i < kRequests; ++i)
        requests += "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
    socket.write(requests);
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_LT(server.calls, kRequests / 4) << "requests are not read while their answers wait";

    socket.setReadBufferSize(0);
    QByteArray got;
    bltest::waitUntil(
        [&] {
            got += socket.readAll();
            return got.size() >= kRequests * LaterFrontend::kBigBytes;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(got.count("HTTP/1.1 200"), kRequests);
    EXPECT_EQ(server.calls, kRequests);
}

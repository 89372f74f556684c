// A flood of anonymous push sign-ins, as many as the push hub keeps ids
// for, locks no new device out: the ids that never came back make room,
// and nothing can be sent to them any more.
#include "devserver/PushHub.h"
#include "devserver/support/ApiClient.h"
#include "devserver/support/ClientFrame.h"
#include "devserver/support/DevServerProcess.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace devservertest;

namespace {

constexpr int kLinks = 500;
constexpr int kSignInsPerLink = devserver::PushHub::kMaxClients / kLinks;

const QByteArray kSignIn = R"({"id":1,"op":"login","appId":"Bm7LiveDevPushAppId21","appKey":"Bm7LiveDevPushAppKey22"})";

// A push link written and read frame by frame: its replies are counted,
// and the last one kept.
struct FloodLink {
    QTcpSocket socket;
    QByteArray buffer;
    bool upgraded = false;
    int replies = 0;
    QByteArray last;

    explicit FloodLink(const QUrl& base)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        socket.connectToHost(base.host(), quint16(base.port()));
        socket.write("GET /ws/push HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }
    void read()
    {
        buffer += socket.readAll();
        if (!upgraded) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            upgraded = true;
            buffer.remove(0, end + 4);
        }
        // The service's frames: unmasked, lengths of 7 or 16 bits here.
        while (buffer.size() >= 2) {
            const int shortLength = quint8(buffer[1]) & 0x7F;
            const qsizetype header = shortLength == 126 ? 4 : 2;
            if (buffer.size() < header)
                return;
            const qsizetype length = shortLength == 126 ? qFromBigEndian<quint16>(buffer.constData() + 2) : shortLength;
            if (buffer.size() < header + length)
                return;
            last = buffer.mid(header, length);
            ++replies;
            buffer.remove(0, header + length);
        }
    }
};

} // namespace

TEST(PushFlood, AHundredThousandAnonymousSignInsLockNoNewDeviceOut)
{
    DevServerProcess server;
    ASSERT_TRUE(server.start());
    // A device that signed in once and left: the flood makes it forgotten.
    QString leftCid;
    {
        FloodLink left(server.baseUrl());
        left.socket.write(clientFrame(0x81, kSignIn));
        ASSERT_TRUE(bltest::waitUntil([&] { return left.replies == 1; }));
        leftCid = QJsonDocument::fromJson(left.last).object().value("cid").toString();
        ASSERT_FALSE(leftCid.isEmpty());
    }
    ApiClient api(server.baseUrl());
    ASSERT_EQ(api.post("/dev/push", {{"cid", leftCid}, {"payload", "a"}}).code, 200);
    std::vector<std::unique_ptr<FloodLink>> links;
    for (int i = 0; i < kLinks; ++i)
        links.push_back(std::make_unique<FloodLink>(server.baseUrl()));
    const QByteArray signIns = clientFrame(0x81, kSignIn).repeated(kSignInsPerLink);
    for (auto& link : links)
        link->socket.write(signIns);
    const auto allAnswered = [&] {
        for (auto& link : links) {
            if (link->replies < kSignInsPerLink)
                return false;
        }
        return true;
    };
    // 500 links connecting at once all get in, too.
    ASSERT_TRUE(bltest::waitUntil(allAnswered, std::chrono::seconds(60)));
    EXPECT_EQ(QJsonDocument::fromJson(links.back()->last).object().value("code").toInt(-1), 0);
    links.clear();

    FloodLink device(server.baseUrl());
    device.socket.write(clientFrame(0x81, kSignIn));
    ASSERT_TRUE(bltest::waitUntil([&] { return device.replies == 1; }));
    const QJsonObject reply = QJsonDocument::fromJson(device.last).object();
    EXPECT_EQ(reply.value("code").toInt(-1), 0) << device.last.toStdString();
    EXPECT_FALSE(reply.value("cid").toString().isEmpty());
    // No device can sign in with a forgotten id again: nothing waits for it.
    EXPECT_EQ(api.post("/dev/push", {{"cid", leftCid}, {"payload", "a"}}).code, 404);
    EXPECT_EQ(server.stop(), 0);
}

// The room's one sender: when its queue is idle a message goes to the
// transport before send() returns, on the calling thread but on the queue;
// behind a task of the queue, messages wait their turn in call order and
// the caller does not wait; who sends is read as a message joins the queue.
#include "realtime/BLLiveRoomSender.h"

#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <future>
#include <mutex>
#include <thread>

namespace {

struct SentMessage {
    QString code; // "t" of the message, or the raw bytes
    QString queueLabel;
    std::thread::id thread;
};

class Transcript {
public:
    BLLiveRoomSender::Transport transport()
    {
        return [this](const QByteArray& data) {
            const QJsonObject message = QJsonDocument::fromJson(data).object();
            const QString code = message.isEmpty() ? QString::fromUtf8(data) : message.value("t").toString();
            std::lock_guard lock(m_mutex);
            m_sent.push_back({code, platform::SerialQueue::currentLabel(), std::this_thread::get_id()});
        };
    }
    std::vector<SentMessage> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    QStringList codes() const
    {
        QStringList codes;
        for (const SentMessage& message : sent())
            codes << message.code;
        return codes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SentMessage> m_sent;
};

BLLiveRoomEndpoints::Account listener()
{
    return {QStringLiteral("8"), QStringLiteral("name-8"), QString()};
}

TEST(BLLiveRoomSender, OnAnIdleQueueTheMessageIsHandedOverBeforeSendReturns)
{
    Transcript transcript;
    BLLiveRoomSender sender(listener, transcript.transport());
    sender.send(200, QJsonValue(QStringLiteral("你好")));
    const std::vector<SentMessage> sent = transcript.sent();
    ASSERT_EQ(sent.size(), 1u) << "the comment waited for the queue's worker";
    EXPECT_EQ(sent[0].code, QStringLiteral("200"));
    EXPECT_EQ(sent[0].queueLabel, QStringLiteral("com.bemo.bmLive"));
    EXPECT_EQ(sent[0].thread, std::this_thread::get_id());
}

TEST(BLLiveRoomSender, BehindABusyQueueMessagesWaitTheirTurnInCallOrder)
{
    Transcript transcript;
    BLLiveRoomSender sender(listener, transcript.transport());
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    sender.queue().async([opened] { opened.wait(); });
    sender.send(101);
    sender.sendRaw("raw");
    sender.send(200, QJsonValue(QStringLiteral("来了")));
    EXPECT_TRUE(transcript.sent().empty()) << "the caller waited for the queue";
    gate.set_value();
    sender.send(105);
    sender.waitIdle();
    EXPECT_EQ(transcript.codes(), (QStringList{"101", "raw", "200", "105"}));
    for (const SentMessage& message : transcript.sent())
        EXPECT_EQ(message.queueLabel, QStringLiteral("com.bemo.bmLive")) << message.code.toStdString();
}

// Who sends is read as the message joins the queue: a message queued
// behind a busy queue carries the user signed in when it was asked for.
TEST(BLLiveRoomSender, TheSenderIsReadWhenTheMessageJoinsTheQueue)
{
    QString signedIn = QStringLiteral("8");
    std::vector<QJsonObject> sent;
    std::mutex mutex;
    BLLiveRoomSender sender([&signedIn] { return BLLiveRoomEndpoints::Account{signedIn, QStringLiteral("n"), QString()}; },
                            [&](const QByteArray& data) {
                                std::lock_guard lock(mutex);
                                sent.push_back(QJsonDocument::fromJson(data).object());
                            });
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    sender.queue().async([opened] { opened.wait(); });
    sender.joinQueueTask(std::nullopt, 101);
    signedIn = QStringLiteral("9");
    sender.joinQueueTask(QJsonValue(QStringLiteral("嗨")), 200);
    gate.set_value();
    sender.waitIdle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value("u").toString(), QStringLiteral("8"));
    EXPECT_FALSE(sent[0].contains("c")) << "no content, no \"c\"";
    EXPECT_EQ(sent[1].value("u").toString(), QStringLiteral("9"));
    EXPECT_EQ(sent[1].value("t").toString(), QStringLiteral("200"));
    EXPECT_EQ(sent[1].value("c").toString(), QStringLiteral("嗨"));
}

} // namespace

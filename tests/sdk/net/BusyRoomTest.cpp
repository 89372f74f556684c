// A busy room through the real networked IM client: fifty listeners tapping
// likes as fast as a finger can, with comments, stay within every limit of
// the service's hub (requests per link, the slow-reader cut), and every
// member hears every message of the others.
#include "NetTestSupport.h"

#include "sdk/im/net/NetIMClient.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace nettest;
using namespace sdk::im;

namespace {

constexpr int kListeners = 50;
// A finger taps at most some 20 times a second; a comment takes longer.
constexpr int kLikesPerSecond = 20;
constexpr int kSeconds = 3;

struct Member {
    std::shared_ptr<sdk::net::SessionCredentials> credentials = std::make_shared<sdk::net::SessionCredentials>();
    NetIMClient client{NetIMSettings{serverUrl(), credentials}};
    ImRecorder recorder;

    explicit Member(const Session& session)
    {
        recorder.attach(client);
        LoginParam param;
        param.identifier = QString::number(session.uid);
        param.userSig = signatureOf(session);
        Handoff<int> done;
        client.login(param, done.setter());
        EXPECT_EQ(codeOf(done), 0);
    }
    ~Member() { recorder.detach(client); }
};

} // namespace

TEST(BusyRoom, FiftyListenersTappingLikesAtTheirRealRateStayWithinEveryLimit)
{
    SharedServer& server = SharedServer::get();
    const Session hostSession = server.makeHost();
    const QString groupId = QString::number(server.createRoom(hostSession).value("roomId").toInteger());
    std::vector<std::unique_ptr<Member>> members;
    members.push_back(std::make_unique<Member>(hostSession));
    Handoff<int> created;
    members[0]->client.createGroup(CreateGroupParam{kGroupTypeAVChatRoom, {}, groupId, groupId}, created.setter());
    ASSERT_EQ(codeOf(created), 0);
    for (int i = 0; i < kListeners; ++i) {
        members.push_back(std::make_unique<Member>(server.signUp()));
        Handoff<int> joined;
        members.back()->client.joinGroup(groupId, QString(), joined.setter());
        ASSERT_EQ(codeOf(joined), 0) << i;
    }

    // Every listener taps a like each 50 ms and comments once a second; the
    // host comments once a second too.
    std::atomic<int> sent{0};
    std::atomic<int> failed{0};
    std::vector<int> sentBy(members.size(), 0);
    const auto send = [&](std::size_t m, const QByteArray& data) {
        Message message;
        message.elements.append(Element::makeCustom(data));
        members[m]->client.getConversation(ConversationType::Group, groupId)
            ->sendMessage(message, [&](const Message&) { ++sent; }, [&](int, const QString&) { ++failed; });
        ++sentBy[m];
    };
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick < kSeconds * kLikesPerSecond; ++tick) {
        while (clock.elapsed() < tick * 1000 / kLikesPerSecond)
            QThread::msleep(1);
        for (std::size_t m = 1; m < members.size(); ++m)
            send(m, tick == 0 ? R"({"t":"211","u":"1"})" : R"({"t":"210","u":"1"})");
        if (tick % kLikesPerSecond == 0) {
            for (std::size_t m = 0; m < members.size(); ++m)
                send(m, QStringLiteral(R"({"t":"200","u":"1","c":"这个节目真好听"})").toUtf8());
        }
    }
    int total = 0;
    for (int count : sentBy)
        total += count;
    ASSERT_TRUE(waitFor([&] { return sent + failed == total; }));
    EXPECT_EQ(failed, 0);
    for (std::size_t m = 0; m < members.size(); ++m) {
        const int expected = total - sentBy[m];
        waitFor([&] { return members[m]->recorder.messages().size() >= expected; });
        EXPECT_EQ(members[m]->recorder.messages().size(), expected) << "member " << m;
        EXPECT_EQ(members[m]->recorder.disconnectedCount(), 0) << "member " << m;
    }
}

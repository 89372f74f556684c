#pragma once
// What the room screen's tests share: the process's real-time client over
// the in-process messaging and audio fakes (a listener of the chat group
// records every room message the screen sends, through the IM manager's
// local echo), a peer that can hold the chat group, a scripted loopback API
// server answering the room endpoints, a signed-in user, a recording HUD,
// and a phone window whose navigation stack starts at a home page.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLHttpRequestManager.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/TableView.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLLiveRoomSender.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/login/LoginTestSupport.h"
#include "platform/IdleTimer.h"
#include "realtime/BLMessage.h"
#include "realtime/BLRoomMessage.h"
#include "realtime/BMIMManagerDelegate.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMSDKClient.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include "support/LoopbackHttpServer.h"
#include "support/ScreenHarness.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace roomtest {

using namespace std::chrono_literals;

// Each test has a room of its own, so that nothing one test left in the
// shared messaging fake reaches the next.
inline qint64 g_roomId = 42;
inline qint64 roomId() { return g_roomId; }
inline qint64 shortRoomId() { return 100000 + g_roomId; }
constexpr qint64 kHostUid = 7;
constexpr qint64 kListenerUid = 8;

// The shared client's fakes, made once for the process.
struct Realtime {
    std::shared_ptr<sdk::im::FakeIMService> service = std::make_shared<sdk::im::FakeIMService>();
    std::shared_ptr<sdk::im::FakeIMClient> imClient = std::make_shared<sdk::im::FakeIMClient>(service);
    std::shared_ptr<sdk::audio::FakeAVContext> context;
    // Scripted for the audio context that the next sign-in makes.
    int nextEnterFailure = 0;

    static Realtime& shared()
    {
        static Realtime* realtime = [] {
            auto* made = new Realtime;
            BMSDKFactories factories;
            factories.imClient = [made] { return made->imClient; };
            factories.avContext = [made](const sdk::audio::ContextConfig& config) {
                made->context = std::make_shared<sdk::audio::FakeAVContext>(config);
                if (made->nextEnterFailure != 0)
                    made->context->failNextEnter(std::exchange(made->nextEnterFailure, 0));
                return made->context;
            };
            BMSDKClient::setDefaultFactories(factories);
            return made;
        }();
        return *realtime;
    }
};

// Every room message that reaches the signed-in client, its own included.
class MessageLog final : public BMIMManagerDelegate {
public:
    void receivedMessage(const QList<BMIMMessage>& messages) override
    {
        for (const BMIMMessage& message : messages)
            if (message.type == BMIMMessage::Custom)
                raw << message.customData;
    }
    QStringList types() const
    {
        QStringList list;
        for (const QByteArray& data : raw)
            list << QJsonDocument::fromJson(data).object().value(QStringLiteral("t")).toString();
        return list;
    }
    int count(const QString& type) const { return int(types().count(type)); }
    // The echo of a sent message passes the IM manager's own queue: waits
    // a moment for the count to be reached, then reads it.
    int countAfterWaiting(const QString& type, int expected) const
    {
        if (expected > 0)
            bltest::waitUntil([&] { return count(type) >= expected; });
        return count(type);
    }
    QList<QByteArray> raw;
};

// The room endpoints, answered by path; a test changes an answer by
// replacing it.
struct Api {
    QHash<QString, bltest::CannedReply> answers;
    QStringList paths;

    static QByteArray roomBody(qint64 state, bool startNow = false)
    {
        return QStringLiteral(R"({"roomId": %1, "shortRoomId": %2, "uid": %3, "status": %4, "title": "夜谈",
                                 "isImmeStart": %5, "pushFlow": ""})")
            .arg(roomId())
            .arg(shortRoomId())
            .arg(kHostUid)
            .arg(state)
            .arg(startNow ? "true" : "false")
            .toUtf8();
    }
    static QByteArray liveEndBody()
    {
        return QStringLiteral(
                   R"({"roomId": %1, "costTime": "01:02:03", "watchNumber": 123456, "likeCount": 99, "diamonds": 100000})")
            .arg(roomId())
            .toUtf8();
    }

    Api()
    {
        ++g_roomId;
        ok("/room/countwatcher");
        ok("/room/countlikes");
        ok("/room/delete");
        answers["/room/start"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), roomBody(4));
        answers["/room/end"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), liveEndBody());
        answers["/room/audienceEnd"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), liveEndBody());
        // The live as the service holds it when a listener looks it up: not
        // started, unless a test says otherwise.
        answers["/room/queryById"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), roomBody(1));
        answers["/user/queryUserInfo"] = bltest::CannedReply::envelope(
            200, QStringLiteral("ok"), R"({"id": 7, "nickname": "主播", "headImageURL": ""})");
        // A listener's room loads the gift list at once.
        answers["/goods/list"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"list": []})");
        answers["/account/balance"] = bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"gold": 0, "diamond": 0})");
    }
    void ok(const QString& path) { answers[path] = bltest::CannedReply::envelope(200); }
    void fail(const QString& path, const QString& message)
    {
        answers[path] = bltest::CannedReply::envelope(1, message);
    }
};

// The host's side of the chat group, held by another client of the same
// messaging service.
struct Peer {
    std::shared_ptr<sdk::im::FakeIMClient> client = std::make_shared<sdk::im::FakeIMClient>(Realtime::shared().service);

    explicit Peer(qint64 uid = kHostUid)
    {
        sdk::im::LoginParam param;
        param.identifier = QString::number(uid);
        param.userSig = QStringLiteral("sig-7");
        client->login(param, [](int) {});
        sdk::im::CreateGroupParam group;
        group.groupType = QStringLiteral("AVChatRoom");
        group.groupId = QString::number(roomId());
        group.groupName = group.groupId;
        client->createGroup(group, [](int) {});
        client->waitIdle();
    }
    ~Peer()
    {
        client->deleteGroup(QString::number(roomId()), [](int) {});
        client->logout([](int) {});
        client->waitIdle();
    }
    void send(qint32 type)
    {
        sdk::im::Message message;
        message.elements.append(sdk::im::Element::makeCustom(
            BLRoomMessage::build(type, {QString::number(kHostUid), QStringLiteral("主播"), QString()})));
        client->getConversation(sdk::im::ConversationType::Group, QString::number(roomId()))
            ->sendMessage(message, [](const sdk::im::Message&) {}, [](int, const QString&) {});
        client->waitIdle();
    }
};

class RoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Realtime& realtime = Realtime::shared();
        BMSDKClient::sharedClient().logout([](int) {});
        realtime.imClient->waitIdle();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([this](const bltest::RecordedRequest& request) {
            const QString path = request.path.mid(QStringLiteral("/api/v2").size());
            api.paths << path;
            return api.answers.value(path, bltest::CannedReply::envelope(200));
        });
        if (auto manager = BMSDKClient::sharedClient().imManager())
            manager->addDelegate(messages);
        BLClick::client().clear();
        hud.toasts.clear();
    }
    void TearDown() override
    {
        h.reset();
        settle();
        if (auto manager = BMSDKClient::sharedClient().imManager())
            manager->removeDelegate(messages.get());
        BMSDKClient::sharedClient().logout([](int) {});
        Realtime::shared().imClient->waitIdle();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::removeUser();
        BLUserInfo::saveAccessToken(QString());
    }

    static void signIn(qint64 uid)
    {
        BLUser user;
        user.setUid(uid);
        user.setName(QStringLiteral("user-%1").arg(uid));
        user.setTencentSDKSign(QStringLiteral("sig-%1").arg(uid));
        BLUserInfo::saveUser(user);
        BLUserInfo::saveAccessToken(QStringLiteral("token-%1").arg(uid));
    }
    // The real-time sign-in done already (as the login does).
    static void signInRealtime(qint64 uid)
    {
        BMSDKClient::sharedClient().loginWithUid(QString::number(uid), QStringLiteral("sig-%1").arg(uid), [](int) {});
        settleFakes();
    }
    static void settleFakes()
    {
        for (int i = 0; i < 3; ++i) {
            Realtime::shared().imClient->waitIdle();
            if (auto context = Realtime::shared().context)
                context->waitIdle();
            bltest::processEvents();
        }
    }

    static BLRoom room(qint64 state, bool startNow, qint64 startInSeconds = 3600)
    {
        BLRoom room;
        room.setRoomID(roomId());
        room.setShortRoomID(shortRoomId());
        room.setAnthorUID(kHostUid);
        room.setRoomState(state);
        room.setStartNow(startNow);
        room.setTitle(QStringLiteral("夜谈"));
        room.setPraiseCount(5);
        room.setLiveStartTime(platform::Clock::shared().nowMs() + startInSeconds * 1000);
        return room;
    }
    // The host's room of a live planned 5 minutes ahead, its times on the
    // screen's clock: in the chat group, the card offering 开始; the toasts
    // of the opening cleared.
    BLLiveViewController* openAsWaitingHost()
    {
        signIn(kHostUid);
        signInRealtime(kHostUid);
        h = std::make_unique<bltest::ScreenHarness>();
        auto* screen = open(room(BLRoom::NotStarted, false, 300));
        EXPECT_TRUE(screen->isStateTimerRunning()) << "in the chat group";
        hud.toasts.clear();
        return screen;
    }
    static BLUser hostUser()
    {
        BLUser user;
        user.setUid(kHostUid);
        user.setName(QStringLiteral("主播"));
        return user;
    }

    // A home page at the root, the room pushed on it.
    BLLiveViewController* open(const BLRoom& liveRoom, bool isPush = true,
                               std::optional<BLUser> anchor = hostUser())
    {
        if (!h)
            h = std::make_unique<bltest::ScreenHarness>();
        h->show<BLViewController>();
        auto* screen = new BLLiveViewController(liveRoom, anchor);
        screen->setIsPush(isPush);
        h->showScreen(screen);
        m_screen = screen;
        settle();
        return screen;
    }

    // The comment list as it shows: its rows, and a line added without
    // anything marking the list, which shows only once a room message marks
    // it and a tick reloads.
    int listRows() const
    {
        auto* table = h ? h->child<platform::TableView>(QStringLiteral("commentTableView")) : nullptr;
        return table ? table->numberOfRowsInSection(0) : -1;
    }
    void holdBackALine()
    {
        BLMessage held;
        held.senderID = QStringLiteral("9");
        held.contentText = QStringLiteral("held back");
        m_screen->addMessage(held);
    }
    bool listShowsEveryLine() const { return listRows() == m_screen->comments().messageArray().size(); }

    // Lets the fakes, the API answers and the time-driven work run.
    void settle(std::chrono::milliseconds by = 300ms)
    {
        for (int i = 0; i < 6; ++i) {
            if (m_screen && m_screen->flow())
                m_screen->flow()->sender().waitIdle();
            settleFakes();
            bltest::waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
            bltest::processEvents();
            if (h)
                h->time.advance(by / 6);
        }
        settleFakes();
    }

    // Ends one round of a table: the room goes with its window, and the
    // real-time services are signed out of for the next round.
    void closeRoomAndSignOut()
    {
        h.reset();
        settle();
        BMSDKClient::sharedClient().logout([](int) {});
        settle();
    }

    QStringList roomPaths() const
    {
        QStringList list;
        for (const QString& path : api.paths)
            if (path.startsWith(QStringLiteral("/room/")))
                list << path;
        return list;
    }
    QList<QString> events() const { return BLClick::client().events(); }
    QStringList clickEvents() const
    {
        QStringList list;
        for (const QString& event : events())
            if (event.startsWith(QStringLiteral("click_liveroom")))
                list << event;
        return list;
    }
    QString topScreenName() const
    {
        auto* top = h->navigationController()->topViewController();
        return top ? top->metaObject()->className() : QString();
    }

    logintest::RecordingHud hud;
    bltest::LoopbackHttpServer server;
    Api api;
    std::shared_ptr<MessageLog> messages = std::make_shared<MessageLog>();
    std::unique_ptr<bltest::ScreenHarness> h;
    QPointer<BLLiveViewController> m_screen;
};

} // namespace roomtest

// The networked IM client through the IMClient interface, against the real
// stand-in service.
#include "NetTestSupport.h"

#include "devserver/TxSign.h"
#include "sdk/im/net/NetIMClient.h"
#include "sdk/net/ReconnectBackoff.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <variant>

using namespace nettest;
using namespace sdk::im;

namespace {

// A networked client with its own recorder.
struct Peer {
    // This is shared with the client so tests can check whether credentials are held after sign-in
    // and cleared after a refusal or a forced logout. It is declared before client so it is
    // initialized first.
    std::shared_ptr<sdk::net::SessionCredentials> credentials = std::make_shared<sdk::net::SessionCredentials>();
    NetIMClient client{NetIMSettings{serverUrl(), credentials}};
    ImRecorder recorder;

    // The recorder is attached for the Peer's whole life. Detaching in the destructor body runs
    // while both members still exist; the recorder, declared after client, is destroyed first.
    Peer() { recorder.attach(client); }
    ~Peer() { recorder.detach(client); }

    // Blocks until the completion arrives and returns its code, or -1 when none came within
    // waitFor's limit.
    int login(const QString& uid, const QString& signature)
    {
        LoginParam param;
        param.identifier = uid;
        param.userSig = signature;
        Handoff<int> done;
        client.login(param, done.setter());
        return codeOf(done);
    }
    // Signs in as the session's uid with the signature from signatureOf.
    int login(const Session& session) { return login(QString::number(session.uid), signatureOf(session)); }

    int create(const QString& groupId)
    {
        Handoff<int> done;
        client.createGroup(CreateGroupParam{kGroupTypeAVChatRoom, {}, groupId, groupId}, done.setter());
        return codeOf(done);
    }
    int join(const QString& groupId)
    {
        Handoff<int> done;
        // Joins with an empty second argument.
        client.joinGroup(groupId, QString(), done.setter());
        return codeOf(done);
    }
    int quit(const QString& groupId)
    {
        Handoff<int> done;
        client.quitGroup(groupId, done.setter());
        return codeOf(done);
    }
    int dismiss(const QString& groupId)
    {
        Handoff<int> done;
        client.deleteGroup(groupId, done.setter());
        return codeOf(done);
    }
    // The stamped message, or the failure code.
    std::variant<Message, int> send(const QString& groupId, const QByteArray& data)
    {
        // Holds either the echoed message or an error code, whichever callback fires first.
        // Because the setter ignores later values, only the first one counts.
        Handoff<std::variant<Message, int>> done;
        auto set = done.setter();
        Message message;
        message.elements.append(Element::makeCustom(data));
        client.getConversation(ConversationType::Group, groupId)
            ->sendMessage(message, [set](const Message& sent) { set(sent); }, [set](int code, const QString&) { set(code); });
        // If neither callback fires within the wait, -1 is returned as the code.
        return done.take().value_or(-1);
    }
};

QString newGroup(const Session& host)
{
    // Asks the shared service to create a room owned by host, and uses its numeric roomId, as a
    // string, as the IM group id.
    return QString::number(SharedServer::get().createRoom(host).value("roomId").toInteger());
}

// A host with a new room of its own and a listener, both signed in; with
// `inGroup` the host created the group and the listener joined it.
struct Room {
    Session hostSession = SharedServer::get().makeHost();
    Session listenerSession;
    // Members initialize in declaration order, so hostSession must stay declared above this line.
    QString groupId = newGroup(hostSession);
    Peer host;
    Peer listener;

    // Uses EXPECT rather than ASSERT, so a failed setup is recorded while construction still
    // finishes.
    explicit Room(bool inGroup, const QString& listenerName = QStringLiteral("听众"))
        : listenerSession(SharedServer::get().signUp(listenerName))
    {
        EXPECT_EQ(host.login(hostSession), 0);
        EXPECT_EQ(listener.login(listenerSession), 0);
        if (inGroup) {
            EXPECT_EQ(host.create(groupId), 0);
            EXPECT_EQ(listener.join(groupId), 0);
        }
    }
};

} // namespace

TEST(NetIMClient, SignsInWithTheSignatureOfTheHttpLogin)
{
    const Session user = SharedServer::get().signIn(SharedServer::get().nextMobile());
    Peer peer;
    // No user is reported before a login.
    EXPECT_TRUE(peer.client.getLoginUser().isEmpty());
    ASSERT_EQ(peer.login(user), 0);
    EXPECT_EQ(peer.client.getLoginUser(), QString::number(user.uid));
    ASSERT_TRUE(peer.credentials->get().has_value());
    EXPECT_EQ(peer.credentials->get()->uid, QString::number(user.uid));
    // A second login of the same user on a client that is already signed in is refused with 1003.
    EXPECT_EQ(peer.login(user), 1003);
}

TEST(NetIMClient, AForgedSignatureIsRefused)
{
    const Session user = SharedServer::get().signUp();
    Peer peer;
    QString forged = signatureOf(user);
    // Only the last character is flipped between '0' and '1', so the forged signature differs from
    // the real one in exactly one place. An ending of "0" becomes "1", and any other ending
    // becomes "0".
    forged[forged.size() - 1] = forged.endsWith('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(peer.login(QString::number(user.uid), forged), 70003);
    EXPECT_TRUE(peer.client.getLoginUser().isEmpty());
    EXPECT_FALSE(peer.credentials->get().has_value());
}

TEST(NetIMClient, AnExpiredSignatureIsReportedToTheStatusListener)
{
    const Session user = SharedServer::get().signUp();
    Peer peer;
    const QByteArray expired =
        devserver::TxSign(devservertest::DevServerProcess::kSignSecret).sign(user.uid, QDateTime::currentSecsSinceEpoch() - 10);
    EXPECT_EQ(peer.login(QString::number(user.uid), QString::fromLatin1(expired)), 70001);
    // The status listener is called separately from the completion, so the test waits for it.
    EXPECT_TRUE(waitFor([&] { return peer.recorder.sigExpiredCount() == 1; }));
    EXPECT_TRUE(peer.client.getLoginUser().isEmpty());
}

TEST(NetIMClient, ASecondLoginElsewhereForcesTheFirstOffline)
{
    const Session user = SharedServer::get().signUp();
    Peer first;
    Peer second;
    ASSERT_EQ(first.login(user), 0);
    ASSERT_EQ(second.login(user), 0);
    // The first client learns of the forced offline through a push, not through a completion, so
    // the test polls.
    EXPECT_TRUE(waitFor([&] { return first.recorder.forceOfflineCount() == 1; }));
    EXPECT_TRUE(first.client.getLoginUser().isEmpty());
    EXPECT_FALSE(first.credentials->get().has_value());
    EXPECT_EQ(second.client.getLoginUser(), QString::number(user.uid));
    EXPECT_EQ(second.recorder.forceOfflineCount(), 0);
}

TEST(NetIMClient, GroupOperationsAnswerTheServiceCodes)
{
    Room room(/*inGroup=*/false);
    auto& [hostSession, listenerSession, groupId, host, listener] = room;

    // Service codes in order: joining a group not yet created gives 10010, creating it twice gives
    // 10025, and a non-owner creating it gives 10021. A repeat join still answers 0, a second quit
    // gives 10007, and a non-owner dismissal also gives 10007. After the dismissal, joining gives
    // 10010 again.
    EXPECT_EQ(listener.join(groupId), 10010);
    EXPECT_EQ(host.create(groupId), 0);
    EXPECT_EQ(host.create(groupId), 10025);
    EXPECT_EQ(listener.create(groupId), 10021);
    EXPECT_EQ(listener.join(groupId), 0);
    EXPECT_EQ(listener.join(groupId), 0);
    EXPECT_EQ(listener.quit(groupId), 0);
    EXPECT_EQ(listener.quit(groupId), 10007);
    EXPECT_EQ(listener.join(groupId), 0);
    EXPECT_EQ(listener.dismiss(groupId), 10007);
    EXPECT_EQ(host.dismiss(groupId), 0);
    EXPECT_EQ(listener.join(groupId), 10010);
}

TEST(NetIMClient, MembersHearJoinsLeavesAndTheDismissal)
{
    Room room(/*inGroup=*/true, QStringLiteral("小红"));
    auto& [hostSession, listenerSession, groupId, host, listener] = room;
    // The init-capture gives the lambda a reference to the binding.
    ASSERT_TRUE(waitFor([&host = host] { return host.recorder.tips().size() == 1; }));
    const auto joined = host.recorder.tips().first();
    EXPECT_EQ(joined.groupId, groupId);
    EXPECT_EQ(joined.tip, membertip::kJoin);
    ASSERT_EQ(joined.members.size(), 1);
    EXPECT_EQ(joined.members.first().member, QString::number(listenerSession.uid));
    // The tip carries the name the listener signed up with.
    EXPECT_EQ(joined.members.first().nameCard, QStringLiteral("小红"));

    ASSERT_EQ(listener.quit(groupId), 0);
    ASSERT_TRUE(waitFor([&host = host] { return host.recorder.tips().size() == 2; }));
    EXPECT_EQ(host.recorder.tips().last().tip, membertip::kQuit);

    ASSERT_EQ(listener.join(groupId), 0);
    ASSERT_EQ(host.dismiss(groupId), 0);
    // The dismissal reaches a member as a System-conversation message, not as a member tip.
    ASSERT_TRUE(listener.recorder.waitMessages(1));
    const Message notice = listener.recorder.messages().first();
    EXPECT_EQ(notice.conversationType, ConversationType::System);
    ASSERT_EQ(notice.elements.size(), 1);
    EXPECT_EQ(notice.elements.first().kind, Element::Kind::GroupSystem);
    EXPECT_EQ(notice.elements.first().groupSystemType, groupsystem::kGroupDismissed);
    EXPECT_EQ(notice.elements.first().group, groupId);
}

TEST(NetIMClient, CustomDataCarriesTheAuthenticatedSender)
{
    Room room(/*inGroup=*/true);
    auto& [hostSession, listenerSession, groupId, host, listener] = room;

    // Claims a sender name, "n", that does not belong to the listener. "u" is a plain value that
    // is checked later to pass through unchanged.
    const QByteArray data = R"({"t":"200","u":"1","n":"冒充","c":"你好"})";
    const auto sent = listener.send(groupId, data);
    ASSERT_TRUE(std::holds_alternative<Message>(sent));
    const Message& echo = std::get<Message>(sent);
    // The echo comes from the success callback, stamped with the sender and a message id.
    EXPECT_TRUE(echo.isSelf);
    EXPECT_EQ(echo.sender, QString::number(listenerSession.uid));
    EXPECT_FALSE(echo.msgId.isEmpty());

    ASSERT_TRUE(host.recorder.waitMessages(1));
    const Message received = host.recorder.messages().first();
    EXPECT_EQ(received.sender, QString::number(listenerSession.uid));
    EXPECT_FALSE(received.isSelf);
    EXPECT_EQ(received.conversationType, ConversationType::Group);
    EXPECT_EQ(received.receiver, groupId);
    // Sender and receiver see the same message id.
    EXPECT_EQ(received.msgId, echo.msgId);
    ASSERT_EQ(received.elements.size(), 1);
    EXPECT_EQ(received.elements.first().kind, Element::Kind::Custom);
    // The service writes the name from the sender's own record; the rest
    // arrives as sent.
    const QJsonObject arrived = QJsonDocument::fromJson(received.elements.first().data).object();
    EXPECT_EQ(arrived.value("t").toString(), "200");
    EXPECT_EQ(arrived.value("u").toString(), "1");
    EXPECT_EQ(arrived.value("c").toString(), QStringLiteral("你好"));
    // Only "n" is rewritten; "t", "u" and "c" arrive byte for byte as sent.
    EXPECT_NE(arrived.value("n").toString(), QStringLiteral("冒充"));
}

TEST(NetIMClient, AHundredMessagesSentAtFullSpeedArriveInOrder)
{
    Room room(/*inGroup=*/true);
    auto& [hostSession, listenerSession, groupId, host, listener] = room;

    auto conversation = host.client.getConversation(ConversationType::Group, groupId);
    for (int i = 0; i < 100; ++i) {
        Message message;
        message.elements.append(Element::makeCustom(QByteArray::number(i)));
        // Sent back to back with no callbacks, so nothing waits between sends.
        conversation->sendMessage(message, nullptr, nullptr);
    }
    ASSERT_TRUE(listener.recorder.waitMessages(100));
    const QList<Message> received = listener.recorder.messages();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(received[i].elements.first().data, QByteArray::number(i)) << "message " << i;
}

TEST(NetIMClient, CountsAndListsTheMembers)
{
    Room room(/*inGroup=*/true, QStringLiteral("丙"));
    auto& [hostSession, listenerSession, groupId, host, listener] = room;

    Handoff<QList<GroupInfo>> info;
    auto setInfo = info.setter();
    // The error callback stores an empty list, so a failure ends take() at once and then fails the
    // size check instead of timing out.
    listener.client.getGroupPublicInfo({groupId}, kGroupInfoFlagMemberNum, {}, setInfo,
                                       [setInfo](int, const QString&) { setInfo({}); });
    const auto groups = info.take();
    ASSERT_TRUE(groups && groups->size() == 1);
    // Counts both the host and the listener.
    EXPECT_EQ(groups->first().memberNum, 2u);

    Handoff<QList<MemberInfo>> list;
    auto setList = list.setter();
    host.client.getGroupMembers(groupId, kMemberFilterAll, kMemberInfoFlagsIdentifierJoinTimeNameCard, {}, 0,
                                [setList](quint64, const QList<MemberInfo>& members) { setList(members); },
                                [setList](int, const QString&) { setList({}); });
    const auto members = list.take();
    ASSERT_TRUE(members && members->size() == 2);
    // The host is listed first and the listener last.
    EXPECT_EQ(members->first().member, QString::number(hostSession.uid));
    EXPECT_EQ(members->last().nameCard, QStringLiteral("丙"));
    EXPECT_GT(members->last().joinTime, 0);
}

TEST(NetIMClient, CompletionsArriveOffTheCallingThread)
{
    Peer peer;
    Handoff<QThread*> thread;
    auto set = thread.setter();
    LoginParam param;
    param.identifier = QString::number(SharedServer::get().signUp().uid);
    // The signature is deliberately invalid; only the thread that runs the completion is checked,
    // not its code.
    param.userSig = QStringLiteral("not-a-signature");
    peer.client.login(param, [set](int) { set(QThread::currentThread()); });
    const auto where = thread.take();
    ASSERT_TRUE(where.has_value());
    EXPECT_NE(*where, QThread::currentThread());
    // The completion runs on the client's own thread, identified by its object name.
    EXPECT_EQ((*where)->objectName(), NetIMClient::kThreadName);
}

TEST(NetIMClient, WithoutALoginOperationsAnswerNotLoggedIn)
{
    Peer peer;
    // Any group operation before a login, or after a logout, answers 6014.
    EXPECT_EQ(peer.join("1"), 6014);
    const Session user = SharedServer::get().signUp();
    ASSERT_EQ(peer.login(user), 0);
    Handoff<int> out;
    peer.client.logout(out.setter());
    EXPECT_EQ(codeOf(out), 0);
    EXPECT_TRUE(peer.client.getLoginUser().isEmpty());
    EXPECT_EQ(peer.join("1"), 6014);
    Handoff<int> again;
    peer.client.logout(again.setter());
    // A second logout still answers 0.
    EXPECT_EQ(codeOf(again), 0);
}

TEST(NetIMClient, AnUnusableServerAddressFailsTheLogin)
{
    // Port 1 on loopback with no credentials object, so the connection itself fails.
    NetIMClient client(NetIMSettings{QUrl("http://127.0.0.1:1"), nullptr});
    LoginParam param;
    param.identifier = "1";
    param.userSig = "x";
    Handoff<int> done;
    client.login(param, done.setter());
    EXPECT_EQ(codeOf(done), sdk::im::netcode::kNetworkFailure);
}

// The service going down and coming back drops the link: the client signs
// in again by itself with the signature it holds (nobody was forced
// offline), so joining the kept group works again.
TEST(NetIMClient, ADroppedLinkSignsInAgainWithTheSignatureHeld)
{
    Room room(/*inGroup=*/true);
    auto& [hostSession, listenerSession, groupId, host, listener] = room;
    ASSERT_TRUE(SharedServer::get().process().restart()) << SharedServer::get().process().standardError().toStdString();

    // Join is retried until the client has reconnected and signed in again with the signature it
    // holds.
    EXPECT_TRUE(waitFor([&listener = listener, &groupId = groupId] { return listener.join(groupId) == 0; }));
    EXPECT_EQ(listener.client.getLoginUser(), QString::number(listenerSession.uid));
    EXPECT_TRUE(listener.credentials->get().has_value()) << "the audio client signs in with them";
    EXPECT_EQ(listener.recorder.forceOfflineCount(), 0);
    const auto sent = listener.send(groupId, "{}");
    EXPECT_TRUE(std::holds_alternative<Message>(sent));
    // Exactly one loss and one return of the link are reported for the restart.
    EXPECT_EQ(listener.recorder.disconnectedCount(), 1);
    EXPECT_EQ(listener.recorder.connectedCount(), 1);
}

// A service that stays down fails several attempts, each dropping its own
// link: still one loss and one return, or whoever rejoins on the return
// would rejoin once per attempt.
TEST(NetIMClient, AServiceDownForAWhileIsOneReconnection)
{
    Room room(/*inGroup=*/true);
    auto& [hostSession, listenerSession, groupId, host, listener] = room;
    // The service stays down for 1500 ms, so several reconnection attempts fail before it returns.
    ASSERT_TRUE(SharedServer::get().process().restart(/*downMs=*/1500))
        << SharedServer::get().process().standardError().toStdString();

    // Joining only works again after the first return of the link.
    ASSERT_TRUE(waitFor([&listener = listener] { return listener.recorder.connectedCount() > 0; }));
    EXPECT_TRUE(waitFor([&listener = listener, &groupId = groupId] { return listener.join(groupId) == 0; }));
    // Longer than the longest wait between attempts.
    QThread::msleep(sdk::net::ReconnectBackoff::kLongestQuickWait.count() + 500);
    // Both peers must see exactly one loss and one return, however many attempts failed.
    for (Peer* peer : {&host, &listener}) {
        EXPECT_EQ(peer->recorder.disconnectedCount(), 1);
        EXPECT_EQ(peer->recorder.connectedCount(), 1);
    }
}

#pragma once
// The instant-messaging client over the real-time service's IM hub (a
// WebSocket at /ws/im of the stand-in service; PROTOCOL.md there). The link,
// every completion and every listener call live on the client's own thread
// ("NetIMClient"), so callers move to the main queue themselves, as with the
// vendor client. Groups, members and messages are the hub's; the sender of
// every message is the one the hub authenticated. A link that drops by
// itself is signed in again with the signature held, after the waits of
// net::ReconnectBackoff, until it is back; the hub left the user's groups
// meanwhile, so they are joined again by whoever joined them. A kick
// (signed in elsewhere), an expired or refused signature and a logout end
// the sign-in and are never retried.
#include "platform/Scheduler.h"
#include "sdk/im/IMClient.h"
#include "sdk/net/RealtimeServer.h"

#include <memory>

namespace sdk::im {

// Codes of the networked client: the service's (code::), and its own.
namespace netcode {
using namespace code;
// The hub could not be reached, the link dropped, or no reply came in time.
constexpr int kNetworkFailure = 6012;
} // namespace netcode

struct NetIMSettings {
    // ws://HOST:PORT of the real-time service (see sdk::net::realtimeServerUrl).
    QUrl serverUrl;
    // Filled at each successful login and cleared when it ends, for the
    // audio client that signs in with the same identity. Optional.
    std::shared_ptr<net::SessionCredentials> credentials;
    // Where the waits before signing in again run: null for the client's
    // own thread; a test gives its ManualTime, which is also the clock the
    // outage is measured on (platform::Clock::shared()).
    platform::Scheduler* retryScheduler = nullptr;
};

class NetIMClient final : public IMClient {
public:
    static constexpr const char* kThreadName = "NetIMClient";

    explicit NetIMClient(NetIMSettings settings);
    ~NetIMClient() override;

    NetIMClient(const NetIMClient&) = delete;
    NetIMClient& operator=(const NetIMClient&) = delete;

    int initSdk(int sdkAppId, const QString& accountType) override;
    void setLogLevel(int level) override;
    void setLogListenerLevel(int level) override;
    void login(const LoginParam& param, Completion completion) override;
    void logout(Completion completion) override;
    QString getLoginUser() const override;
    void createGroup(const CreateGroupParam& param, Completion completion) override;
    void joinGroup(const QString& groupId, const QString& requestMessage, Completion completion) override;
    void quitGroup(const QString& groupId, Completion completion) override;
    void deleteGroup(const QString& groupId, Completion completion) override;
    void getGroupPublicInfo(const QList<QString>& groupIds, quint64 flags, const QList<QString>& customFields,
                            GroupInfoSuccess success, Failure failure) override;
    void getGroupMembers(const QString& groupId, quint32 filter, quint64 flags, const QList<QString>& customFields,
                         quint64 nextSeq, MemberListSuccess success, Failure failure) override;
    std::shared_ptr<Conversation> getConversation(ConversationType type, const QString& receiver) override;
    void setMessageListener(MessageListener* listener) override;
    void setUserStatusListener(UserStatusListener* listener) override;
    void setConnectionListener(ConnectionListener* listener) override;
    void setGroupEventListener(GroupEventListener* listener) override;
    void setGroupMemberListener(GroupMemberListener* listener) override;

    class Engine;

private:
    std::shared_ptr<Engine> m_engine;
};

} // namespace sdk::im

#pragma once
// The in-process stand-in of the instant-messaging client. Clients made on
// one FakeIMService see one another: groups, members and messages are
// shared, as on the real service. Every completion and listener call runs
// on the client's own serial queue (label "FakeIMClient"), as the real
// client answers on threads of its own. Tests can script the next answer
// of any operation and inject service events.
#include "sdk/im/IMClient.h"

#include "platform/SerialQueue.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace sdk::im {

class FakeIMClient;

class FakeIMService {
public:
    // The signature the service accepts for a user; by default any
    // non-empty text.
    using SignatureCheck = std::function<bool(const QString& uid, const QString& signature)>;

    void setSignatureCheck(SignatureCheck check);
    bool groupExists(const QString& groupId) const;
    QList<QString> groupMembers(const QString& groupId) const;
    QString groupOwner(const QString& groupId) const;
    QString groupType(const QString& groupId) const;
    // As a service that went down and came back: the groups stay, with
    // their owners; nobody is a member any more.
    void forgetMembers();

private:
    friend class FakeIMClient;
    struct Group {
        QString type;
        QString name;
        QString owner;
        std::map<QString, qint64> members; // id -> join time
    };

    mutable std::mutex m_mutex;
    SignatureCheck m_signatureCheck;
    QHash<QString, Group> m_groups;
    QList<FakeIMClient*> m_clients;
    quint64 m_lastMessageSeq = 0;
};

class FakeIMClient final : public IMClient {
public:
    enum class Op { Login, Logout, CreateGroup, JoinGroup, QuitGroup, DeleteGroup, GroupInfo, GroupMembers, Send };

    explicit FakeIMClient(std::shared_ptr<FakeIMService> service);
    ~FakeIMClient() override;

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

    // Scripting: the next call of the operation answers this code (and
    // does nothing else) instead of acting on the service.
    void failNext(Op op, int code);

    // Service events, delivered on the client's queue.
    void deliverIncoming(const QList<Message>& messages);
    void simulateForceOffline();
    void simulateUserSigExpired();
    void simulateMemberUpdate(const QString& groupId, int tipType, const QList<MemberInfo>& members);
    // The link dropped by itself, and came back signed in again.
    void simulateLinkLost();
    void simulateReconnected();

    // Waits until everything queued on the client's queue has run.
    void waitIdle();

    // What the client was told, for tests.
    int initCount() const;
    int lastSdkAppId() const;
    QString lastAccountType() const;
    LoginParam lastLoginParam() const;
    int logLevel() const;
    QList<QString> sentGroupIds() const; // receivers of sends attempted, in order
    QList<QList<QString>> groupInfoQueries() const;
    QString groupOfLastMembersQuery() const;
    quint64 lastMembersQuerySeq() const;

private:
    class FakeConversation;
    friend class FakeConversation;

    std::optional<int> takeScripted(Op op);
    void post(std::function<void()> task);
    // Answers the completion on the client's queue.
    void complete(Completion completion, int result);
    template<typename Listener>
    void setListener(Listener*& field, Listener* listener)
    {
        std::lock_guard lock(m_listenerMutex);
        field = listener;
    }
    // Runs the call on the client's queue under the listener lock.
    void notifyListeners(std::function<void()> call);
    void sendFrom(ConversationType type, const QString& receiver, const Message& message,
                  std::function<void(const Message&)> success, Failure failure);
    void notifyMembers(const QString& groupId, const QString& except, int tipType, const QList<MemberInfo>& members);

    std::shared_ptr<FakeIMService> m_service;
    mutable std::mutex m_mutex;
    QString m_user;
    int m_initCount = 0;
    int m_sdkAppId = 0;
    QString m_accountType;
    LoginParam m_lastLogin;
    int m_logLevel = -1;
    QList<QString> m_sentGroupIds;
    QList<QList<QString>> m_groupInfoQueries;
    QString m_lastMembersGroup;
    quint64 m_lastMembersSeq = 0;
    std::map<Op, std::deque<int>> m_scripted;

    // Listener calls are made under this lock, so a listener that
    // unregisters waits for a call in progress.
    std::recursive_mutex m_listenerMutex;
    MessageListener* m_messageListener = nullptr;
    UserStatusListener* m_userStatusListener = nullptr;
    ConnectionListener* m_connectionListener = nullptr;
    GroupEventListener* m_groupEventListener = nullptr;
    GroupMemberListener* m_groupMemberListener = nullptr;

    // Declared last: destroyed first, so queued tasks still see the fields.
    platform::SerialQueue m_queue{QStringLiteral("FakeIMClient")};
};

} // namespace sdk::im

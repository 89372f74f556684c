/*
 * Keeps an in-process messaging service that several clients share. FakeIMService holds groups, a
 * message sequence and the live clients under one mutex, and each FakeIMClient registers itself
 * there for its lifetime. Each client operation checks and changes the shared state under the
 * service lock, then hands its completion, results and listener callbacks to that client's queue
 * through post. failNext queues result codes that the next calls of an operation return before any
 * check. The service mutex is taken before any client's m_mutex, never the other way round.
 */
#include "sdk/im/FakeIMClient.h"

#include <QDateTime>

namespace sdk::im {

// login passes identifier and userSig to this check; with none set, any non-empty pair is
// accepted.
void FakeIMService::setSignatureCheck(SignatureCheck check)
{
    std::lock_guard lock(m_mutex);
    m_signatureCheck = std::move(check);
}

bool FakeIMService::groupExists(const QString& groupId) const
{
    std::lock_guard lock(m_mutex);
    return m_groups.contains(groupId);
}

// Ids come in the members map's key order; an unknown group gives an empty list.
QList<QString> FakeIMService::groupMembers(const QString& groupId) const
{
    std::lock_guard lock(m_mutex);
    QList<QString> ids;
    auto it = m_groups.constFind(groupId);
    if (it != m_groups.constEnd())
        for (const auto& [id, joined] : it->members)
            ids.append(id);
    return ids;
}

QString FakeIMService::groupOwner(const QString& groupId) const
{
    std::lock_guard lock(m_mutex);
    // An unknown group yields a default-constructed Group, so its default owner is returned.
    return m_groups.value(groupId).owner;
}

// Groups and owners stay, so an owner calling createGroup on its kept group becomes a member
// again.
void FakeIMService::forgetMembers()
{
    std::lock_guard lock(m_mutex);
    for (Group& group : m_groups)
        group.members.clear();
}

QString FakeIMService::groupType(const QString& groupId) const
{
    std::lock_guard lock(m_mutex);
    return m_groups.value(groupId).type;
}

// Holds a raw client pointer and forwards every send to sendFrom, so it must not outlive its
// client.
class FakeIMClient::FakeConversation final : public Conversation {
public:
    FakeConversation(FakeIMClient* client, ConversationType type, QString receiver)
        : m_client(client), m_type(type), m_receiver(std::move(receiver))
    {
    }
    ConversationType type() const override { return m_type; }
    QString receiver() const override { return m_receiver; }
    void sendMessage(const Message& message, std::function<void(const Message&)> success, Failure failure) override
    {
        m_client->sendFrom(m_type, m_receiver, message, std::move(success), std::move(failure));
    }

private:
    FakeIMClient* m_client;
    ConversationType m_type;
    QString m_receiver;
};

// Registration lets other clients deliver messages and notices to this one until the destructor
// removes it.
FakeIMClient::FakeIMClient(std::shared_ptr<FakeIMService> service)
    : m_service(std::move(service))
{
    std::lock_guard lock(m_service->m_mutex);
    m_service->m_clients.append(this);
}

FakeIMClient::~FakeIMClient()
{
    std::lock_guard lock(m_service->m_mutex);
    m_service->m_clients.removeAll(this);
}

// Every call counts and overwrites the stored app id and account type; the result is always 0.
int FakeIMClient::initSdk(int sdkAppId, const QString& accountType)
{
    std::lock_guard lock(m_mutex);
    ++m_initCount;
    m_sdkAppId = sdkAppId;
    m_accountType = accountType;
    return 0;
}

void FakeIMClient::setLogLevel(int level)
{
    std::lock_guard lock(m_mutex);
    m_logLevel = level;
}

void FakeIMClient::setLogListenerLevel(int) {}

// Consumes the oldest queued code for op: after failNext(Login, 7) twice, the next two logins
// complete with 7 and the third is checked normally.
std::optional<int> FakeIMClient::takeScripted(Op op)
{
    std::lock_guard lock(m_mutex);
    auto it = m_scripted.find(op);
    if (it == m_scripted.end() || it->second.empty())
        return std::nullopt;
    int code = it->second.front();
    it->second.pop_front();
    return code;
}

void FakeIMClient::failNext(Op op, int code)
{
    std::lock_guard lock(m_mutex);
    m_scripted[op].push_back(code);
}

void FakeIMClient::post(std::function<void()> task)
{
    m_queue.async(std::move(task));
}

void FakeIMClient::waitIdle()
{
    m_queue.sync([] {});
}

// The completion may be empty; it runs later on the queue with the captured result.
void FakeIMClient::complete(Completion completion, int result)
{
    post([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

// A scripted code wins; otherwise an empty identifier or userSig fails with kSignatureInvalid
// before the service is consulted.
void FakeIMClient::login(const LoginParam& param, Completion completion)
{
    auto scripted = takeScripted(Op::Login);
    int result = code::kOk;
    if (scripted) {
        result = *scripted;
    } else if (param.identifier.isEmpty() || param.userSig.isEmpty()) {
        result = code::kSignatureInvalid;
    } else {
        QList<FakeIMClient*> displaced;
        {
            std::lock_guard serviceLock(m_service->m_mutex);
            if (m_service->m_signatureCheck && !m_service->m_signatureCheck(param.identifier, param.userSig))
                result = code::kSignatureInvalid;
            if (result == code::kOk) {
                std::lock_guard lock(m_mutex);
                // Signing in again as the same identifier reports kAlreadySignedIn, keeps the
                // user, and skips displacing others.
                if (m_user == param.identifier)
                    result = code::kAlreadySignedIn;
                m_user = param.identifier;
            }
            if (result == code::kOk) {
                // The same account signed in elsewhere is put offline.
                for (FakeIMClient* other : m_service->m_clients)
                    if (other != this && other->getLoginUser() == param.identifier) {
                        std::lock_guard otherLock(other->m_mutex);
                        other->m_user.clear();
                        displaced.append(other);
                    }
                for (FakeIMClient* other : displaced)
                    other->simulateForceOffline();
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // Recorded for every call, including scripted and refused ones.
        m_lastLogin = param;
    }
    complete(std::move(completion), result);
}

void FakeIMClient::logout(Completion completion)
{
    // Only a kOk result clears the user, so a scripted failure leaves the client signed in.
    int result = takeScripted(Op::Logout).value_or(code::kOk);
    if (result == code::kOk) {
        std::lock_guard lock(m_mutex);
        m_user.clear();
    }
    complete(std::move(completion), result);
}

QString FakeIMClient::getLoginUser() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void FakeIMClient::createGroup(const CreateGroupParam& param, Completion completion)
{
    int result = code::kOk;
    if (auto scripted = takeScripted(Op::CreateGroup)) {
        result = *scripted;
    } else {
        const QString me = getLoginUser();
        std::lock_guard serviceLock(m_service->m_mutex);
        auto it = m_service->m_groups.find(param.groupId);
        if (me.isEmpty())
            result = code::kNotSignedIn;
        else if (it != m_service->m_groups.end()) {
            // Both outcomes are failures: kGroupIdUsedBySelf for the caller's own group,
            // kGroupIdUsedByOther otherwise.
            result = it->owner == me ? code::kGroupIdUsedBySelf : code::kGroupIdUsedByOther;
            // The owner coming back to the group it kept is a member again.
            if (it->owner == me && !it->members.count(me))
                it->members[me] = QDateTime::currentSecsSinceEpoch();
        } else {
            FakeIMService::Group group;
            group.type = param.groupType;
            group.name = param.groupName;
            group.owner = me;
            group.members[me] = QDateTime::currentSecsSinceEpoch();
            // Listed members join with the creator; a repeated id, or the creator listed again,
            // stays one map entry.
            for (const QString& member : param.members)
                group.members[member] = QDateTime::currentSecsSinceEpoch();
            m_service->m_groups.insert(param.groupId, group);
        }
    }
    complete(std::move(completion), result);
}

// The second argument is ignored.
void FakeIMClient::joinGroup(const QString& groupId, const QString&, Completion completion)
{
    int result = code::kOk;
    const QString me = getLoginUser();
    if (auto scripted = takeScripted(Op::JoinGroup)) {
        result = *scripted;
    } else {
        std::lock_guard serviceLock(m_service->m_mutex);
        auto it = m_service->m_groups.find(groupId);
        if (me.isEmpty())
            result = code::kNotSignedIn;
        else if (it == m_service->m_groups.end())
            result = code::kGroupNotFound;
        else if (it->members.count(me))
            result = code::kAlreadyGroupMember;
        else
            it->members[me] = QDateTime::currentSecsSinceEpoch();
    }
    // notifyMembers takes the service lock itself, so it runs after that block's lock is released;
    // the joiner is excluded from the tip.
    if (result == code::kOk)
        notifyMembers(groupId, me, membertip::kJoin, {MemberInfo{me, QDateTime::currentSecsSinceEpoch(), {}}});
    complete(std::move(completion), result);
}

void FakeIMClient::quitGroup(const QString& groupId, Completion completion)
{
    int result = code::kOk;
    const QString me = getLoginUser();
    if (auto scripted = takeScripted(Op::QuitGroup)) {
        result = *scripted;
    } else {
        std::lock_guard serviceLock(m_service->m_mutex);
        auto it = m_service->m_groups.find(groupId);
        if (it == m_service->m_groups.end())
            result = code::kGroupNotFound;
        else if (!it->members.count(me))
            result = code::kNotAllowed;
        else
            it->members.erase(me);
    }
    // The quitter was erased first, so only the remaining signed-in members get the tip.
    if (result == code::kOk)
        notifyMembers(groupId, me, membertip::kQuit, {MemberInfo{me, 0, {}}});
    complete(std::move(completion), result);
}

// Only the owner may delete; recipients are gathered before the erase because the member list goes
// with the group.
void FakeIMClient::deleteGroup(const QString& groupId, Completion completion)
{
    int result = code::kOk;
    QList<FakeIMClient*> toTell;
    if (auto scripted = takeScripted(Op::DeleteGroup)) {
        result = *scripted;
    } else {
        const QString me = getLoginUser();
        std::lock_guard serviceLock(m_service->m_mutex);
        auto it = m_service->m_groups.find(groupId);
        if (it == m_service->m_groups.end()) {
            result = code::kGroupNotFound;
        } else if (it->owner != me) {
            result = code::kNotAllowed;
        } else {
            for (FakeIMClient* client : m_service->m_clients)
                if (it->members.count(client->getLoginUser()))
                    toTell.append(client);
            m_service->m_groups.erase(it);
            Message notice;
            // Chat and system messages share one sequence, so ids stay unique across both, e.g.
            // sys-3 followed by msg-4.
            notice.msgId = QStringLiteral("sys-%1").arg(++m_service->m_lastMessageSeq);
            notice.timestamp = QDateTime::currentDateTimeUtc();
            notice.conversationType = ConversationType::System;
            notice.elements.append(Element::makeGroupSystem(groupsystem::kGroupDismissed, groupId));
            for (FakeIMClient* client : toTell)
                client->deliverIncoming({notice});
        }
    }
    complete(std::move(completion), result);
}

void FakeIMClient::getGroupPublicInfo(const QList<QString>& groupIds, quint64, const QList<QString>&,
                                      GroupInfoSuccess success, Failure failure)
{
    {
        std::lock_guard lock(m_mutex);
        // Each query is recorded, even when a scripted failure follows.
        m_groupInfoQueries.append(groupIds);
    }
    auto scripted = takeScripted(Op::GroupInfo);
    QList<GroupInfo> infos;
    if (!scripted) {
        std::lock_guard serviceLock(m_service->m_mutex);
        // Unknown ids are skipped; each reported group carries its member count taken now, not
        // when the callback runs.
        for (const QString& id : groupIds) {
            auto it = m_service->m_groups.constFind(id);
            if (it != m_service->m_groups.constEnd())
                infos.append(GroupInfo{id, quint32(it->members.size())});
        }
    }
    post([=] {
        if (scripted) {
            if (failure)
                failure(*scripted, QStringLiteral("scripted failure"));
        } else if (success) {
            success(infos);
        }
    });
}

// The paging and filter arguments are not applied: every member comes back in one reply whose
// first value is 0, and nextSeq is only recorded.
void FakeIMClient::getGroupMembers(const QString& groupId, quint32, quint64, const QList<QString>&, quint64 nextSeq,
                                   MemberListSuccess success, Failure failure)
{
    {
        std::lock_guard lock(m_mutex);
        m_lastMembersGroup = groupId;
        m_lastMembersSeq = nextSeq;
    }
    std::optional<int> result = takeScripted(Op::GroupMembers);
    QList<MemberInfo> members;
    if (!result) {
        std::lock_guard serviceLock(m_service->m_mutex);
        auto it = m_service->m_groups.constFind(groupId);
        if (it == m_service->m_groups.constEnd())
            result = code::kGroupNotFound;
        else
            for (const auto& [id, joined] : it->members)
                members.append(MemberInfo{id, joined, {}});
    }
    post([=] {
        if (result) {
            if (failure)
                failure(*result, QStringLiteral("group members unavailable"));
        } else if (success) {
            success(0, members);
        }
    });
}

// Each call makes a new conversation bound to this client.
std::shared_ptr<Conversation> FakeIMClient::getConversation(ConversationType type, const QString& receiver)
{
    return std::make_shared<FakeConversation>(this, type, receiver);
}

void FakeIMClient::sendFrom(ConversationType type, const QString& receiver, const Message& message,
                            std::function<void(const Message&)> success, Failure failure)
{
    const QString me = getLoginUser();
    {
        std::lock_guard lock(m_mutex);
        // Every send records its receiver here, including one-to-one and refused sends.
        m_sentGroupIds.append(receiver);
    }
    std::optional<int> result = takeScripted(Op::Send);
    Message sent = message;
    QList<FakeIMClient*> recipients;
    if (!result) {
        std::lock_guard serviceLock(m_service->m_mutex);
        if (me.isEmpty()) {
            result = code::kNotSignedIn;
        } else if (type == ConversationType::Group) {
            auto it = m_service->m_groups.constFind(receiver);
            if (it == m_service->m_groups.constEnd())
                result = code::kGroupNotFound;
            else if (!it->members.count(me))
                result = code::kNotAllowed;
            else
                for (FakeIMClient* client : m_service->m_clients)
                    if (client != this && it->members.count(client->getLoginUser()))
                        recipients.append(client);
        } else {
            // A one-to-one send succeeds even when no client is signed in as the receiver.
            for (FakeIMClient* client : m_service->m_clients)
                if (client != this && client->getLoginUser() == receiver)
                    recipients.append(client);
        }
        if (!result) {
            // The service stamps the sender with the signed-in account.
            sent.msgId = QStringLiteral("msg-%1").arg(++m_service->m_lastMessageSeq);
            sent.timestamp = QDateTime::currentDateTimeUtc();
            sent.sender = me;
            sent.conversationType = type;
            sent.receiver = receiver;
            Message incoming = sent;
            incoming.isSelf = false;
            if (type == ConversationType::C2C)
                incoming.receiver = me; // a one-to-one message is filed under its sender
            for (FakeIMClient* client : recipients)
                client->deliverIncoming({incoming});
        }
    }
    // The sender's copy is flagged as its own; the failure path never uses it.
    sent.isSelf = true;
    post([=] {
        if (result) {
            if (failure)
                failure(*result, QStringLiteral("send refused"));
        } else if (success) {
            success(sent);
        }
    });
}

// An unknown or deleted group tells nobody; clients signed in as except are skipped.
void FakeIMClient::notifyMembers(const QString& groupId, const QString& except, int tipType,
                                 const QList<MemberInfo>& members)
{
    std::lock_guard serviceLock(m_service->m_mutex);
    auto it = m_service->m_groups.constFind(groupId);
    if (it == m_service->m_groups.constEnd())
        return;
    for (FakeIMClient* client : m_service->m_clients) {
        const QString user = client->getLoginUser();
        if (user != except && it->members.count(user))
            client->simulateMemberUpdate(groupId, tipType, members);
    }
}

void FakeIMClient::setMessageListener(MessageListener* listener)
{
    setListener(m_messageListener, listener);
}

void FakeIMClient::setUserStatusListener(UserStatusListener* listener)
{
    setListener(m_userStatusListener, listener);
}

void FakeIMClient::setConnectionListener(ConnectionListener* listener)
{
    setListener(m_connectionListener, listener);
}

void FakeIMClient::setGroupEventListener(GroupEventListener* listener)
{
    setListener(m_groupEventListener, listener);
}

void FakeIMClient::setGroupMemberListener(GroupMemberListener* listener)
{
    setListener(m_groupMemberListener, listener);
}

// Every listener callback runs on the client's queue with m_listenerMutex held around the call.
void FakeIMClient::notifyListeners(std::function<void()> call)
{
    post([this, call = std::move(call)] {
        std::lock_guard lock(m_listenerMutex);
        call();
    });
}

// Messages are dropped when no message listener is set at delivery time.
void FakeIMClient::deliverIncoming(const QList<Message>& messages)
{
    notifyListeners([this, messages] {
        if (m_messageListener)
            m_messageListener->onNewMessage(messages);
    });
}

void FakeIMClient::simulateForceOffline()
{
    notifyListeners([this] {
        if (m_userStatusListener)
            m_userStatusListener->onForceOffline();
    });
}

void FakeIMClient::simulateUserSigExpired()
{
    notifyListeners([this] {
        if (m_userStatusListener)
            m_userStatusListener->onUserSigExpired();
    });
}

void FakeIMClient::simulateMemberUpdate(const QString& groupId, int tipType, const QList<MemberInfo>& members)
{
    notifyListeners([this, groupId, tipType, members] {
        if (m_groupMemberListener)
            m_groupMemberListener->onMemberUpdate(groupId, tipType, members);
    });
}

// What the networked client reports for a link that dropped.
constexpr int kLinkDroppedCode = 6012;

// Reports the link loss with kLinkDroppedCode through the connection listener.
void FakeIMClient::simulateLinkLost()
{
    notifyListeners([this] {
        if (m_connectionListener)
            m_connectionListener->onDisconnected(kLinkDroppedCode, QStringLiteral("link closed"));
    });
}

void FakeIMClient::simulateReconnected()
{
    notifyListeners([this] {
        if (m_connectionListener)
            m_connectionListener->onConnected();
    });
}

// Each accessor below reads its field under m_mutex and returns a copy.
int FakeIMClient::initCount() const
{
    std::lock_guard lock(m_mutex);
    return m_initCount;
}

int FakeIMClient::lastSdkAppId() const
{
    std::lock_guard lock(m_mutex);
    return m_sdkAppId;
}

QString FakeIMClient::lastAccountType() const
{
    std::lock_guard lock(m_mutex);
    return m_accountType;
}

LoginParam FakeIMClient::lastLoginParam() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLogin;
}

int FakeIMClient::logLevel() const
{
    std::lock_guard lock(m_mutex);
    return m_logLevel;
}

QList<QString> FakeIMClient::sentGroupIds() const
{
    std::lock_guard lock(m_mutex);
    return m_sentGroupIds;
}

QList<QList<QString>> FakeIMClient::groupInfoQueries() const
{
    std::lock_guard lock(m_mutex);
    return m_groupInfoQueries;
}

QString FakeIMClient::groupOfLastMembersQuery() const
{
    std::lock_guard lock(m_mutex);
    return m_lastMembersGroup;
}

quint64 FakeIMClient::lastMembersQuerySeq() const
{
    std::lock_guard lock(m_mutex);
    return m_lastMembersSeq;
}

} // namespace sdk::im

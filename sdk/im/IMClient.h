#pragma once
// The instant-messaging service client as the room layer uses it. Every
// completion and listener call arrives on a thread of the client's own
// choosing; callers move to the main queue themselves.
#include "sdk/im/IMTypes.h"

#include <functional>
#include <memory>

namespace sdk::im {

using Completion = std::function<void(int code)>;
using Failure = std::function<void(int code, const QString& message)>;
using GroupInfoSuccess = std::function<void(const QList<GroupInfo>& groups)>;
using MemberListSuccess = std::function<void(quint64 nextSeq, const QList<MemberInfo>& members)>;

class MessageListener {
public:
    virtual ~MessageListener() = default;
    virtual void onNewMessage(const QList<Message>& messages) = 0;
};

class UserStatusListener {
public:
    virtual ~UserStatusListener() = default;
    virtual void onForceOffline() = 0;
    virtual void onUserSigExpired() = 0;
};

class ConnectionListener {
public:
    virtual ~ConnectionListener() = default;
    virtual void onConnected() {}
    virtual void onDisconnected(int code, const QString& message) {}
};

class GroupEventListener {
public:
    virtual ~GroupEventListener() = default;
    virtual void onGroupEvent(const QString& groupId, int eventType) {}
};

class GroupMemberListener {
public:
    virtual ~GroupMemberListener() = default;
    virtual void onMemberUpdate(const QString& groupId, int tipType, const QList<MemberInfo>& members) = 0;
};

// A conversation with one peer or one group; messages go out through it.
class Conversation {
public:
    virtual ~Conversation() = default;
    virtual ConversationType type() const = 0;
    virtual QString receiver() const = 0;
    // On success the message comes back as the client stamped it (id,
    // time, sender, own flag).
    virtual void sendMessage(const Message& message,
                             std::function<void(const Message& sent)> success, Failure failure) = 0;
};

class IMClient {
public:
    virtual ~IMClient() = default;

    virtual int initSdk(int sdkAppId, const QString& accountType) = 0;
    virtual void setLogLevel(int level) = 0;
    virtual void setLogListenerLevel(int level) = 0;

    virtual void login(const LoginParam& param, Completion completion) = 0;
    virtual void logout(Completion completion) = 0;
    // The user id of the signed-in user; empty when nobody is signed in.
    virtual QString getLoginUser() const = 0;

    virtual void createGroup(const CreateGroupParam& param, Completion completion) = 0;
    virtual void joinGroup(const QString& groupId, const QString& requestMessage, Completion completion) = 0;
    virtual void quitGroup(const QString& groupId, Completion completion) = 0;
    virtual void deleteGroup(const QString& groupId, Completion completion) = 0;
    virtual void getGroupPublicInfo(const QList<QString>& groupIds, quint64 flags,
                                    const QList<QString>& customFields,
                                    GroupInfoSuccess success, Failure failure) = 0;
    virtual void getGroupMembers(const QString& groupId, quint32 filter, quint64 flags,
                                 const QList<QString>& customFields, quint64 nextSeq,
                                 MemberListSuccess success, Failure failure) = 0;

    virtual std::shared_ptr<Conversation> getConversation(ConversationType type, const QString& receiver) = 0;

    // Listeners are not owned; a listener unregisters (passes nullptr)
    // before it goes away.
    virtual void setMessageListener(MessageListener* listener) = 0;
    virtual void setUserStatusListener(UserStatusListener* listener) = 0;
    virtual void setConnectionListener(ConnectionListener* listener) = 0;
    virtual void setGroupEventListener(GroupEventListener* listener) = 0;
    virtual void setGroupMemberListener(GroupMemberListener* listener) = 0;
};

} // namespace sdk::im

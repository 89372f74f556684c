/*
 * Implements the messaging manager on top of the messaging client. It registers itself as the
 * client's message, connection and user-status listener. Sign-in state is kept under m_stateMutex,
 * while the current group id, host flag and chat conversation live in atomics. Text or custom
 * elements are sent into that conversation. Incoming batches and the manager's own sent messages
 * both go through onHandleNewMessage: each is converted on the serial queue into BMIMMessage
 * records filtered to the current group, then fanned out to delegates on the main thread. Status
 * events take the same fanOut path without conversion. Every deferred callback holds a weak copy
 * of m_lifetime and does nothing once the manager is gone.
 */
#include "realtime/BMIMManagerImp.h"

#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

namespace im = sdk::im;

BMIMManagerImp::BMIMManagerImp(std::shared_ptr<im::IMClient> client)
    : m_client(std::move(client))
{
    m_client->setLogLevel(0);
    m_client->setLogListenerLevel(0);
    // The manager registers itself, so the client calls into it from the client's own thread; the
    // destructor must clear all three registrations.
    m_client->setMessageListener(this);
    m_client->setConnectionListener(this);
    m_client->setUserStatusListener(this);
}

BMIMManagerImp::~BMIMManagerImp()
{
    // Cleared first so the client makes no further listener calls into a manager being destroyed;
    // work already queued is stopped by the m_lifetime check instead.
    m_client->setMessageListener(nullptr);
    m_client->setConnectionListener(nullptr);
    m_client->setUserStatusListener(nullptr);
}

int BMIMManagerImp::initIm(int appID, const QString& accountType)
{
    {
        // Stored under the lock so that login, from any thread, builds its parameters from a
        // matching application id and account type.
        std::lock_guard lock(m_stateMutex);
        m_appID = appID;
        m_accountType = accountType;
    }
    // The client's result is returned unchanged; the stored values stay even when it fails.
    return m_client->initSdk(appID, accountType);
}

void BMIMManagerImp::login(const QString& uid, const QString& token, std::function<void(int)> cb)
{
    im::LoginParam param;
    {
        // The uid is both kept and sent as the identifier; the application id goes out both as a
        // number and as decimal text, e.g. 42 and "42".
        std::lock_guard lock(m_stateMutex);
        m_uid = uid;
        param.userSig = token;
        param.accountType = m_accountType;
        param.identifier = uid;
        param.appidAt3rd = QString::number(m_appID);
        param.sdkAppId = m_appID;
    }
    // Only whether a signature is present is logged, never the token itself.
    spdlog::info("【IM】login uid={} signature {}", uid.toStdString(), token.isEmpty() ? "absent" : "present");
    // cb runs on whatever thread the client answers on, with the client's code; a non-zero code is
    // logged first.
    m_client->login(param, [cb](int code) {
        if (code != 0)
            spdlog::warn("【IM】login failed code={}", code);
        if (cb)
            cb(code);
    });
}

void BMIMManagerImp::logout(std::function<void(int)> cb)
{
    {
        // Cleared before the client answers, so uid(), accountType() and appID() read empty or 0
        // whatever the logout result.
        std::lock_guard lock(m_stateMutex);
        m_uid.clear();
        m_accountType.clear();
        m_appID = 0;
    }
    // Without a group id, convert drops every group message and getGroupMembers returns without
    // calling back.
    m_groupId.store(nullptr);
    m_client->logout([cb](int code) {
        if (cb)
            cb(code);
    });
}

void BMIMManagerImp::setGroupId(const QString& groupId)
{
    // A fresh immutable string is swapped in whole, so readers on other threads see either the old
    // id or the new one, never a mix.
    m_groupId.store(std::make_shared<const QString>(groupId));
}

QString BMIMManagerImp::groupId() const
{
    auto id = m_groupId.load();
    // No group reads as an empty string, which convert and getGroupMembers treat as no group.
    return id ? *id : QString();
}

void BMIMManagerImp::fetchConversation()
{
    // The group id is read now, so a setGroupId made since the request went out decides which
    // conversation is stored.
    m_chatRoomConversation.store(m_client->getConversation(im::ConversationType::Group, groupId()));
}

void BMIMManagerImp::createRoom(const QString& groupId, std::function<void(int)> cb)
{
    // The host flag and group id are set before the request, so exitRoom picks delete over quit
    // even while creation is still pending.
    m_isHost = true;
    setGroupId(groupId);
    im::CreateGroupParam param;
    param.groupType = QString::fromLatin1(im::kGroupTypeAVChatRoom);
    param.groupName = groupId;
    param.groupId = groupId;
    // The client may answer after the manager is gone; then the conversation is left alone, but cb
    // still runs.
    std::weak_ptr<char> alive = m_lifetime;
    m_client->createGroup(param, [this, alive, cb, groupId](int code) {
        // A host whose group exists already still sends into it.
        if (!alive.expired())
            fetchConversation();
        spdlog::info("【IM】create group {} code={}", groupId.toStdString(), code);
        if (cb)
            cb(code);
    });
}

void BMIMManagerImp::enterRoom(const QString& groupId, std::function<void(int)> cb)
{
    m_isHost = false;
    setGroupId(groupId);
    std::weak_ptr<char> alive = m_lifetime;
    m_client->joinGroup(groupId, QString(), [this, alive, cb, groupId](int code) {
        // A listener gets a conversation only on success, so a failed join leaves send without a
        // conversation.
        if (code == 0 && !alive.expired())
            fetchConversation();
        spdlog::info("【IM】join group {} code={}", groupId.toStdString(), code);
        if (cb)
            cb(code);
    });
}

void BMIMManagerImp::exitRoom()
{
    const QString id = groupId();
    // Neither request waits for an answer, and m_groupId stays set.
    if (m_isHost)
        m_client->deleteGroup(id, nullptr);
    else
        m_client->quitGroup(id, nullptr);
    // With the conversation dropped, send returns at once from now on.
    m_chatRoomConversation.store(nullptr);
}

void BMIMManagerImp::send(const im::Element& element)
{
    // Loaded once, so a concurrent exitRoom cannot swap it out mid-send; without a conversation
    // the element is dropped silently.
    auto conversation = m_chatRoomConversation.load();
    if (!conversation)
        return;
    im::Message message;
    message.elements.append(element);
    std::weak_ptr<char> alive = m_lifetime;
    // The copy the client hands back after sending goes through the same conversion as incoming
    // batches; a failure is only logged and reaches no caller.
    conversation->sendMessage(
        message,
        [this, alive](const im::Message& sent) {
            // Local echo: our own delegates hear the message the way
            // everybody else does.
            if (!alive.expired())
                onHandleNewMessage({sent});
        },
        [](int code, const QString&) { spdlog::warn("【IM】send failed code={}", code); });
}

void BMIMManagerImp::sendMessage(const QString& text)
{
    // Empty text is never sent; the same holds for empty custom data below.
    if (text.isEmpty())
        return;
    send(im::Element::makeText(text));
}

void BMIMManagerImp::sendCumtomMessage(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    send(im::Element::makeCustom(data));
}

void BMIMManagerImp::groupOnlineNumber(std::function<void(int)> completion)
{
    // Only the member-count field of the current group is asked for. On success the first returned
    // group's count is passed on, and an empty list calls no completion. A failure reports 0.
    m_client->getGroupPublicInfo(
        {groupId()}, im::kGroupInfoFlagMemberNum, {},
        [completion](const QList<im::GroupInfo>& groups) {
            if (!groups.isEmpty() && completion)
                completion(int(groups.first().memberNum));
        },
        [completion](int code, const QString&) {
            spdlog::warn("【IM】member count failed code={}", code);
            if (completion)
                completion(0);
        });
}

void BMIMManagerImp::getGroupMembers(quint64 nextSeq, im::MemberListSuccess succ, im::Failure fail)
{
    const QString id = groupId();
    // With no group, neither callback runs.
    if (id.isEmpty())
        return;
    // nextSeq pages through the list; succ and fail are handed to the client unchanged.
    m_client->getGroupMembers(id, im::kMemberFilterAll, im::kMemberInfoFlagsIdentifierJoinTimeNameCard, {}, nextSeq,
                              std::move(succ), std::move(fail));
}

void BMIMManagerImp::addDelegate(const std::shared_ptr<BMIMManagerDelegate>& delegate)
{
    m_imDelegateList.add(delegate);
}

void BMIMManagerImp::removeDelegate(const BMIMManagerDelegate* delegate)
{
    m_imDelegateList.remove(delegate);
}

QString BMIMManagerImp::uid() const
{
    // Each getter copies under the lock, so it sees the result of the last initIm, login or logout
    // as a whole.
    std::lock_guard lock(m_stateMutex);
    return m_uid;
}

QString BMIMManagerImp::accountType() const
{
    std::lock_guard lock(m_stateMutex);
    return m_accountType;
}

int BMIMManagerImp::appID() const
{
    std::lock_guard lock(m_stateMutex);
    return m_appID;
}

void BMIMManagerImp::onNewMessage(const QList<im::Message>& messages)
{
    // Arrives on the client's thread and takes the same path as a local echo.
    onHandleNewMessage(messages);
}

void BMIMManagerImp::onHandleNewMessage(const QList<im::Message>& messages)
{
    // Converted on the queue (here and now while it is idle), so that the
    // batch crosses to the main thread once on its way to the screens.
    m_queue.asyncOrRunHere([this, messages] {
        fanOut([converted = convert(messages)](BMIMManagerDelegate& delegate) { delegate.receivedMessage(converted); });
    });
}

QList<BMIMMessage> BMIMManagerImp::convert(const QList<im::Message>& messages) const
{
    // Read once per batch, so every message in it is filtered against the same group.
    const QString current = groupId();
    QList<BMIMMessage> result;
    for (const im::Message& message : messages) {
        BMIMMessage base;
        base.isOwner = message.isSelf;
        base.msgId = message.msgId;
        base.timestamp = message.timestamp;
        base.from = message.sender;
        // System messages give one System record per element whatever group they concern; only the
        // tips depend on the current group. Example: with current group "A", a dismissal of "A"
        // gives TipsGroupDismissed, while the same element for "B" gives a System record with
        // TipsNone.
        if (message.conversationType == im::ConversationType::System) {
            for (const im::Element& element : message.elements) {
                BMIMMessage record = base;
                record.type = BMIMMessage::System;
                if (element.kind == im::Element::Kind::GroupSystem && !current.isEmpty()
                    && element.group == current) {
                    // Dismissed and revoked both count as dismissed; other group-system types keep
                    // TipsNone.
                    if (element.groupSystemType == im::groupsystem::kGroupDismissed
                        || element.groupSystemType == im::groupsystem::kGroupRevoked)
                        record.tips = BMIMMessage::TipsGroupDismissed;
                    else if (element.groupSystemType == im::groupsystem::kGroupCreated)
                        record.tips = BMIMMessage::TipsGroupCreated;
                }
                result.append(record);
            }
        } else if (message.conversationType == im::ConversationType::Group && !current.isEmpty()
                   && message.receiver == current) {
            for (const im::Element& element : message.elements) {
                BMIMMessage record = base;
                if (element.kind == im::Element::Kind::Text) {
                    record.type = BMIMMessage::Text;
                    record.text = element.text;
                } else if (element.kind == im::Element::Kind::Custom) {
                    record.type = BMIMMessage::Custom;
                    record.customData = element.data;
                } else {
                    // Elements other than text or custom are skipped, so a message of three
                    // elements may give fewer than three records.
                    continue;
                }
                result.append(record);
            }
        }
    }
    return result;
}

// Status events carry nothing to convert, so they skip the queue and go straight to the main
// thread.
void BMIMManagerImp::onForceOffline()
{
    spdlog::warn("【IM】forced offline");
    fanOut([](BMIMManagerDelegate& delegate) { delegate.forceOffline(); });
}

void BMIMManagerImp::onUserSigExpired()
{
    spdlog::warn("【IM】signature expired");
    fanOut([](BMIMManagerDelegate& delegate) { delegate.tokenExpired(); });
}

void BMIMManagerImp::onDisconnected(int code, const QString& message)
{
    // The code and message are only logged; delegates just hear that the link dropped.
    spdlog::warn("【IM】link lost code={} ({})", code, message.toStdString());
    fanOut([](BMIMManagerDelegate& delegate) { delegate.connectionLost(); });
}

void BMIMManagerImp::onConnected()
{
    spdlog::info("【IM】signed in again");
    fanOut([](BMIMManagerDelegate& delegate) { delegate.reconnected(); });
}

void BMIMManagerImp::fanOut(std::function<void(BMIMManagerDelegate&)> call)
{
    std::weak_ptr<char> alive = m_lifetime;
    // Delegates are called on the main thread; a call queued before destruction finds the token
    // expired and does nothing.
    platform::dispatch::mainAsync([this, alive, call = std::move(call)] {
        if (!alive.expired())
            m_imDelegateList.forEach(call);
    });
}

#pragma once
// The system's one user of the instant-messaging client: it initialises the
// client, signs in and out, holds at most one room chat group at a time,
// sends room messages into it, reads its member count and list, and turns
// every batch of incoming messages into BMIMMessage records that it hands
// to its delegates on the main thread. A batch is converted on the
// manager's serial queue "BMIMManagerQueue", in the order the batches came,
// and crosses to the main queue once. The queue runs a batch at once on the
// thread that delivers it (the client's own) while it is idle, and on its
// own worker behind a batch still being converted.
#include "realtime/BMDelegateSet.h"
#include "realtime/BMIMManager.h"

#include "sdk/im/IMClient.h"
#include "platform/SerialQueue.h"

#include <atomic>
#include <memory>
#include <mutex>

class BMIMManagerImp final : public BMIMManager,
                             private sdk::im::MessageListener,
                             private sdk::im::UserStatusListener,
                             private sdk::im::ConnectionListener {
public:
    explicit BMIMManagerImp(std::shared_ptr<sdk::im::IMClient> client);
    ~BMIMManagerImp() override;

    BMIMManagerImp(const BMIMManagerImp&) = delete;
    BMIMManagerImp& operator=(const BMIMManagerImp&) = delete;

    sdk::im::IMClient& client() { return *m_client; }
    // Where incoming batches are turned into messages.
    platform::SerialQueue& queue() { return m_queue; }
    static constexpr const char* kQueueLabel = "BMIMManagerQueue";

    int initIm(int appID, const QString& accountType);
    void login(const QString& uid, const QString& token, std::function<void(int code)> cb);
    // Forgets the user, account type, application id and group at once,
    // before the service answers.
    void logout(std::function<void(int code)> cb);

    // Host: creates the group ("AVChatRoom"); whether or not that succeeds
    // (the group may exist already) the conversation is fetched.
    void createRoom(const QString& groupId, std::function<void(int code)> cb);
    // Listener: joins the group.
    void enterRoom(const QString& groupId, std::function<void(int code)> cb);
    // Host dismisses, listener quits; sending stops at once.
    void exitRoom();

    // BMIMManager
    void sendMessage(const QString& text) override;
    void sendCumtomMessage(const QByteArray& data) override;
    void groupOnlineNumber(std::function<void(int count)> completion) override;
    void getGroupMembers(quint64 nextSeq, sdk::im::MemberListSuccess succ, sdk::im::Failure fail) override;
    void addDelegate(const std::shared_ptr<BMIMManagerDelegate>& delegate) override;
    void removeDelegate(const BMIMManagerDelegate* delegate) override;

    QString uid() const;
    QString accountType() const;
    int appID() const;
    QString groupId() const;
    bool isHost() const { return m_isHost.load(); }
    bool hasChatRoomConversation() const { return m_chatRoomConversation.load() != nullptr; }

private:
    // sdk::im listeners (any thread).
    void onNewMessage(const QList<sdk::im::Message>& messages) override;
    void onForceOffline() override;
    void onUserSigExpired() override;
    void onConnected() override;
    void onDisconnected(int code, const QString& message) override;

    // One incoming batch (or our own sent message): converted, then handed
    // to the delegates on the main queue in one call, also when empty.
    void onHandleNewMessage(const QList<sdk::im::Message>& messages);
    QList<BMIMMessage> convert(const QList<sdk::im::Message>& messages) const;
    void setGroupId(const QString& groupId);
    void fetchConversation();
    void send(const sdk::im::Element& element);
    void fanOut(std::function<void(BMIMManagerDelegate&)> call);

    std::shared_ptr<sdk::im::IMClient> m_client;

    mutable std::mutex m_stateMutex;
    int m_appID = 0;
    QString m_accountType;
    QString m_uid;

    // Replaced whole from several threads; no lock covers the pair.
    std::atomic<std::shared_ptr<const QString>> m_groupId;
    std::atomic<std::shared_ptr<sdk::im::Conversation>> m_chatRoomConversation;
    std::atomic<bool> m_isHost{false};

    std::recursive_mutex m_lock;
    BMDelegateSet<BMIMManagerDelegate> m_imDelegateList{m_lock};
    // Main-queue work checks this before touching the manager.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
    // Last: it goes first, running what it holds while the rest is there.
    platform::SerialQueue m_queue{QString::fromLatin1(kQueueLabel)};
};

/*
 * CapturingAVContext and CountingIMClient each own a shared fake and pass every sdk call through
 * to it, adding only capture or counting, so a live manager can use them in place of the sdk.
 * Audio answers travel from the fake to a Forwarder, then onto the context's serial queue, and
 * finally to the manager's room delegate. Because hold() parks that queue, a test can act before
 * any later answer lands. Tests read the counters, the captured delegates and the
 * RecordingLiveDelegate lists once waitIdle() has drained both the fake and the queue.
 */
#pragma once
// Test peers around the sdk fakes: an audio context that lets a test speak
// as the audio client (an exit the service started, callbacks after the
// fact), a messaging client that counts how the chat group was left, and a
// delegate that records what reached it and on which thread.
#include "realtime/BMMultiLiveManagerDelegate.h"

#include "platform/Dispatch.h"
#include "sdk/audio/FakeAVContext.h"
#include "sdk/im/FakeIMClient.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace livetest {

// Forwards to a FakeAVContext and remembers the room delegate of each entry.
// The fake's answers pass through a queue of this context's own, which a
// test can hold to decide what happens before the audio client answers.
class CapturingAVContext final : public sdk::audio::AVContext {
public:
    explicit CapturingAVContext(sdk::audio::ContextConfig config = {})
        : fake(std::make_shared<sdk::audio::FakeAVContext>(std::move(config)))
    {
    }
    // Frees a held gate first; otherwise destroying m_queue would wait forever behind the blocked
    // task that hold() posted.
    ~CapturingAVContext() override { release(); }

    sdk::audio::ContextConfig config() const override { return fake->config(); }
    void start(sdk::audio::Completion completion) override { fake->start(std::move(completion)); }
    void stop(sdk::audio::Completion completion) override { fake->stop(std::move(completion)); }
    int enterRoom(sdk::audio::RoomDelegate* delegate, const sdk::audio::EnterRoomParam& param) override
    {
        Forwarder* forwarder;
        {
            std::lock_guard lock(m_mutex);
            // A Forwarder is recorded on every call, including one failed through
            // nextEnterSendResult, so entry indices count attempts, not entries the fake accepted.
            m_forwarders.push_back(std::make_unique<Forwarder>(*this, delegate));
            forwarder = m_forwarders.back().get();
        }
        // A nonzero nextEnterSendResult is returned once and reset to 0 by the exchange, and the
        // fake never sees that entry. For example, setting it to -1 makes the next enterRoom
        // return -1 and lets the one after reach the fake.
        return nextEnterSendResult != 0 ? std::exchange(nextEnterSendResult, 0) : fake->enterRoom(forwarder, param);
    }
    int exitRoom() override { return fake->exitRoom(); }
    sdk::audio::AVRoom* room() override { return fake->room(); }
    quint32 currentRoomId() const override { return fake->currentRoomId(); }
    sdk::audio::AudioCtrl* audioCtrl() override { return fake->audioCtrl(); }

    // The room delegate the manager gave for its index-th entry.
    sdk::audio::RoomDelegate* delegateOfEntry(std::size_t index)
    {
        std::lock_guard lock(m_mutex);
        // An index past the last entry gives nullptr, e.g. index 1 after a single entry.
        return index < m_forwarders.size() ? m_forwarders[index]->target : nullptr;
    }
    // Speaks as the audio client, on the context's own thread.
    void callLater(std::function<void()> call) { m_queue.async(std::move(call)); }

    // Answers wait until release().
    void hold()
    {
        {
            std::lock_guard lock(m_gateMutex);
            m_held = true;
        }
        // Because it is queued after the flag is set, this task blocks the serial queue, so every
        // answer posted later waits behind it, while calls queued before hold() still run. Two
        // holds queue two waiters, and one release frees both because they wait on the same flag.
        m_queue.async([this] {
            std::unique_lock lock(m_gateMutex);
            m_gate.wait(lock, [this] { return !m_held; });
        });
    }
    void release()
    {
        {
            std::lock_guard lock(m_gateMutex);
            m_held = false;
        }
        // The flag is cleared under the lock before notify_all wakes every parked waiter, so none
        // rechecks a stale true and waits again.
        m_gate.notify_all();
    }

    void waitIdle()
    {
        // The order matters: the fake's pending answers are first posted into m_queue by the
        // forwarders, and the empty sync then runs after them. While held, this blocks until
        // another thread calls release().
        fake->waitIdle();
        m_queue.sync([] {});
    }

    std::shared_ptr<sdk::audio::FakeAVContext> fake;
    // Zero means enterRoom forwards to the fake.
    int nextEnterSendResult = 0;

private:
    // Each answer from the fake is re-posted through callLater, so the manager's delegate runs on
    // the context's queue, in the order the fake answered, and after any hold.
    struct Forwarder final : sdk::audio::RoomDelegate {
        Forwarder(CapturingAVContext& owner, sdk::audio::RoomDelegate* target) : owner(owner), target(target) {}
        void onEnterRoomComplete(int result) override
        {
            owner.callLater([this, result] { target->onEnterRoomComplete(result); });
        }
        void onExitRoomComplete(int result) override
        {
            owner.callLater([this, result] { target->onExitRoomComplete(result); });
        }
        void onEndpointsUpdateInfo(int eventId, const QList<sdk::audio::Endpoint>& endpoints) override
        {
            // The endpoint list is captured by value, since the queued call may run after the
            // fake's reference is gone.
            owner.callLater([this, eventId, endpoints] { target->onEndpointsUpdateInfo(eventId, endpoints); });
        }
        void onChangeAuthority(int result) override
        {
            owner.callLater([this, result] { target->onChangeAuthority(result); });
        }
        CapturingAVContext& owner;
        sdk::audio::RoomDelegate* const target;
    };

    std::mutex m_mutex;
    // unique_ptr keeps each Forwarder at a fixed address while the vector grows, since the fake
    // and queued tasks hold raw pointers to it.
    std::vector<std::unique_ptr<Forwarder>> m_forwarders;
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_held = false;
    // Declared last: drained first, while the forwarders still exist.
    platform::SerialQueue m_queue{QStringLiteral("CapturingAVContext")};
};

// Forwards to a FakeIMClient and counts dismissals and quits of groups.
class CountingIMClient final : public sdk::im::IMClient {
public:
    explicit CountingIMClient(std::shared_ptr<sdk::im::FakeIMService> service)
        : fake(std::make_shared<sdk::im::FakeIMClient>(std::move(service)))
    {
    }

    int initSdk(int sdkAppId, const QString& accountType) override { return fake->initSdk(sdkAppId, accountType); }
    void setLogLevel(int level) override { fake->setLogLevel(level); }
    void setLogListenerLevel(int level) override { fake->setLogListenerLevel(level); }
    void login(const sdk::im::LoginParam& param, sdk::im::Completion completion) override
    {
        fake->login(param, std::move(completion));
    }
    void logout(sdk::im::Completion completion) override { fake->logout(std::move(completion)); }
    QString getLoginUser() const override { return fake->getLoginUser(); }
    void createGroup(const sdk::im::CreateGroupParam& param, sdk::im::Completion completion) override
    {
        // Counted before forwarding, so a call the fake fails still counts.
        ++creates;
        fake->createGroup(param, std::move(completion));
    }
    void joinGroup(const QString& groupId, const QString& requestMessage, sdk::im::Completion completion) override
    {
        ++joins;
        fake->joinGroup(groupId, requestMessage, std::move(completion));
    }
    void quitGroup(const QString& groupId, sdk::im::Completion completion) override
    {
        // quitGroup and deleteGroup share one counter, so leaving the group raises leaves by one
        // whichever way the manager left.
        ++leaves;
        fake->quitGroup(groupId, std::move(completion));
    }
    void deleteGroup(const QString& groupId, sdk::im::Completion completion) override
    {
        ++leaves;
        fake->deleteGroup(groupId, std::move(completion));
    }
    void getGroupPublicInfo(const QList<QString>& groupIds, quint64 flags, const QList<QString>& customFields,
                            sdk::im::GroupInfoSuccess success, sdk::im::Failure failure) override
    {
        fake->getGroupPublicInfo(groupIds, flags, customFields, std::move(success), std::move(failure));
    }
    void getGroupMembers(const QString& groupId, quint32 filter, quint64 flags, const QList<QString>& customFields,
                         quint64 nextSeq, sdk::im::MemberListSuccess success, sdk::im::Failure failure) override
    {
        fake->getGroupMembers(groupId, filter, flags, customFields, nextSeq, std::move(success), std::move(failure));
    }
    std::shared_ptr<sdk::im::Conversation> getConversation(sdk::im::ConversationType type,
                                                           const QString& receiver) override
    {
        return fake->getConversation(type, receiver);
    }
    void setMessageListener(sdk::im::MessageListener* listener) override { fake->setMessageListener(listener); }
    void setUserStatusListener(sdk::im::UserStatusListener* listener) override
    {
        fake->setUserStatusListener(listener);
    }
    void setConnectionListener(sdk::im::ConnectionListener* listener) override
    {
        fake->setConnectionListener(listener);
    }
    void setGroupEventListener(sdk::im::GroupEventListener* listener) override
    {
        fake->setGroupEventListener(listener);
    }
    void setGroupMemberListener(sdk::im::GroupMemberListener* listener) override
    {
        fake->setGroupMemberListener(listener);
    }

    std::shared_ptr<sdk::im::FakeIMClient> fake;
    // Atomics let a test read a count on another thread than the one that incremented it without a
    // data race.
    std::atomic<int> creates{0};
    std::atomic<int> joins{0};
    std::atomic<int> leaves{0};
};

// What reached a delegate, in order, and whether every call came on the
// main thread.
struct RecordingLiveDelegate : BMMultiLiveManagerDelegate {
    struct Endpoints {
        qint32 eventId = 0;
        BMEndpointList list;
    };

    QList<qint32> entered;
    QList<qint32> exited;
    QList<Endpoints> endpoints;
    QList<quint64> pushStates;
    // Starts true and can only turn false, so one call off the main thread is enough to clear it
    // for good.
    bool allOnMain = true;
    std::function<void()> onEnter;

    void enterRoomComplete(qint32 code) override
    {
        note();
        entered.append(code);
        // The hook runs after the code is appended, so it already sees its own entry in entered.
        if (onEnter)
            onEnter();
    }
    void exitRoomComplete(qint32 code) override
    {
        note();
        exited.append(code);
    }
    void endpointsUpdateInfo(qint32 eventId, const BMEndpointList& list) override
    {
        note();
        endpoints.append({eventId, list});
    }
    void pushRTMPStatus(quint64 state) override
    {
        note();
        pushStates.append(state);
    }

private:
    void note() { allOnMain = allOnMain && platform::dispatch::isMainThread(); }
};

} // namespace livetest

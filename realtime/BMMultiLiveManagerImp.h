#pragma once
// Puts the signed-in user into a live room's audio room and, once in, into
// the room's chat group through the IM manager: the host creates the audio
// room with full authority, a listener enters it with listening authority.
// After entry the microphone is switched on (with retries one second apart;
// left off when the owner asks so, for a host not on air yet)
// and the level metering of BMAudioRelay starts; the host's screen then
// starts the relay. Outcomes and changes of the people in the room reach
// the delegates on the main thread.
//
// Every audio room entry gets a room delegate of its own (Entry), so the
// audio client's answers are matched to the entry they belong to: answers
// of an entry that was left, or overtaken by a newer entry, change nothing
// and reach nobody. An exit that is still waiting for its short delay is
// carried out at once when a new entry begins, so it can never leave the
// room entered after it.
//
// Lifetime: the audio context and the IM manager are held weakly. Whoever
// owns the context detaches it (setAvContext with another context or
// nullptr) before letting it go, and lets it go before this manager goes,
// since the context holds the entries as raw room delegates.
#include "platform/NotificationCenter.h"
#include "realtime/BMAudioRelay.h"
#include "realtime/BMDelegateSet.h"
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMMultiLiveManager.h"

#include "sdk/audio/AVContext.h"
#include "sdk/im/IMClient.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class BMMultiLiveManagerImp final : public BMMultiLiveManager,
                                    private sdk::im::GroupEventListener,
                                    private sdk::im::GroupMemberListener {
public:
    enum Role : qint32 { Host = 0, Listener = 1, SpeakingMember = 2 };

    static constexpr std::chrono::milliseconds kExitDelay{100};
    static constexpr std::chrono::milliseconds kSwitchRetryInterval{1000};
    static constexpr int kMaxSwitchRetries = 5;

    BMMultiLiveManagerImp();
    ~BMMultiLiveManagerImp() override;

    BMMultiLiveManagerImp(const BMMultiLiveManagerImp&) = delete;
    BMMultiLiveManagerImp& operator=(const BMMultiLiveManagerImp&) = delete;

    // BMMultiLiveManager
    void createRoom(quint32 roomId, const QString& chatRoom) override;
    void enterRoom(quint32 roomId, const QString& chatRoom) override;
    void enterChatRoom(const QString& chatRoom, bool isHost, std::function<void(int code)> result) override;
    void exitRoom() override;
    // Leaves the audio room and stops the relay, keeping the chat group:
    // the host of a live that has not started keeps the group it created.
    void exitAudioRoomKeepingChatGroup();

    // The application's notification (posted by the platform's application
    // object) on which the audio session is let go outside a room.
    static constexpr const char* kDidEnterBackgroundNotification = "ApplicationDidEnterBackground";
    void applicationDidEnterBackground();
    void enableMic(bool on) override;
    void setMicOnEntry(bool on) override;
    void enableSpeaker(bool on) override;
    void pauseAudio() override;
    void resumeAudio() override;
    void changeListenerRole(bool speaking) override;
    bool startPushStream(const QString& pushAddress) override;
    void stopPushStream() override;
    double micDB() override;
    double speakerDB() override;
    void addDelegate(const std::shared_ptr<BMMultiLiveManagerDelegate>& delegate) override;
    void removeDelegate(const BMMultiLiveManagerDelegate* delegate) override;

    // One switch attempt; a failure schedules the next one on the main
    // queue a second later, at most five times after a fresh switch.
    bool asynEnableMic(bool on);
    bool asynEnableSpeaker(bool on);

    // Leaves at once: an open room (audio room or chat group) is exited and
    // every exit still waiting for its delay is carried out now, while the
    // messaging login still knows the chat group. BMSDKClient calls it
    // before it signs out, so no room outlives the login.
    void leaveAtOnce();

    // Called by BMSDKClient after each successful messaging login. A
    // different context than the one held detaches the old one first: a
    // waiting exit is carried out on it, the metering and relay stop and
    // its entries fall silent.
    void setAvContext(const std::shared_ptr<sdk::audio::AVContext>& context);
    void setImManager(const std::shared_ptr<BMIMManagerImp>& imManager);

    // The role table for the current role.
    QString roomControlRole() const;
    quint64 roomAuthBitMap() const;
    static QString controlRoleFor(qint32 role);
    static quint64 authBitsFor(qint32 role);

    qint32 roomRole() const;
    quint32 currentRoomId() const;
    // Null when in no room.
    QString currentChatRoomId() const;
    int enableMicRetryCount() const;
    int enableSpeakRetryCount() const;
    bool isRecording() const;
    BMAudioRelay& relay() { return m_relay; }

private:
    class Entry;
    enum class Device { Mic, Speaker };
    struct SwitchState {
        int retryCount = 0;
        // A retry runs only while no newer switch or exit happened.
        quint64 generation = 0;
    };

    // Entry callbacks (audio client's threads).
    void onEnterRoomResult(Entry& entry, int code);
    void onExitRoomResult(Entry& entry, int code);
    void onEndpoints(Entry& entry, int eventId, const QList<sdk::audio::Endpoint>& endpoints);

    // sdk::im listeners (messaging client's threads).
    void onMemberUpdate(const QString& groupId, int tipType, const QList<sdk::im::MemberInfo>& members) override;

    void enterAudioRoom(Role role, quint32 roomId, const QString& chatRoom);
    bool attemptSwitch(Device device, bool on, quint64 generation);
    void switchFreshly(Device device, bool on);
    SwitchState& switchState(Device device) { return device == Device::Mic ? m_mic : m_speaker; }
    void beginExit(bool keepChatGroup);
    bool takeChatGroupKept(quint64 exitId);
    void runPendingExit(quint64 exitId);
    void flushPendingExits();
    // A null IM manager leaves the chat group in place.
    void leaveNow(const std::shared_ptr<sdk::audio::AVContext>& context,
                  const std::shared_ptr<BMIMManagerImp>& imManager);
    void detachFrom(const std::shared_ptr<sdk::audio::AVContext>& context);
    void listenTo(const std::shared_ptr<BMIMManagerImp>& imManager, bool listen);
    bool isLatest(const Entry& entry) const;
    // Posts the call to the main queue; with a non-zero serial it is made
    // only while that entry is still the current one.
    void fanOut(std::function<void(BMMultiLiveManagerDelegate&)> call, quint64 currentEntrySerial = 0);
    // The same, already on the main thread.
    void deliver(const std::function<void(BMMultiLiveManagerDelegate&)>& call, quint64 currentEntrySerial);

    // Guards everything below up to the relay. Re-entrant, since a client
    // may answer inside the call that asked it.
    mutable std::recursive_mutex m_mutex;
    std::weak_ptr<sdk::audio::AVContext> m_avContext;
    std::weak_ptr<BMIMManagerImp> m_imManager;
    qint32 m_roomRole = Host;
    quint32 m_currentRoomId = 0;
    QString m_currentChatRoomId;
    bool m_isRecording = false;
    SwitchState m_mic;
    bool m_micOnEntry = true;
    SwitchState m_speaker;
    // Every entry, audio or chat group only, takes the next serial.
    quint64 m_entrySerial = 0;
    Entry* m_currentEntry = nullptr;
    std::vector<std::unique_ptr<Entry>> m_entries;
    quint64 m_lastExitId = 0;
    std::vector<quint64> m_pendingExits;
    // Waiting exits that leave the chat group in place, and whether the
    // latest exit did (its audio exit answer then leaves the group alone).
    std::vector<quint64> m_chatGroupKeptExits;
    bool m_keepChatGroupOnAudioExit = false;
    platform::ObserverToken m_backgroundObserver;

    BMAudioRelay m_relay;

    std::recursive_mutex m_lock;
    BMDelegateSet<BMMultiLiveManagerDelegate> m_liveDelegateArray{m_lock};
    // Main-queue work checks this before touching the manager.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
};

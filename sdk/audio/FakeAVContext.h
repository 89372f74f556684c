#pragma once
// The in-process stand-in of the audio room client. Room and context
// callbacks run on the context's own serial queue (label "FakeAVContext");
// raw frames are handed in by the test or tool on the thread it chooses
// (standing in for the client's audio thread) and reach the audio-data
// delegate there when their source is registered. Every answer can be
// scripted.
#include "sdk/audio/AVContext.h"

#include "platform/SerialQueue.h"

#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace sdk::audio {

class FakeAVContext final : public AVContext, public AudioCtrl {
public:
    explicit FakeAVContext(ContextConfig config = {});
    ~FakeAVContext() override;

    // AVContext
    ContextConfig config() const override;
    void start(Completion completion) override;
    void stop(Completion completion) override;
    int enterRoom(RoomDelegate* delegate, const EnterRoomParam& param) override;
    int exitRoom() override;
    AVRoom* room() override;
    quint32 currentRoomId() const override;
    AudioCtrl* audioCtrl() override { return this; }

    // AudioCtrl
    bool enableMic(bool on) override;
    bool enableSpeaker(bool on) override;
    void pauseAudio() override;
    void resumeAudio() override;
    void setAudioDataDelegate(AudioDataDelegate* delegate) override;
    int registerAudioDataCallback(int source) override;
    void unregisterAudioDataCallbackAll() override;

    // Scripting.
    void setStartResult(int code);
    void failNextEnter(int code);
    void setExitResult(int code);
    // Answers of the next microphone switches, in order; later ones answer
    // true.
    void scriptMicResults(const std::deque<bool>& results);
    void simulateEndpoints(int eventId, const QList<Endpoint>& endpoints);
    // The service closed the room, or the link dropped: the room is gone
    // and its delegate hears the exit (1005).
    void simulateRoomClosed();
    // Hands a frame to the audio-data delegate when its source is
    // registered; answers whether it was delivered.
    bool deliverFrame(int source, const AudioFrame& frame);

    void waitIdle();

    // What the context was told, for tests.
    int startCount() const;
    int stopCount() const;
    bool isStarted() const;
    EnterRoomParam lastEnterParam() const;
    int enterCount() const;
    int exitCount() const;
    int micSwitchCount() const;
    bool micOn() const;
    std::set<int> registeredSources() const;
    QList<int> registrationOrder() const;
    quint64 lastAuthBits() const;

private:
    class FakeRoom;

    mutable std::mutex m_mutex;
    ContextConfig m_config;
    int m_startResult = code::kOk;
    std::deque<int> m_enterFailures;
    int m_exitResult = code::kOk;
    std::deque<bool> m_micResults;
    bool m_started = false;
    int m_startCount = 0;
    int m_stopCount = 0;
    int m_enterCount = 0;
    int m_exitCount = 0;
    int m_micSwitchCount = 0;
    bool m_micOn = false;
    EnterRoomParam m_lastEnter;
    quint32 m_roomId = 0;
    quint64 m_lastAuthBits = 0;
    RoomDelegate* m_roomDelegate = nullptr;
    std::unique_ptr<FakeRoom> m_room;

    // Frame delivery holds this lock, so unregistering waits for a frame
    // in flight.
    mutable std::mutex m_frameMutex;
    AudioDataDelegate* m_dataDelegate = nullptr;
    std::set<int> m_sources;
    QList<int> m_registrationOrder;

    platform::SerialQueue m_queue{QStringLiteral("FakeAVContext")};
};

} // namespace sdk::audio

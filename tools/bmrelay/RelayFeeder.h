#pragma once
// Feeds 20 ms frames into an audio context's frame callbacks at the pace of
// real audio, from a thread of its own (standing in for the audio client's
// audio thread): microphone frames from one source and playout frames from
// another.
#include "tools/bmrelay/PcmSource.h"

#include "sdk/audio/FakeAVContext.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace bmrelay {

class RelayFeeder {
public:
    RelayFeeder(sdk::audio::FakeAVContext& context, std::unique_ptr<PcmSource> mic,
                std::unique_ptr<PcmSource> playout);
    ~RelayFeeder();

    RelayFeeder(const RelayFeeder&) = delete;
    RelayFeeder& operator=(const RelayFeeder&) = delete;

    // Feeds at most maxFrames microphone frames (fewer when the source
    // ends), one every 20 ms; then calls whenFinished, on the feeder's
    // thread.
    void start(int maxFrames, std::function<void()> whenFinished = {});
    void stop();
    bool finished() const { return m_finished.load(); }
    int framesFed() const { return m_fed.load(); }

private:
    void run(int maxFrames, const std::function<void()>& whenFinished);

    sdk::audio::FakeAVContext& m_context;
    std::unique_ptr<PcmSource> m_mic;
    std::unique_ptr<PcmSource> m_playout;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_fed{0};
    std::thread m_thread;
};

} // namespace bmrelay

/*
 * A thread of its own pulls one microphone frame every 20 ms and, when there is one, a playout
 * frame, and delivers them to the context. It stops at maxFrames, at the microphone's end, or on
 * stop().
 */
#include "tools/bmrelay/RelayFeeder.h"

#include <chrono>
#include <pthread.h>

namespace bmrelay {

RelayFeeder::RelayFeeder(sdk::audio::FakeAVContext& context, std::unique_ptr<PcmSource> mic,
                         std::unique_ptr<PcmSource> playout)
    : m_context(context), m_mic(std::move(mic)), m_playout(std::move(playout))
{
}

RelayFeeder::~RelayFeeder()
{
    stop();
}

void RelayFeeder::start(int maxFrames, std::function<void()> whenFinished)
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, maxFrames, whenFinished = std::move(whenFinished)] { run(maxFrames, whenFinished); });
}

void RelayFeeder::stop()
{
    // The flag is set before join(). The loop sees it at its next check, which may come up to one
    // 20 ms sleep later.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void RelayFeeder::run(int maxFrames, const std::function<void()>& whenFinished)
{
    using namespace std::chrono;
    // Named so that measurements can tell it from the relay's own threads.
    pthread_setname_np(pthread_self(), "RelayFeeder");
    // Deadlines step from this first time point, not from each wake-up, so a late wake shortens
    // the next wait: frame 50 is due 1000 ms after the start.
    auto due = steady_clock::now();
    for (int i = 0; i < maxFrames && !m_stop; ++i) {
        sdk::audio::AudioFrame frame;
        frame.data = m_mic->nextFrame();
        if (frame.data.isEmpty())
            break;
        frame.identifier = QStringLiteral("bmrelay");
        m_context.deliverFrame(sdk::audio::source::kMic, frame);
        if (m_playout) {
            sdk::audio::AudioFrame playout;
            playout.data = m_playout->nextFrame();
            // An ended playout source only stops playout; only the microphone's end stops the
            // loop.
            if (!playout.data.isEmpty())
                m_context.deliverFrame(sdk::audio::source::kPlayout, playout);
        }
        ++m_fed;
        due += milliseconds(sdk::audio::kFrameMs);
        std::this_thread::sleep_until(due);
    }
    // Set before the callback, so whenFinished already sees finished() as true.
    m_finished = true;
    if (whenFinished)
        whenFinished();
}

} // namespace bmrelay

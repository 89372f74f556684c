// Metering plus mixing of one 4096-byte chunk of each source, as the relay
// worker does it once per chunk, and the AAC encoding after it.
#include "realtime/BMAudioMath.h"
#include "realtime/BMRelayTurn.h"
#include "realtime/publisher/AACAudioEncoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {
std::vector<qint16> tone(double hz)
{
    std::vector<qint16> samples(BMRelayTurn::kChunkSamples);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(20000 * std::sin(2 * 3.14159265358979 * hz * double(i / 2) / 48000));
    return samples;
}
} // namespace

static void BM_MeterAndMixOneChunk(benchmark::State& state)
{
    const auto mic = tone(1000);
    const auto speaker = tone(440);
    std::vector<qint16> mix(BMRelayTurn::kChunkSamples);
    for (auto _ : state) {
        double levels = BMAudioMath::level(mic.data(), BMRelayTurn::kChunkSamples)
                        + BMAudioMath::level(speaker.data(), BMRelayTurn::kChunkSamples);
        BMAudioMath::mix(speaker.data(), mic.data(), mix.data(), BMRelayTurn::kChunkSamples);
        benchmark::DoNotOptimize(levels);
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * BMRelayTurn::kChunkBytes);
}
BENCHMARK(BM_MeterAndMixOneChunk);

static void BM_WorkerTurnWithMix(benchmark::State& state)
{
    const auto mic = tone(1000);
    const auto speaker = tone(440);
    const QByteArray micBytes(reinterpret_cast<const char*>(mic.data()), BMRelayTurn::kChunkBytes);
    const QByteArray speakerBytes(reinterpret_cast<const char*>(speaker.data()), BMRelayTurn::kChunkBytes);
    BMRelayTurn turn;
    for (auto _ : state) {
        auto result = turn.run(&micBytes, &speakerBytes, true, true, true);
        benchmark::DoNotOptimize(result.chunk);
    }
}
BENCHMARK(BM_WorkerTurnWithMix);

// AAC encoding of one second of stereo 48 kHz audio (47 chunks of 1024
// samples), the largest share of the relay's work.
static void BM_EncodeOneSecondOfAac(benchmark::State& state)
{
    struct Sink : LiveAudioEncodingDelegate {
        qint64 bytes = 0;
        void audioEncoderOutput(const LiveAudioFrame& frame) override { bytes += frame.data.size(); }
    } sink;
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    encoder.setDelegate(&sink);
    std::vector<qint16> chunk(BMRelayTurn::kChunkSamples);
    quint64 timestamp = 0;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 47; ++i, ++n) {
            for (std::size_t s = 0; s < chunk.size(); ++s)
                chunk[s] = qint16(16000 * std::sin(2 * 3.14159265358979 * 1000 * double(n * 1024 + int(s / 2)) / 48000));
            encoder.encodeAudioData(LiveAudioBuffer{2, BMRelayTurn::kChunkBytes, chunk.data()}, timestamp += 21);
        }
    }
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(BM_EncodeOneSecondOfAac)->Unit(benchmark::kMillisecond);

// The encoder as the relay uses it: the thread sleeps a chunk's time before
// each chunk, so the caches are cold when it wakes. The time is the
// encoding's alone, per chunk; the argument is the frames per batch, where the second frame
// of a batch is encoded right after the first.
static void BM_EncodeAChunkAfterEachSleep(benchmark::State& state)
{
    struct Sink : LiveAudioEncodingDelegate {
        qint64 bytes = 0;
        void audioEncoderOutput(const LiveAudioFrame& frame) override { bytes += frame.data.size(); }
    } sink;
    AACAudioEncoder encoder(LiveAudioConfiguration{}, int(state.range(0)));
    encoder.setDelegate(&sink);
    constexpr int kChunks = 50;
    std::vector<qint16> pcm(std::size_t(kChunks) * BMRelayTurn::kChunkSamples);
    for (std::size_t s = 0; s < pcm.size(); ++s)
        pcm[s] = qint16(16000 * std::sin(2 * 3.14159265358979 * 1000 * double(s / 2) / 48000));
    quint64 timestamp = 0;
    int n = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(21));
        const qint16* chunk = pcm.data() + std::size_t(n++ % kChunks) * BMRelayTurn::kChunkSamples;
        const auto start = std::chrono::steady_clock::now();
        encoder.encodeAudioData(LiveAudioBuffer{2, BMRelayTurn::kChunkBytes, chunk}, timestamp += 21);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(BM_EncodeAChunkAfterEachSleep)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

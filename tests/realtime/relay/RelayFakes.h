#pragma once
// Stand-ins for the encoder and the publisher of a publishing session, so
// that session and relay tests see exactly what goes through.
#include "realtime/LiveSession.h"

#include <QThread>

#include <mutex>

namespace relaytest {

struct EncodedCall {
    int channels = 0;
    int bytes = 0;
    quint64 timestamp = 0;
    QString thread;
    QByteArray pcm;
};

// Records each buffer and answers with framesPerBuffer "encoded" frames
// per buffer, stamped with the buffer's time plus their index.
class FakeEncoder final : public LiveAudioEncoding {
public:
    void setDelegate(LiveAudioEncodingDelegate* delegate) override { m_delegate = delegate; }
    void encodeAudioData(const LiveAudioBuffer& buffer, quint64 timestamp) override
    {
        EncodedCall call{buffer.numberOfChannels, buffer.dataByteSize, timestamp, QThread::currentThread()->objectName(),
                         QByteArray(static_cast<const char*>(buffer.data), buffer.dataByteSize)};
        {
            std::lock_guard lock(mutex);
            calls.append(call);
        }
        for (int i = 0; m_delegate && i < framesPerBuffer; ++i)
            m_delegate->audioEncoderOutput(LiveAudioFrame{QByteArray("aac"), timestamp + quint64(i)});
    }
    QList<EncodedCall> snapshot()
    {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    QList<EncodedCall> calls;
    int framesPerBuffer = 1;

private:
    LiveAudioEncodingDelegate* m_delegate = nullptr;
};

// Records frames; the test tells it what to report.
class FakeSocket final : public LiveStreamSocket {
public:
    void setDelegate(LiveStreamSocketDelegate* delegate) override
    {
        std::lock_guard lock(mutex);
        m_delegate = delegate;
    }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void sendFrame(const LiveAudioFrame& frame) override
    {
        std::lock_guard lock(mutex);
        frames.append(frame);
        batchSizes.append(1);
    }
    void sendFrames(std::span<const LiveAudioFrame> batch) override
    {
        std::lock_guard lock(mutex);
        frames.append(QList<LiveAudioFrame>(batch.begin(), batch.end()));
        batchSizes.append(int(batch.size()));
    }
    void reportState(quint64 state)
    {
        std::lock_guard lock(mutex);
        if (m_delegate)
            m_delegate->socketStatus(*this, state);
    }
    void reportError(quint64 code)
    {
        std::lock_guard lock(mutex);
        if (m_delegate)
            m_delegate->socketDidError(*this, code);
    }
    bool hasDelegate()
    {
        std::lock_guard lock(mutex);
        return m_delegate != nullptr;
    }
    QList<LiveAudioFrame> sentFrames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    QList<int> sentBatchSizes()
    {
        std::lock_guard lock(mutex);
        return batchSizes;
    }

    std::mutex mutex;
    QList<LiveAudioFrame> frames;
    QList<int> batchSizes; // frames per call, in order
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    LiveStreamSocketDelegate* m_delegate = nullptr;
};

// A session whose encoder and publisher are the fakes above; the fakes
// stay reachable through the raw pointers while the session lives.
struct FakeSessionParts {
    FakeEncoder* encoder = nullptr;
    FakeSocket* socket = nullptr;
    std::atomic<quint64> clockMs{1000};
};

inline std::shared_ptr<LiveSession> makeFakeSession(const LiveAudioConfiguration& configuration,
                                                    const std::shared_ptr<FakeSessionParts>& parts)
{
    auto session = std::make_shared<LiveSession>(configuration, std::nullopt);
    session->setEncoderFactory([parts](const LiveAudioConfiguration&) {
        auto encoder = std::make_unique<FakeEncoder>();
        parts->encoder = encoder.get();
        return encoder;
    });
    session->setSocketFactory([parts](const LiveStreamInfo&, std::chrono::milliseconds, int) {
        auto socket = std::make_unique<FakeSocket>();
        parts->socket = socket.get();
        return socket;
    });
    session->setMediaClock([parts] { return parts->clockMs.load(); });
    return session;
}

} // namespace relaytest

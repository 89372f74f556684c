#include "realtime/publisher/RtmpStreamSocket.h"

#include "realtime/publisher/FlvTags.h"
#include "realtime/publisher/PushAddress.h"
#include "realtime/publisher/RtmpConnection.h"

#include <spdlog/spdlog.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kRtmpStreamSocketPollSlice{100};
constexpr milliseconds kDebugInterval{1000};

std::mutex g_threadsMutex;
std::condition_variable g_threadsDone;
int g_threads = 0;

void ignoreSigpipeOnce()
{
    // librtmp writes with plain send(): a peer that hangs up must not end
    // the process.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

} // namespace

struct RtmpStreamSocket::Shared final : RtmpConnection::Owner {
    Shared() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared() override
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    LiveStreamInfo stream;
    LiveAudioConfiguration audio;
    Options options;
    std::string logAddress;

    std::mutex mutex;
    std::condition_variable wake; // ends a pause between connections
    // Readable while frames wait or a stop was asked: the publisher sleeps
    // in poll() on it and on its socket.
    const int wakeFd;
    bool stopping = false;
    std::deque<LiveAudioFrame> queue;
    LiveDebugInfo debug;

    std::recursive_mutex delegateMutex;
    LiveStreamSocketDelegate* delegate = nullptr;
    RtmpStreamSocket* owner = nullptr;

    std::mutex fdMutex;
    int activeFd = -1;
    bool connecting = false; // handshake in progress: stop interrupts it

    // The connection frames are published on, once its headers went out.
    // librtmp is not thread-safe: the publisher's thread and a sender
    // writing a frame from its own thread take turns on it. Taken before
    // `mutex` when both are held.
    std::mutex connectionMutex;
    RtmpConnection* connection = nullptr;
    bool connectionLost = false; // guarded by `mutex`: a sender's write failed

    // Sends one frame on the connection; false when the send failed.
    bool sendOn(RtmpConnection& on, const LiveAudioFrame& frame)
    {
        const QByteArray body = FlvTags::audioFrameBody(frame.data, audio.numberOfChannels);
        if (!on.sendAudio(body, quint32(frame.timestamp)))
            return false;
        countSent(1, quint64(body.size()));
        return true;
    }

    // Writes the frames at once on the caller's thread, in one write, when
    // no frame waits before them and the socket takes them without
    // blocking, so that the publisher's thread sleeps on. False leaves the
    // frames to the queue.
    bool sendNow(std::span<const LiveAudioFrame> frames)
    {
        std::unique_lock turn(connectionMutex, std::try_to_lock);
        if (!turn.owns_lock() || !connection)
            return false;
        {
            std::lock_guard lock(mutex);
            if (stopping || connectionLost || !queue.empty())
                return false;
        }
        // One write of the messages' own bytes: no poll first, no body
        // built apart and copied again into librtmp's packet.
        const std::array<char, 2> head = FlvTags::audioFrameHead(audio.numberOfChannels);
        switch (connection->trySendAudio(QByteArrayView(head.data(), qsizetype(head.size())), frames)) {
        case RtmpConnection::Attempt::WouldBlock:
            return false;
        case RtmpConnection::Attempt::Sent: {
            quint64 bytes = 0;
            for (const LiveAudioFrame& frame : frames)
                bytes += quint64(head.size()) + quint64(frame.data.size());
            countSent(quint64(frames.size()), bytes);
            // The socket took part of it: the publisher writes the rest.
            if (connection->hasUnsentBytes())
                signalWork();
            return true;
        }
        case RtmpConnection::Attempt::Failed:
            break;
        }
        // The frames are lost, as on the publisher's thread; the publisher
        // wakes to close the connection and connect again.
        {
            std::lock_guard lock(mutex);
            connectionLost = true;
        }
        signalWork();
        return true;
    }

    void countSent(quint64 frames, quint64 bodyBytes)
    {
        std::lock_guard lock(mutex);
        debug.sentFrames += frames;
        debug.sentBytes += bodyBytes;
    }

    void signalWork()
    {
        const quint64 one = 1;
        const ssize_t written = ::write(wakeFd, &one, sizeof one);
        Q_UNUSED(written); // a full counter or a missing descriptor: poll() wakes by its time-out
    }
    void clearWork()
    {
        quint64 count = 0;
        const ssize_t read = ::read(wakeFd, &count, sizeof count);
        Q_UNUSED(read);
    }

    // Waits up to the given time; false when stop was asked.
    bool pause(milliseconds time)
    {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, time, [this] { return stopping; });
    }

    void notify(const std::function<void(LiveStreamSocketDelegate&, LiveStreamSocket&)>& call)
    {
        std::lock_guard lock(delegateMutex);
        if (delegate && owner)
            call(*delegate, *owner);
    }
    void reportState(quint64 state)
    {
        notify([state](LiveStreamSocketDelegate& d, LiveStreamSocket& s) { d.socketStatus(s, state); });
    }
    void reportError(quint64 code)
    {
        notify([code](LiveStreamSocketDelegate& d, LiveStreamSocket& s) { d.socketDidError(s, code); });
    }
    void reportDebug()
    {
        LiveDebugInfo info;
        {
            std::lock_guard lock(mutex);
            info = debug;
            info.queuedFrames = queue.size();
        }
        notify([&info](LiveStreamSocketDelegate& d, LiveStreamSocket& s) { d.socketDebug(s, info); });
    }

    // RtmpConnection::Owner
    bool isStopping() override
    {
        std::lock_guard lock(mutex);
        return stopping;
    }
    bool handshakeBegins(int fd) override
    {
        std::lock_guard lock(fdMutex);
        if (isStopping()) {
            ::close(fd);
            return false;
        }
        activeFd = fd;
        connecting = true;
        return true;
    }
    void handshakeEnds() override
    {
        std::lock_guard lock(fdMutex);
        activeFd = -1;
        connecting = false;
    }
    // Wakes a thread blocked in the handshake. Once publishing, the wake
    // descriptor ends its sleep and it closes the stream cleanly.
    void interrupt()
    {
        std::lock_guard lock(fdMutex);
        if (activeFd >= 0 && connecting)
            ::shutdown(activeFd, SHUT_RDWR);
    }
};

// The publisher's thread: connects, sends the stream headers, then pumps
// queued frames until a stop or a lost connection, and reconnects after a
// pause until the attempts are used up.
class RtmpStreamSocket::Publisher {
public:
    explicit Publisher(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)), m_options(m_shared->options) {}

    void run()
    {
        pthread_setname_np(pthread_self(), "RtmpStreamSock");
        spdlog::info("【推流】publishing to {}", address());
        m_shared->reportState(livestate::kConnecting);
        bool gaveUp = false;
        while (!m_shared->isStopping()) {
            const bool connected = publishOnce();
            if (m_shared->isStopping())
                break;
            if (!connected)
                m_shared->reportError(liveerror::kConnectFailed);
            if (m_failures >= m_options.reconnectCount) {
                giveUp();
                gaveUp = true;
                break;
            }
            if (!waitToReconnect())
                break;
        }
        if (!gaveUp) {
            spdlog::info("【推流】stopped publishing to {}", address());
            m_shared->reportState(livestate::kStopped);
        }
        threadEnds();
    }

private:
    const std::string& address() const { return m_shared->logAddress; }

    // One connection from connect to its end; whether it got connected.
    bool publishOnce()
    {
        RtmpConnection connection(m_shared->stream.url.toUtf8(), address(), m_options.connectTimeout, *m_shared);
        if (!connection.open())
            return false;
        if (!connection.sendHeaders(m_shared->audio, firstQueuedTimestamp()))
            return false;
        spdlog::info("【推流】connected to {}", address());
        m_failures = 0;
        m_shared->reportState(livestate::kConnected);
        pump(connection);
        return true;
    }

    // The headers carry the time of the first frame waiting, so that the
    // stream's time base stays the session's.
    quint32 firstQueuedTimestamp()
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->queue.empty() ? 0 : quint32(m_shared->queue.front().timestamp);
    }

    // Sends queued frames until a stop or a lost connection. Between them
    // the thread sleeps in poll() until a frame is queued, the server sends
    // something, a stop is asked or the next debug report is due.
    void pump(RtmpConnection& connection)
    {
        SharedConnection shared(*m_shared, connection);
        auto nextDebug = Clock::now() + kDebugInterval;
        while (true) {
            if (!sendQueued(connection))
                return;
            const auto now = Clock::now();
            if (now >= nextDebug) {
                nextDebug = now + kDebugInterval;
                m_shared->reportDebug();
            }
            if (waitForWork(connection, nextDebug - Clock::now()) && !serviceIncoming(connection))
                return;
        }
    }

    // Offers the connection to senders while frames are pumped on it, and
    // takes it back (waiting for a send in progress) before it closes.
    class SharedConnection {
    public:
        SharedConnection(Shared& shared, RtmpConnection& connection) : m_shared(shared)
        {
            std::scoped_lock lock(m_shared.connectionMutex, m_shared.mutex);
            m_shared.connection = &connection;
            m_shared.connectionLost = false;
        }
        ~SharedConnection()
        {
            std::lock_guard lock(m_shared.connectionMutex);
            m_shared.connection = nullptr;
        }
        SharedConnection(const SharedConnection&) = delete;
        SharedConnection& operator=(const SharedConnection&) = delete;

    private:
        Shared& m_shared;
    };

    // Sends what is queued; false on a stop, a failed send or a connection
    // a sender found lost.
    bool sendQueued(RtmpConnection& connection)
    {
        std::lock_guard turn(m_shared->connectionMutex);
        if (!connection.flushUnsent())
            return false;
        while (true) {
            LiveAudioFrame frame;
            {
                std::lock_guard lock(m_shared->mutex);
                if (m_shared->stopping || m_shared->connectionLost)
                    return false;
                if (m_shared->queue.empty())
                    return true;
                frame = std::move(m_shared->queue.front());
                m_shared->queue.pop_front();
            }
            if (!m_shared->sendOn(connection, frame))
                return false;
        }
    }

    bool serviceIncoming(RtmpConnection& connection)
    {
        std::lock_guard turn(m_shared->connectionMutex);
        return connection.serviceIncoming();
    }

    // Sleeps until work comes or the time is up; whether the server sent
    // something (or hung up).
    bool waitForWork(RtmpConnection& connection, Clock::duration timeout)
    {
        {
            std::lock_guard turn(m_shared->connectionMutex);
            if (connection.hasBufferedIncoming())
                return true;
        }
        const auto ms = std::chrono::ceil<milliseconds>(timeout).count();
        pollfd fds[2] = {{connection.socket(), POLLIN, 0}, {m_shared->wakeFd, POLLIN, 0}};
        // Without a wake descriptor (none could be made) frames wait at most a slice.
        const qint64 longest = m_shared->wakeFd >= 0 ? kDebugInterval.count() : kRtmpStreamSocketPollSlice.count();
        if (::poll(fds, 2, int(std::clamp<qint64>(ms, 0, longest))) <= 0)
            return false;
        if (fds[1].revents != 0)
            m_shared->clearWork();
        return fds[0].revents != 0;
    }

    // False when a stop came during the pause.
    bool waitToReconnect()
    {
        ++m_failures;
        {
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->debug.reconnects;
        }
        if (!m_shared->pause(m_options.reconnectInterval))
            return false;
        spdlog::info("【推流】reconnecting to {} (attempt {} of {})", address(), m_failures, m_options.reconnectCount);
        m_shared->reportState(livestate::kConnecting);
        return true;
    }

    void giveUp()
    {
        spdlog::error("【推流】giving up on {} after {} reconnection attempts", address(), m_failures);
        m_shared->reportError(liveerror::kReconnectExhausted);
        m_shared->reportState(livestate::kFailed);
    }

    static void threadEnds()
    {
        {
            std::lock_guard lock(g_threadsMutex);
            --g_threads;
        }
        g_threadsDone.notify_all();
    }

    const std::shared_ptr<Shared> m_shared;
    const Options m_options;
    int m_failures = 0;
};

RtmpStreamSocket::RtmpStreamSocket(const LiveStreamInfo& stream, Options options)
    : m_shared(std::make_shared<Shared>())
{
    ignoreSigpipeOnce();
    if (options.reconnectInterval.count() <= 0)
        options.reconnectInterval = kDefaultReconnectInterval;
    if (options.reconnectCount <= 0)
        options.reconnectCount = kDefaultReconnectCount;
    if (options.connectTimeout.count() <= 0)
        options.connectTimeout = milliseconds(5000);
    if (options.maxQueuedFrames == 0)
        options.maxQueuedFrames = 1;
    m_shared->stream = stream;
    m_shared->audio = stream.audioConfiguration.value_or(LiveAudioConfiguration{});
    m_shared->options = options;
    m_shared->logAddress = PushAddress::redacted(stream.url).toStdString();
    m_shared->debug.address = PushAddress::redacted(stream.url);
    m_shared->owner = this;
}

RtmpStreamSocket::~RtmpStreamSocket()
{
    {
        std::lock_guard lock(m_shared->delegateMutex);
        m_shared->delegate = nullptr;
        m_shared->owner = nullptr;
    }
    stop();
}

void RtmpStreamSocket::setDelegate(LiveStreamSocketDelegate* delegate)
{
    std::lock_guard lock(m_shared->delegateMutex);
    m_shared->delegate = delegate;
}

void RtmpStreamSocket::start()
{
    if (m_started)
        return;
    m_started = true;
    {
        std::lock_guard lock(g_threadsMutex);
        ++g_threads;
    }
    std::thread([shared = m_shared] { Publisher(shared).run(); }).detach();
}

void RtmpStreamSocket::stop()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping)
            return;
        m_shared->stopping = true;
        m_shared->queue.clear();
    }
    m_shared->wake.notify_all();
    m_shared->signalWork();
    m_shared->interrupt();
}

void RtmpStreamSocket::sendFrame(const LiveAudioFrame& frame)
{
    sendFrames(std::span(&frame, 1));
}

void RtmpStreamSocket::sendFrames(std::span<const LiveAudioFrame> frames)
{
    if (frames.empty() || m_shared->sendNow(frames))
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping || !m_started)
            return;
        wasEmpty = m_shared->queue.empty();
        for (const LiveAudioFrame& frame : frames) {
            if (m_shared->queue.size() >= m_shared->options.maxQueuedFrames) {
                m_shared->queue.pop_front();
                if (m_shared->debug.droppedFrames++ == 0)
                    spdlog::warn("【推流】send queue full: dropping the oldest frames (counted in the debug report)");
            }
            m_shared->queue.push_back(frame);
        }
    }
    // The publisher empties the queue before it sleeps: only the first
    // frames of a batch need to wake it.
    if (wasEmpty)
        m_shared->signalWork();
}

LiveDebugInfo RtmpStreamSocket::debugInfo() const
{
    std::lock_guard lock(m_shared->mutex);
    LiveDebugInfo info = m_shared->debug;
    info.queuedFrames = m_shared->queue.size();
    return info;
}

int RtmpStreamSocket::runningThreads()
{
    std::lock_guard lock(g_threadsMutex);
    return g_threads;
}

bool RtmpStreamSocket::waitForThreads(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_threadsMutex);
    return g_threadsDone.wait_for(lock, timeout, [] { return g_threads == 0; });
}

#include "realtime/publisher/RtmpStreamSocket.h"

#include "realtime/publisher/FlvTags.h"
#include "realtime/publisher/PushAddress.h"

#include <spdlog/spdlog.h>

#include <librtmp/rtmp.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kAudioChannel = 0x04;
constexpr int kControlChannel = 0x02;
constexpr milliseconds kPollSlice{100};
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

std::string errnoText(int error)
{
    return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
}

} // namespace

struct RtmpStreamSocket::Shared {
    LiveStreamInfo stream;
    LiveAudioConfiguration audio;
    Options options;
    std::string logAddress;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::deque<LiveAudioFrame> queue;
    LiveDebugInfo debug;

    std::recursive_mutex delegateMutex;
    LiveStreamSocketDelegate* delegate = nullptr;
    RtmpStreamSocket* owner = nullptr;

    std::mutex fdMutex;
    int activeFd = -1;
    bool connecting = false; // handshake in progress: stop interrupts it

    bool isStopping()
    {
        std::lock_guard lock(mutex);
        return stopping;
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

    void setActiveFd(int fd, bool inHandshake)
    {
        std::lock_guard lock(fdMutex);
        activeFd = fd;
        connecting = inHandshake;
    }
    // Wakes a thread blocked in the handshake. Once publishing, the thread
    // sees the stop within one poll slice and closes the stream cleanly.
    void interrupt()
    {
        std::lock_guard lock(fdMutex);
        if (activeFd >= 0 && connecting)
            ::shutdown(activeFd, SHUT_RDWR);
    }
};

namespace {

// One connection: librtmp keeps pointers into the address buffer, so the
// buffer lives as long as the RTMP object.
struct Connection {
    QByteArray url;
    RTMP* rtmp = nullptr;
};

int tcpConnect(const std::string& host, int port, milliseconds timeout, const std::function<bool()>& stopping)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        spdlog::warn("【推流】cannot resolve {}: {}", host, gai_strerror(rc));
        return -1;
    }
    int connected = -1;
    int lastError = 0;
    for (addrinfo* ai = found; ai && connected < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int result = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (result < 0 && errno == EINPROGRESS) {
            const auto deadline = Clock::now() + timeout;
            result = -1;
            errno = ETIMEDOUT;
            while (Clock::now() < deadline && !stopping()) {
                pollfd pfd{fd, POLLOUT, 0};
                const int ready = ::poll(&pfd, 1, int(kPollSlice.count()));
                if (ready > 0) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    result = error == 0 ? 0 : -1;
                    errno = error;
                    break;
                }
            }
        }
        if (result == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
        } else {
            lastError = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (connected < 0)
        spdlog::warn("【推流】TCP connect to {}:{} failed: {}", host, port, errnoText(lastError));
    return connected;
}

void setTimeouts(int fd, milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = timeout.count() / 1000;
    tv.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendPacket(RTMP* rtmp, quint8 type, int channel, quint32 timestamp, const QByteArray& body, bool toStream = true)
{
    RTMPPacket packet;
    RTMPPacket_Reset(&packet);
    // librtmp writes the chunk header into the bytes before m_body, so the
    // body must come from RTMPPacket_Alloc.
    if (!RTMPPacket_Alloc(&packet, uint32_t(body.size())))
        return false;
    std::memcpy(packet.m_body, body.constData(), std::size_t(body.size()));
    packet.m_nBodySize = uint32_t(body.size());
    packet.m_packetType = type;
    packet.m_nChannel = channel;
    // A full header with the absolute time on every packet: the stock
    // librtmp mishandles relative and extended times on shorter headers.
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_nTimeStamp = timestamp;
    packet.m_hasAbsTimestamp = 1;
    packet.m_nInfoField2 = toStream ? rtmp->m_stream_id : 0;
    errno = 0;
    const int ok = RTMP_SendPacket(rtmp, &packet, 0);
    RTMPPacket_Free(&packet);
    return ok > 0;
}

} // namespace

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
    std::thread(&RtmpStreamSocket::run, m_shared, this).detach();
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
    m_shared->interrupt();
}

void RtmpStreamSocket::sendFrame(const LiveAudioFrame& frame)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping || !m_started)
            return;
        if (m_shared->queue.size() >= m_shared->options.maxQueuedFrames) {
            m_shared->queue.pop_front();
            if (m_shared->debug.droppedFrames++ == 0)
                spdlog::warn("【推流】send queue full: dropping the oldest frames (counted in the debug report)");
        }
        m_shared->queue.push_back(frame);
    }
    m_shared->wake.notify_all();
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

namespace {

void closeConnection(Connection& connection, const std::function<void()>& forgetFd)
{
    if (!connection.rtmp)
        return;
    forgetFd();
    RTMP_Close(connection.rtmp);
    RTMP_Free(connection.rtmp);
    connection.rtmp = nullptr;
}

} // namespace

void RtmpStreamSocket::run(std::shared_ptr<Shared> shared, RtmpStreamSocket*)
{
    pthread_setname_np(pthread_self(), "RtmpStreamSock");
    const Options options = shared->options;
    const std::string& address = shared->logAddress;
    auto stopping = [&shared] { return shared->isStopping(); };
    auto forgetFd = [&shared] { shared->setActiveFd(-1, false); };

    // Connects and publishes; false with a log line on any failure.
    auto connect = [&](Connection& connection) -> bool {
        connection.url = shared->stream.url.toUtf8();
        connection.url.detach();
        connection.rtmp = RTMP_Alloc();
        if (!connection.rtmp)
            return false;
        RTMP_Init(connection.rtmp);
        if (!RTMP_SetupURL(connection.rtmp, connection.url.data())) {
            spdlog::warn("【推流】push address not understood: {}", address);
            return false;
        }
        RTMP_EnableWrite(connection.rtmp);
        connection.rtmp->Link.timeout = int(std::max<qint64>(1, options.connectTimeout.count() / 1000));
        const AVal& hostName = connection.rtmp->Link.hostname;
        const std::string host(hostName.av_val ? hostName.av_val : "", std::size_t(std::max(0, hostName.av_len)));
        int port = connection.rtmp->Link.port;
        if (port == 0)
            port = (connection.rtmp->Link.protocol & RTMP_FEATURE_SSL) ? 443 : 1935;
        const int fd = tcpConnect(host, port, options.connectTimeout, stopping);
        if (fd < 0)
            return false;
        {
            std::lock_guard lock(shared->fdMutex);
            if (shared->isStopping()) {
                ::close(fd);
                return false;
            }
            shared->activeFd = fd;
            shared->connecting = true;
        }
        setTimeouts(fd, options.connectTimeout);
        connection.rtmp->m_sb.sb_socket = fd;
        if (!RTMP_Connect1(connection.rtmp, nullptr)) {
            spdlog::warn("【推流】RTMP handshake with {} failed: {}", address, errnoText(errno));
            return false;
        }
        if (!RTMP_ConnectStream(connection.rtmp, 0)) {
            spdlog::warn("【推流】publishing {} refused (unknown application or stream in use?)", address);
            return false;
        }
        shared->setActiveFd(fd, false);
        return true;
    };

    auto sendHeaders = [&](Connection& connection, quint32 timestamp) -> bool {
        RTMP* rtmp = connection.rtmp;
        if (!sendPacket(rtmp, RTMP_PACKET_TYPE_CHUNK_SIZE, kControlChannel, 0, FlvTags::chunkSizeBody(kOutChunkSize), false))
            return false;
        rtmp->m_outChunkSize = int(kOutChunkSize);
        return sendPacket(rtmp, RTMP_PACKET_TYPE_INFO, kAudioChannel, timestamp, FlvTags::metadataBody(shared->audio))
               && sendPacket(rtmp, RTMP_PACKET_TYPE_AUDIO, kAudioChannel, timestamp,
                             FlvTags::audioSequenceHeaderBody(shared->audio));
    };

    // Answers what the server sends (pings, acknowledgements) so that it
    // keeps the connection; false when the server has gone.
    auto serviceIncoming = [&](Connection& connection) -> bool {
        RTMP* rtmp = connection.rtmp;
        while (true) {
            pollfd pfd{rtmp->m_sb.sb_socket, POLLIN, 0};
            const bool buffered = rtmp->m_sb.sb_size > 0;
            if (!buffered && ::poll(&pfd, 1, 0) <= 0)
                return true;
            RTMPPacket packet;
            RTMPPacket_Reset(&packet);
            packet.m_body = nullptr;
            if (!RTMP_ReadPacket(rtmp, &packet) || !RTMP_IsConnected(rtmp)) {
                RTMPPacket_Free(&packet);
                return false;
            }
            if (RTMPPacket_IsReady(&packet)) {
                RTMP_ClientPacket(rtmp, &packet);
                RTMPPacket_Free(&packet);
            }
            if (!RTMP_IsConnected(rtmp))
                return false;
        }
    };

    // Sends queued frames until stop (false) or a lost connection (true).
    auto pump = [&](Connection& connection) -> bool {
        auto lastDebug = Clock::now();
        auto lastIncoming = Clock::now();
        while (true) {
            std::optional<LiveAudioFrame> frame;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait_for(lock, kPollSlice, [&] { return shared->stopping || !shared->queue.empty(); });
                if (shared->stopping)
                    return false;
                if (!shared->queue.empty()) {
                    frame = std::move(shared->queue.front());
                    shared->queue.pop_front();
                }
            }
            if (frame) {
                const QByteArray body = FlvTags::audioFrameBody(frame->data, shared->audio.numberOfChannels);
                if (!sendPacket(connection.rtmp, RTMP_PACKET_TYPE_AUDIO, kAudioChannel, quint32(frame->timestamp), body)) {
                    if (!stopping())
                        spdlog::warn("【推流】sending to {} failed: {}", address, errnoText(errno));
                    return !stopping();
                }
                std::lock_guard lock(shared->mutex);
                ++shared->debug.sentFrames;
                shared->debug.sentBytes += quint64(body.size());
            }
            // What the server sends is rare (pings, acknowledgements): a
            // look every poll slice is enough.
            if (Clock::now() - lastIncoming >= kPollSlice) {
                lastIncoming = Clock::now();
                if (!serviceIncoming(connection)) {
                    if (!stopping())
                        spdlog::warn("【推流】{} closed the connection", address);
                    return !stopping();
                }
            }
            if (Clock::now() - lastDebug >= kDebugInterval) {
                lastDebug = Clock::now();
                shared->reportDebug();
            }
        }
    };

    spdlog::info("【推流】publishing to {}", address);
    shared->reportState(livestate::kConnecting);
    int failures = 0;
    bool gaveUp = false;
    while (!stopping()) {
        Connection connection;
        bool connected = connect(connection);
        if (connected) {
            quint32 firstTimestamp = 0;
            {
                std::lock_guard lock(shared->mutex);
                if (!shared->queue.empty())
                    firstTimestamp = quint32(shared->queue.front().timestamp);
            }
            connected = sendHeaders(connection, firstTimestamp);
            if (!connected && !stopping())
                spdlog::warn("【推流】sending the stream headers to {} failed: {}", address, errnoText(errno));
        }
        if (connected) {
            spdlog::info("【推流】connected to {}", address);
            failures = 0;
            shared->reportState(livestate::kConnected);
            // Returns only on stop or on a lost connection.
            pump(connection);
        }
        closeConnection(connection, forgetFd);
        if (stopping())
            break;
        if (!connected)
            shared->reportError(liveerror::kConnectFailed);
        if (failures >= options.reconnectCount) {
            spdlog::error("【推流】giving up on {} after {} reconnection attempts", address, failures);
            shared->reportError(liveerror::kReconnectExhausted);
            shared->reportState(livestate::kFailed);
            gaveUp = true;
            break;
        }
        ++failures;
        {
            std::lock_guard lock(shared->mutex);
            ++shared->debug.reconnects;
        }
        if (!shared->pause(options.reconnectInterval))
            break;
        spdlog::info("【推流】reconnecting to {} (attempt {} of {})", address, failures, options.reconnectCount);
        shared->reportState(livestate::kConnecting);
    }
    if (!gaveUp) {
        spdlog::info("【推流】stopped publishing to {}", address);
        shared->reportState(livestate::kStopped);
    }
    {
        std::lock_guard lock(g_threadsMutex);
        --g_threads;
    }
    g_threadsDone.notify_all();
}

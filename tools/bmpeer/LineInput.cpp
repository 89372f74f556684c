/*
 * Turns standard-input bytes and termination signals into Qt signals on the main thread. LineInput
 * makes its descriptor non-blocking and, each time a QSocketNotifier reports it readable, drains
 * what is available. It emits one lineRead per newline and keeps a partial line in m_pending until
 * the next wake-up. TerminationSignals uses a self-pipe: the handler writes the signal number as
 * one byte into a process-wide pipe, and a notifier on the read end emits received from the event
 * loop.
 */
#include "tools/bmpeer/LineInput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace bmpeer {

namespace {
// The write end is used from the signal handler: a plain int, set once.
int g_signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // write can change errno, so it is saved and restored for the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

LineInput::LineInput(int fd, QObject* parent) : QObject(parent), m_fd(fd)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    // Non-blocking, so the loop below ends on EAGAIN instead of stalling the event loop. If the
    // flags cannot be read, the descriptor is left as it is.
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LineInput::readAvailable);
}

void LineInput::readAvailable()
{
    char buffer[4096];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes means end of input, and any error other than "would block" is treated as the
        // end too.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        // This newline ends a dropped over-long line, so the text before it is discarded.
        if (std::exchange(m_skippingLongLine, false))
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        emit lineRead(line);
    }
    // A partial line over 64 KiB is cleared, and everything up to its newline is skipped, which
    // keeps memory bounded.
    if (m_pending.size() > kMaxLineBytes) {
        m_pending.clear();
        m_skippingLongLine = true;
    }
    if (ended) {
        // End of input: the caller has nothing more to say; the run goes on
        // until it is told to leave in another way.
        m_notifier->setEnabled(false);
        // A last line without a newline is still delivered, unless it is the tail of a dropped
        // line.
        if (!m_pending.isEmpty() && !m_skippingLongLine)
            emit lineRead(std::exchange(m_pending, QByteArray()));
        emit closed();
    }
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // The pipe is created once per process. If that fails, no handler is installed and received is
    // never emitted.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // The read end is non-blocking, so this loop drains every queued byte and emits once per
        // signal delivered.
        while (::read(g_signalPipe[0], &byte, 1) == 1)
            emit received(int(byte));
    });
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    // Restores the default actions, so a later SIGTERM or SIGINT ends the process again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace bmpeer

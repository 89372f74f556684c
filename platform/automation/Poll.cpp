/*
 * Checks the condition once straight away. If it fails and a context is given, a Poll parented to
 * the context rechecks it every 20 ms until it holds or the deadline passes, then calls done once
 * and deletes itself.
 */
#include "platform/automation/Poll.h"

#include <QDateTime>
#include <QTimer>

namespace platform {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void Poll::until(QObject* context, int timeoutMs, std::function<bool()> holds, std::function<void(bool)> done)
{
    if (holds()) {
        done(true);
        return;
    }
    // With a null context and a condition that does not hold yet, done is never called.
    if (!context)
        return;
    new Poll(context, timeoutMs, std::move(holds), std::move(done));
}

Poll::Poll(QObject* context, int timeoutMs, std::function<bool()> holds, std::function<void(bool)> done)
    : QObject(context)
    , m_holds(std::move(holds))
    , m_done(std::move(done))
    , m_deadline(nowMs() + timeoutMs)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &Poll::check);
    m_timer->start();
}

void Poll::check()
{
    // m_done is cleared after the first report, so a later timer tick does nothing.
    if (!m_done)
        return;
    const bool holds = m_holds();
    if (!holds && nowMs() < m_deadline)
        return;
    // Told once, and the poll ends before the news starts anything new.
    auto done = std::move(m_done);
    m_done = nullptr;
    m_timer->stop();
    deleteLater();
    done(holds);
}

} // namespace platform

/*
 * Counts down by reading the shared clock on each 1 s tick instead of decrementing a counter, so
 * the title follows the real time elapsed. startWithSecond resets both counts, replaces any
 * running timer and records the start time. Each tick recomputes the seconds left and either
 * retitles the button or stops; stop invalidates the timer, restores the full count and sets the
 * finished title.
 */
#include "BLUI/Common/BLCodeButton.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/UIControl+BL.h"
#include "platform/Clock.h"
#include "platform/Timer.h"

#include <cmath>

namespace {
constexpr double kTickSeconds = 1.0;
}

BLCodeButton::BLCodeButton(QWidget* parent)
    : platform::Button(parent)
{
}

BLCodeButton::~BLCodeButton()
{
    if (m_timer)
        m_timer->invalidate();
}

void BLCodeButton::startWithSecond(qint64 seconds)
{
    m_totalSecond = seconds;
    m_second = seconds;
    if (m_timer)
        m_timer->invalidate();
    // The callback captures this; the destructor invalidates the timer before the button goes.
    m_timer = platform::Timer::scheduledTimer(kTickSeconds, true, [this](platform::Timer&) { timerStart(); });
    m_startDate = platform::Clock::shared().nowMs();
}

bool BLCodeButton::isCounting() const
{
    return m_timer && m_timer->isValid();
}

void BLCodeButton::timerStart()
{
    const double elapsed = double(platform::Clock::shared().nowMs() - m_startDate) / 1000.0;
    // Example: 60 s total with a tick at 2.6 s elapsed gives floor(3.1) = 3, so 57 is shown; the
    // count stops once elapsed rounds to more than 60.
    m_second = m_totalSecond - qint64(std::floor(elapsed + 0.5));
    if (m_second < 0) {
        stop();
        return;
    }
    setStateTitles(m_didChangeBlock, m_second, BLFormatText::filled(QString::fromUtf8(kSecondsFormat), {QString::number(m_second)}));
}

void BLCodeButton::stop()
{
    // If the button is already stopped or was never started, the title stays as it is.
    if (!m_timer || !m_timer->isValid())
        return;
    m_timer->invalidate();
    m_second = m_totalSecond;
    setStateTitles(m_didFinishedBlock, m_totalSecond, BLLocalizedString(QString::fromUtf8(kRetryTitle)));
}

void BLCodeButton::setStateTitles(const TitleBlock& block, qint64 seconds, const QString& fallback)
{
    // The callback is asked once for each of the two states.
    setTitle(block ? block(this, seconds) : fallback, Normal);
    setTitle(block ? block(this, seconds) : fallback, Disabled);
}

void BLCodeButton::addToucheHandler(TouchedBlock block)
{
    m_touchedDownBlock = std::move(block);
    // The handler reads m_touchedDownBlock at tap time, so the block set most recently is the one
    // called.
    BLControl::addActionHandler(this, [this](platform::Control*) { touched(); });
}

void BLCodeButton::touched()
{
    // With no block, a tap does nothing.
    if (m_touchedDownBlock)
        m_touchedDownBlock(this, m_tag);
}

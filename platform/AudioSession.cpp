/*
 * Keeps one process-wide audio session as plain state behind a mutex. Each setter stores its value
 * and appends a line naming it to the change log. changes() copies that log out, and reset()
 * empties it along with the state.
 */
#include "platform/AudioSession.h"

namespace platform {

namespace {

// SoloAmbient, and any value outside the enum, reach the final return.
QString nameOf(AudioSession::Category category)
{
    switch (category) {
    case AudioSession::Category::Playback:
        return QStringLiteral("playback");
    case AudioSession::Category::PlayAndRecord:
        return QStringLiteral("playAndRecord");
    case AudioSession::Category::SoloAmbient:
        break;
    }
    return QStringLiteral("soloAmbient");
}

} // namespace

AudioSession& AudioSession::sharedInstance()
{
    // Built on the first call; C++ runs that construction only once, even across threads.
    static AudioSession session;
    return session;
}

AudioSession::Category AudioSession::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

void AudioSession::setCategory(Category category)
{
    std::lock_guard lock(m_mutex);
    m_category = category;
    // Logged on every call, even when the category does not change.
    m_changes << QStringLiteral("category ") + nameOf(category);
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

void AudioSession::setActive(bool active)
{
    std::lock_guard lock(m_mutex);
    m_active = active;
    m_changes << QStringLiteral("active ") + (active ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList AudioSession::changes() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

void AudioSession::reset()
{
    std::lock_guard lock(m_mutex);
    m_category = Category::SoloAmbient;
    m_active = false;
    m_changes.clear();
}

} // namespace platform

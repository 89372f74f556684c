#pragma once
// The shared audio session: its category and whether it is active. Here a
// recorded state (no device is switched), with every change kept in order
// so that tests can tell who changed what. Thread-safe.
//
//     auto& session = platform::AudioSession::sharedInstance();
//     session.setCategory(platform::AudioSession::Category::PlayAndRecord);
//     session.setActive(false);
#include <QString>
#include <QStringList>

#include <mutex>

namespace platform {

class AudioSession {
public:
    enum class Category { SoloAmbient, Playback, PlayAndRecord };

    static AudioSession& sharedInstance();

    Category category() const;
    void setCategory(Category category);
    bool isActive() const;
    void setActive(bool active);

    // "category playAndRecord", "active false", ... in order.
    QStringList changes() const;
    // Back to the launch state, with no changes recorded.
    void reset();

private:
    AudioSession() = default;

    mutable std::mutex m_mutex;
    Category m_category = Category::SoloAmbient;
    bool m_active = false;
    QStringList m_changes;
};

} // namespace platform

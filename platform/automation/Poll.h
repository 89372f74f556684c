#pragma once
// Checks a condition now and then on a timer of the main loop, never
// blocking it, until it holds or the time is up; then tells once. The poll
// goes with its context object, without telling.
#include <QObject>

#include <functional>

class QTimer;

namespace platform {

class Poll : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 20;

    // `done(true)` once `holds` answers true, `done(false)` after
    // `timeoutMs`. A condition that holds at once is told at once.
    static void until(QObject* context, int timeoutMs, std::function<bool()> holds, std::function<void(bool)> done);

private:
    Poll(QObject* context, int timeoutMs, std::function<bool()> holds, std::function<void(bool)> done);
    void check();

    std::function<bool()> m_holds;
    std::function<void(bool)> m_done;
    qint64 m_deadline = 0;
    QTimer* m_timer = nullptr;
};

} // namespace platform

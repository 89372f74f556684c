#pragma once
// The button that asks for an SMS code and then counts down the seconds
// until it may ask again. startWithSecond(n) starts a 1 s repeating timer
// (the title stays until the first tick); each tick shows the seconds
// left by the clock since the start (rounded half up, so a late tick still
// shows the right number): the change callback's title, else "%@秒"; when
// the count falls below 0 the count-down stops and the title becomes the
// finish callback's, else "重新获取". Enabling the button is the owner's
// business. The timer runs on the shared Scheduler and Clock.
#include "platform/ui/Button.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

class BLCodeButton : public platform::Button {
    Q_OBJECT
public:
    using TitleBlock = std::function<QString(BLCodeButton* button, qint64 seconds)>;
    using TouchedBlock = std::function<void(BLCodeButton* button, int tag)>;

    static constexpr const char* kSecondsFormat = "%@秒";
    static constexpr const char* kRetryTitle = "重新获取";

    explicit BLCodeButton(QWidget* parent = nullptr);
    ~BLCodeButton() override;

    void startWithSecond(qint64 seconds);
    void didChange(TitleBlock block) { m_didChangeBlock = std::move(block); }
    void didFinished(TitleBlock block) { m_didFinishedBlock = std::move(block); }
    // A touch-up-inside then calls the block with the button and its tag.
    void addToucheHandler(TouchedBlock block);
    void timerStart();
    void stop();

    qint64 totalSecond() const { return m_totalSecond; }
    qint64 second() const { return m_second; }
    // When the count-down started, in ms of the shared clock.
    qint64 startDate() const { return m_startDate; }
    bool isCounting() const;
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    void touched();
    void setStateTitles(const TitleBlock& block, qint64 seconds, const QString& fallback);

    qint64 m_totalSecond = 0;
    qint64 m_second = 0;
    std::unique_ptr<platform::Timer> m_timer;
    qint64 m_startDate = 0;
    TitleBlock m_didChangeBlock;
    TitleBlock m_didFinishedBlock;
    TouchedBlock m_touchedDownBlock;
    int m_tag = 0;
};

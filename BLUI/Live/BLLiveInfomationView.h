#pragma once
// The centre of the live room: the host's large round avatar (with the
// speaking ring), the live's title and the host's name. While a scheduled
// live waits it lays a dark disc over the avatar that counts down to the
// planned start (refreshed every 5 s), gives the host a red start button
// once the start is ten minutes away or less, and gives the host a button
// that deletes the scheduled live.
//
//     auto* card = new BLLiveInfomationView(anchor, room);
//     card->setDelegate(this);
//     ...
//     room.setStartNow(true);
//     card->setupWithRoom(room);          // the count-down goes away
//     card->cancelDountDownTimerIfNeed(); // and stopTimer() when the room closes
//
// "Now" is read from platform::Clock; the timer runs on the shared
// scheduler, so tests drive both with a ManualTime.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Live/BLLiveAvatarView.h"
#include "BLUI/Live/BLLiveInfomationViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/WeakDelegate.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <memory>

namespace platform {
class Timer;
} // namespace platform

class BLLiveInfomationView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kAvatarSize = 164;
    static constexpr double kAvatarHeight = 184;
    static constexpr double kTitleHeight = 22;
    static constexpr double kNameHeight = 17;
    static constexpr double kCancelGap = 12;
    static constexpr double kCancelHeight = 26;
    // The card's height with the delete button's row.
    static constexpr double kHeight = kAvatarHeight + kTitleHeight + kNameHeight + kCancelGap + kCancelHeight;
    static constexpr double kCountDownSeconds = 5.0;
    static constexpr double kStartButtonSide = 88;
    static constexpr double kStartButtonTop = 42;

    // What the count-down shows x seconds before the planned start.
    struct CountDown {
        QString text;
        bool startButton = false; // the host's red start button
        bool stopsTimer = false;
    };
    static CountDown countDownForSeconds(double x, bool isAnchor);

    BLLiveInfomationView(const BLUser& anchor, const BLRoom& room, QWidget* parent = nullptr);
    ~BLLiveInfomationView() override;

    void setDelegate(BLLiveInfomationViewDelegate* delegate) { m_delegate = delegate; }
    bool isAnchor() const { return m_isAnchor; }
    const BLRoom& room() const { return m_room; }

    void setupWithRoom(const BLRoom& room);
    void setupWithUser(const BLUser& user);

    void startSpeakingAnimation();
    void stopSpeakingAnimation();
    void stopTimer();

    void startCountTimer();
    void stopCountTimer() { cancelDountDownTimerIfNeed(); }
    void cancelDountDownTimerIfNeed();
    bool isCountingDown() const { return m_countDownTimer != nullptr; }
    void updateCountDownTime();
    // The count-down text for a planned start in milliseconds; adjusts the
    // count-down button (and may stop the timer) on the way.
    QString stringFromTime(double startMs);

    BLLiveAvatarView* mainAvatarView() const { return m_mainAvatarView; }
    platform::Label* introduceLabel() const { return m_introduceLabel; }
    platform::Label* nameLabel() const { return m_nameLabel; }
    // Made on first access.
    platform::Button* countDownView();
    bool hasCountDownView() const { return !m_countDownView.isNull(); }
    QWidget* countDownBGView() const { return m_countDownBGView; }
    platform::Button* cancelButton() const { return m_cancelButton; }

private:
    void setupSubViews();
    void fitTitleWidth();
    bool isWaiting() const;
    void showStartButton();
    void clickStartAction();
    void tapgesture();

    QPointer<BLLiveAvatarView> m_mainAvatarView;
    QPointer<platform::Label> m_introduceLabel;
    QPointer<platform::Label> m_nameLabel;
    QPointer<platform::Button> m_countDownView;
    platform::WeakDelegate<BLLiveInfomationViewDelegate> m_delegate;
    bool m_isAnchor = false;
    BLRoom m_room;
    BLUser m_user;
    QPointer<platform::View> m_countDownBGView;
    QPointer<platform::Button> m_cancelButton;
    std::unique_ptr<platform::Timer> m_countDownTimer;
};

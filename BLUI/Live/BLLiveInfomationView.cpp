/*
 * Lays out the live card and drives its count-down. The constructor builds the avatar, dim disc,
 * title and name, and setupSubViews then fills them from m_user and m_room; setupWithRoom and
 * setupWithUser run it again. While the room waits, a repeating timer calls updateCountDownTime,
 * which turns the seconds left into text through stringFromTime and the pure countDownForSeconds.
 * That choice may stop the timer or turn the count-down button into the host's start button. Taps
 * on the buttons and on the background reach the weak delegate, but only while it still exists.
 */
#include "BLUI/Live/BLLiveInfomationView.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveAvatarView.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// The look: sizes and gaps in points, font sizes, pictures and the texts
// shown.
constexpr struct {
    const char* avatarPlaceholder = "pic_default";
    double discAlpha = 0.68;
    // The disc sits 4 below the avatar's top inside the 164-point count-down square, so it leaves
    // 4 on each side (4 + 156 = 160).
    double discSide = 156;
    double discTop = 4;
    // Half of kAvatarSize (164 / 2 = 82), so the count-down button begins as a circle over the
    // avatar.
    double countDownRadius = 82;
    double countDownFontSize = 21;
    double titleFontSize = 16;
    double nameFontSize = 12;
    double titleSideMargin = 48;
    double cancelWidth = 70;
    double cancelFontSize = 14;
    const char* cancelImage = "button_delete_notice_n";
    const char* cancelImagePressed = "button_delete_notice_p";

    const char* startText = "开始";
    const char* soonText = "即将开始";
    // withNumber fills the placeholder with the whole count.
    const char* minutesText = "%@分钟后开始";
    const char* hoursText = "%@小时后开始";
    const char* daysText = "%@天后开始";
    const char* cancelText = "删除预告";
} kLiveInfomationViewStyle;

// The count-down's steps in seconds, apart from the look: the host may
// start from startWindow before the time on.
constexpr struct {
    double minute = 60;
    double startWindow = 600;
    double hour = 3600;
    double day = 86400;
} kLiveInfomationViewTiming;

// The analytics events the card reports.
constexpr struct {
    const char* deletePreview = "click_liveroom_deletepreview";
    const char* start = "click_liveroom_start";
} kLiveInfomationViewEvents;

// Localizes the pattern first, then fills it; for example 150 s / 60 = 2.5 shows 2, and 59 minutes
// and some seconds still read as 59.
QString withNumber(const char* pattern, double quotient)
{
    // Cut toward zero, as an integer.
    const auto whole = static_cast<long long>(quotient);
    return BLFormatText::filled(BLFormatText::localized(pattern), {QString::number(whole)});
}

} // namespace

// Picks the text and flags by seconds left. The bounds are inclusive up to the hour and exclusive
// at the day, and the host's start button exists only in the first two ranges.
BLLiveInfomationView::CountDown BLLiveInfomationView::countDownForSeconds(double x, bool isAnchor)
{
    const auto& texts = kLiveInfomationViewStyle;
    const auto& seconds = kLiveInfomationViewTiming;
    // Covers the last minute and also any negative x once the planned time has passed. Both roles
    // stop counting here, and only the host gets the start button.
    if (x <= seconds.minute) {
        if (isAnchor)
            return {BLLocalizedString(QString::fromUtf8(texts.startText)), true, true};
        return {BLLocalizedString(QString::fromUtf8(texts.soonText)), false, true};
    }
    // Between one and ten minutes the host can already start, while others keep seeing whole
    // minutes, e.g. 300 s shows 5.
    if (x <= seconds.startWindow) {
        if (isAnchor)
            return {BLLocalizedString(QString::fromUtf8(texts.startText)), true, true};
        return {withNumber(texts.minutesText, x / seconds.minute), false, false};
    }
    // 3600 s still shows 60 minutes, not 1 hour.
    if (x <= seconds.hour)
        return {withNumber(texts.minutesText, x / seconds.minute), false, false};
    // 7200 s shows 2 hours; 86399 s shows 23.
    if (x < seconds.day)
        return {withNumber(texts.hoursText, x / seconds.hour), false, false};
    // From a full day on: 90000 s / 86400 shows 1 day.
    return {withNumber(texts.daysText, x / seconds.day), false, false};
}

// An anchor whose uid is 0 or less is never the host, even when the signed-in uid is the same.
BLLiveInfomationView::BLLiveInfomationView(const BLUser& anchor, const BLRoom& room, QWidget* parent)
    : platform::View(parent), m_isAnchor(anchor.uid() == BLUserInfo::uid() && anchor.uid() > 0), m_room(room),
      m_user(anchor)
{
    setObjectName(QStringLiteral("infoView"));

    auto* avatar = new BLLiveAvatarView(kAvatarSize);
    platform::addSubview(this, avatar);
    platform::Constraints::make(avatar).centerX().top(0).size(kAvatarSize, kAvatarHeight);
    m_mainAvatarView = avatar;

    auto* disc = new platform::View;
    disc->setObjectName(QStringLiteral("countDownBGView"));
    disc->setBackgroundColor(BLColors::dim(kLiveInfomationViewStyle.discAlpha));
    disc->setCornerRadius(kLiveInfomationViewStyle.discSide / 2);
    BLLiveCornerMask::apply(disc, kLiveInfomationViewStyle.discSide / 2);
    platform::addSubview(this, disc);
    // The disc is centred on the avatar and lies over its top, behind the count-down button made
    // later.
    platform::Constraints::make(disc)
        .centerX(platform::centerXOf(avatar))
        .top(platform::topOf(avatar), kLiveInfomationViewStyle.discTop)
        .size(kLiveInfomationViewStyle.discSide, kLiveInfomationViewStyle.discSide);
    m_countDownBGView = disc;

    auto* title = BLLabel::labelWithFontSize(kLiveInfomationViewStyle.titleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("introduceLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, title);
    // Title and name stack under the avatar, each centred, and fitTitleWidth later gives the title
    // its width.
    platform::Constraints::make(title).centerX().top(platform::bottomOf(avatar)).height(kTitleHeight);
    m_introduceLabel = title;

    auto* name = BLLabel::labelWithFontSize(kLiveInfomationViewStyle.nameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, name);
    platform::Constraints::make(name).centerX().top(platform::bottomOf(title)).height(kNameHeight);
    m_nameLabel = name;

    // Runs only after the four members are set, because it fills them and anchors the cancel
    // button under m_nameLabel.
    setupSubViews();

    // Any tap on the card that no enabled button takes goes to tapgesture.
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) { tapgesture(); });
    tap->attachTo(this);
}

BLLiveInfomationView::~BLLiveInfomationView() = default;

void BLLiveInfomationView::setupWithRoom(const BLRoom& room)
{
    m_room = room;
    setupSubViews();
}

void BLLiveInfomationView::setupWithUser(const BLUser& user)
{
    m_user = user;
    // Recomputed with the same rule as the constructor, because a new user can change who the host
    // is.
    m_isAnchor = user.uid() == BLUserInfo::uid() && user.uid() > 0;
    setupSubViews();
}

// The title's width is its text's, at most the screen's less the margin, so
// that the layout centres the label it shows: a longer title is cut at its
// end with an ellipsis, never off the screen's left edge.
void BLLiveInfomationView::fitTitleWidth()
{
    // For a 375-wide screen the title is at most 375 - 48 = 327 wide.
    const double maxWidth = platform::mainScreenBounds().width() - kLiveInfomationViewStyle.titleSideMargin;
    const double width = std::min(double(m_introduceLabel->sizeHint().width()), maxWidth);
    platform::Constraints::make(m_introduceLabel).width(width);
}

bool BLLiveInfomationView::isWaiting() const
{
    // A room counts as waiting only while it has not started and has not been asked to start now.
    return m_room.roomState() == BLRoom::NotStarted && !m_room.startNow();
}

void BLLiveInfomationView::setupSubViews()
{
    if (m_mainAvatarView) {
        const auto placeholder = platform::Image::named(QString::fromLatin1(kLiveInfomationViewStyle.avatarPlaceholder));
        // The placeholder picture shows until the head image from the URL loads.
        platform::setImageWithURL(m_mainAvatarView->imageView(), m_user.headImageURL(), placeholder);
        m_mainAvatarView->label()->hide();
    }
    if (m_introduceLabel) {
        m_introduceLabel->setText(m_room.title());
        fitTitleWidth();
    }
    if (m_nameLabel)
        m_nameLabel->setText(m_user.name());

    // The disc is hidden, not removed: a refused start makes the live wait
    // again.
    if (m_countDownBGView)
        m_countDownBGView->setVisible(isWaiting());
    // Once the room no longer waits, the timer stops and both the delete and the count-down
    // buttons leave the card.
    if (!isWaiting()) {
        stopCountTimer();
        platform::removeFromSuperview(m_cancelButton);
        platform::removeFromSuperview(m_countDownView);
        return;
    }
    // Restarted on every setup; startCountTimer first drops any earlier timer, so only one ticks.
    startCountTimer();
    // The delete button is made once and only for the host; later setups keep it.
    if (m_isAnchor && !m_cancelButton) {
        auto* cancel = new platform::Button;
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setTitle(BLLocalizedString(QString::fromUtf8(kLiveInfomationViewStyle.cancelText)));
        cancel->setTitleColor(Qt::white);
        cancel->setTitleFont(BLFont::fontOfSize(kLiveInfomationViewStyle.cancelFontSize));
        BLButton::setBackgroundImageNormalNameHighlightedName(
            cancel, QString::fromLatin1(kLiveInfomationViewStyle.cancelImage),
            QString::fromLatin1(kLiveInfomationViewStyle.cancelImagePressed));
        platform::addSubview(this, cancel);
        platform::Constraints::make(cancel)
            .centerX()
            .top(platform::bottomOf(m_nameLabel), kCancelGap)
            .size(kLiveInfomationViewStyle.cancelWidth, kCancelHeight);
        // Each tap reports the analytics event first, then tells the delegate if it still exists.
        BLControl::addActionHandler(cancel, [this](platform::Control*) {
            BLClick::event(QString::fromLatin1(kLiveInfomationViewEvents.deletePreview));
            if (auto* delegate = m_delegate.get())
                delegate->clickCancelLive();
        });
        m_cancelButton = cancel;
    }
    // Shows the text at once instead of after the first 5 s tick. This call may also stop the
    // timer just started when the start is a minute or the window away.
    countDownView()->setTitle(stringFromTime(double(m_room.liveStartTime())));
}

platform::Button* BLLiveInfomationView::countDownView()
{
    // Made on first use: the count-down square over the avatar, which stays on the card until
    // setupSubViews removes it.
    if (!m_countDownView) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("countDownView"));
        button->setTitleColor(Qt::white);
        button->setTitleFont(BLFont::fontOfSize(kLiveInfomationViewStyle.countDownFontSize));
        BLLiveCornerMask::apply(button, kLiveInfomationViewStyle.countDownRadius);
        platform::addSubview(this, button);
        platform::Constraints::make(button)
            .centerX(platform::centerXOf(m_mainAvatarView))
            .top(platform::topOf(m_mainAvatarView))
            .size(kAvatarSize, kAvatarSize);
        BLControl::addActionHandler(button, [this](platform::Control*) { clickStartAction(); });
        // Stays inert until showStartButton enables it, so a tap on a plain count-down does
        // nothing.
        platform::setUserInteractionEnabled(button, false);
        m_countDownView = button;
    }
    return m_countDownView;
}

QString BLLiveInfomationView::stringFromTime(double startMs)
{
    // Seconds left: start 1,000,000 ms and now 400,000 ms give x = 600, which makes the host's
    // start button and shows others 10 minutes.
    const double x = startMs / 1000.0 - double(platform::Clock::shared().nowMs()) / 1000.0;
    const CountDown countDown = countDownForSeconds(x, m_isAnchor);
    // Stops counting once the shown text can no longer change.
    if (countDown.stopsTimer)
        stopCountTimer();
    if (countDown.startButton)
        showStartButton();
    else
        platform::setUserInteractionEnabled(countDownView(), false);
    return countDown.text;
}

// A red disc inside the dark one that the host can tap.
void BLLiveInfomationView::showStartButton()
{
    auto* button = countDownView();
    platform::setUserInteractionEnabled(button, true);
    button->setBackgroundColor(BLColors::kTheme);
    BLLiveCornerMask::apply(button, kStartButtonSide / 2);
    // Remake replaces the earlier square's constraints with an 88-point disc 42 from the top,
    // clipped with radius 44.
    platform::Constraints::remake(button)
        .centerX(platform::centerXOf(m_mainAvatarView))
        .top(kStartButtonTop)
        .size(kStartButtonSide, kStartButtonSide);
}

void BLLiveInfomationView::startCountTimer()
{
    cancelDountDownTimerIfNeed();
    // Repeats every 5 s until cancelled or stopped by a count-down choice.
    m_countDownTimer = platform::Timer::scheduledTimer(kCountDownSeconds, true, [this](platform::Timer&) {
        updateCountDownTime();
    });
}

void BLLiveInfomationView::cancelDountDownTimerIfNeed()
{
    // Moving the pointer out first makes isCountingDown false before the timer is invalidated and
    // freed at the end of this scope.
    if (auto timer = std::move(m_countDownTimer))
        timer->invalidate();
}

void BLLiveInfomationView::updateCountDownTime()
{
    countDownView()->setTitle(stringFromTime(double(m_room.liveStartTime())));
}

void BLLiveInfomationView::clickStartAction()
{
    BLClick::event(QString::fromLatin1(kLiveInfomationViewEvents.start));
    // Stops the timer before the delegate starts the live, so no tick reshapes the button
    // meanwhile.
    stopCountTimer();
    if (auto* delegate = m_delegate.get())
        delegate->startLive();
}

void BLLiveInfomationView::tapgesture()
{
    // Logs each background tap before passing it on.
    spdlog::info("点击空白区域");
    if (auto* delegate = m_delegate.get())
        delegate->contentViewClick();
}

void BLLiveInfomationView::startSpeakingAnimation()
{
    if (m_mainAvatarView)
        m_mainAvatarView->startTalking();
}

void BLLiveInfomationView::stopSpeakingAnimation()
{
    if (m_mainAvatarView)
        m_mainAvatarView->stopTalking();
}

// Stops the avatar's own timer, which is separate from the count-down timer.
void BLLiveInfomationView::stopTimer()
{
    if (m_mainAvatarView)
        m_mainAvatarView->stopTimer();
}

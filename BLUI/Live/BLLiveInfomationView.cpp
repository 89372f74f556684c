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

namespace {

constexpr double kDiscAlpha = 0.68;
constexpr double kDiscSide = 156;
constexpr double kDiscTop = 4;
constexpr double kCountDownRadius = 82;
constexpr double kCountDownFontSize = 21;
constexpr double kLiveInfomationViewTitleFontSize = 16;
constexpr double kLiveInfomationViewNameFontSize = 12;
constexpr double kTitleSideMargin = 48;
constexpr double kCancelWidth = 70;
constexpr double kLiveInfomationViewCancelFontSize = 14;
constexpr double kMinute = 60;
constexpr double kStartWindow = 600;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

constexpr const char* kStartText = "开始";
constexpr const char* kSoonText = "即将开始";
constexpr const char* kMinutesText = "%@分钟后开始";
constexpr const char* kHoursText = "%@小时后开始";
constexpr const char* kDaysText = "%@天后开始";
constexpr const char* kCancelText = "删除预告";

QString withNumber(const char* pattern, double quotient)
{
    // Cut toward zero, as an integer.
    const auto whole = static_cast<long long>(quotient);
    return BLFormatText::filled(BLFormatText::localized(pattern), {QString::number(whole)});
}

} // namespace

BLLiveInfomationView::CountDown BLLiveInfomationView::countDownForSeconds(double x, bool isAnchor)
{
    if (x <= kMinute) {
        if (isAnchor)
            return {BLLocalizedString(QString::fromUtf8(kStartText)), true, true};
        return {BLLocalizedString(QString::fromUtf8(kSoonText)), false, true};
    }
    if (x <= kStartWindow) {
        if (isAnchor)
            return {BLLocalizedString(QString::fromUtf8(kStartText)), true, true};
        return {withNumber(kMinutesText, x / kMinute), false, false};
    }
    if (x <= kHour)
        return {withNumber(kMinutesText, x / kMinute), false, false};
    if (x < kDay)
        return {withNumber(kHoursText, x / kHour), false, false};
    return {withNumber(kDaysText, x / kDay), false, false};
}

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
    disc->setBackgroundColor(BLColors::dim(kDiscAlpha));
    disc->setCornerRadius(kDiscSide / 2);
    BLLiveCornerMask::apply(disc, kDiscSide / 2);
    platform::addSubview(this, disc);
    platform::Constraints::make(disc)
        .centerX(platform::centerXOf(avatar))
        .top(platform::topOf(avatar), kDiscTop)
        .size(kDiscSide, kDiscSide);
    m_countDownBGView = disc;

    auto* title = BLLabel::labelWithFontSize(kLiveInfomationViewTitleFontSize, Qt::white);
    title->setObjectName(QStringLiteral("introduceLabel"));
    title->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, title);
    const double maxTitleWidth = platform::mainScreenBounds().width() - kTitleSideMargin;
    title->setMaximumWidth(int(maxTitleWidth));
    platform::Constraints::make(title).centerX().top(platform::bottomOf(avatar)).height(kTitleHeight);
    m_introduceLabel = title;

    auto* name = BLLabel::labelWithFontSize(kLiveInfomationViewNameFontSize, Qt::white);
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, name);
    platform::Constraints::make(name).centerX().top(platform::bottomOf(title)).height(kNameHeight);
    m_nameLabel = name;

    setupSubViews();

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
    m_isAnchor = user.uid() == BLUserInfo::uid() && user.uid() > 0;
    setupSubViews();
}

bool BLLiveInfomationView::isWaiting() const
{
    return m_room.roomState() == BLRoom::NotStarted && !m_room.startNow();
}

void BLLiveInfomationView::setupSubViews()
{
    if (m_mainAvatarView) {
        platform::setImageWithURL(m_mainAvatarView->imageView(), m_user.headImageURL(),
                                  platform::Image::named(QStringLiteral("pic_default")));
        m_mainAvatarView->label()->hide();
    }
    if (m_introduceLabel)
        m_introduceLabel->setText(m_room.title());
    if (m_nameLabel)
        m_nameLabel->setText(m_user.name());

    if (!isWaiting()) {
        stopCountTimer();
        platform::removeFromSuperview(m_countDownBGView);
        platform::removeFromSuperview(m_cancelButton);
        platform::removeFromSuperview(m_countDownView);
        return;
    }
    startCountTimer();
    if (m_isAnchor && !m_cancelButton) {
        auto* cancel = new platform::Button;
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setTitle(BLLocalizedString(QString::fromUtf8(kCancelText)));
        cancel->setTitleColor(Qt::white);
        cancel->setTitleFont(BLFont::fontOfSize(kLiveInfomationViewCancelFontSize));
        BLButton::setBackgroundImageNormalNameHighlightedName(cancel, QStringLiteral("button_delete_notice_n"),
                                                              QStringLiteral("button_delete_notice_p"));
        platform::addSubview(this, cancel);
        platform::Constraints::make(cancel)
            .centerX()
            .top(platform::bottomOf(m_nameLabel), kCancelGap)
            .size(kCancelWidth, kCancelHeight);
        BLControl::addActionHandler(cancel, [this](platform::Control*) {
            BLClick::event(QStringLiteral("click_liveroom_deletepreview"));
            if (auto* delegate = m_delegate.get())
                delegate->clickCancelLive();
        });
        m_cancelButton = cancel;
    }
    countDownView()->setTitle(stringFromTime(double(m_room.liveStartTime())));
}

platform::Button* BLLiveInfomationView::countDownView()
{
    if (!m_countDownView) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("countDownView"));
        button->setTitleColor(Qt::white);
        button->setTitleFont(BLFont::fontOfSize(kCountDownFontSize));
        BLLiveCornerMask::apply(button, kCountDownRadius);
        platform::addSubview(this, button);
        platform::Constraints::make(button)
            .centerX(platform::centerXOf(m_mainAvatarView))
            .top(platform::topOf(m_mainAvatarView))
            .size(kAvatarSize, kAvatarSize);
        BLControl::addActionHandler(button, [this](platform::Control*) { clickStartAction(); });
        platform::setUserInteractionEnabled(button, false);
        m_countDownView = button;
    }
    return m_countDownView;
}

QString BLLiveInfomationView::stringFromTime(double startMs)
{
    const double x = startMs / 1000.0 - double(platform::Clock::shared().nowMs()) / 1000.0;
    const CountDown countDown = countDownForSeconds(x, m_isAnchor);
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
    platform::Constraints::remake(button)
        .centerX(platform::centerXOf(m_mainAvatarView))
        .top(kStartButtonTop)
        .size(kStartButtonSide, kStartButtonSide);
}

void BLLiveInfomationView::startCountTimer()
{
    cancelDountDownTimerIfNeed();
    m_countDownTimer = platform::Timer::scheduledTimer(kCountDownSeconds, true, [this](platform::Timer&) {
        updateCountDownTime();
    });
}

void BLLiveInfomationView::cancelDountDownTimerIfNeed()
{
    if (auto timer = std::move(m_countDownTimer))
        timer->invalidate();
}

void BLLiveInfomationView::updateCountDownTime()
{
    countDownView()->setTitle(stringFromTime(double(m_room.liveStartTime())));
}

void BLLiveInfomationView::clickStartAction()
{
    BLClick::event(QStringLiteral("click_liveroom_start"));
    stopCountTimer();
    if (auto* delegate = m_delegate.get())
        delegate->startLive();
}

void BLLiveInfomationView::tapgesture()
{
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

void BLLiveInfomationView::stopTimer()
{
    if (m_mainAvatarView)
        m_mainAvatarView->stopTimer();
}

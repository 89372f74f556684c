#include "BLUI/Live/BLLiveAvatarView.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kLiveAvatarViewRingAlpha = 0.12;
constexpr double kLabelFontSize = 14;
constexpr const char* kRingImage = "icon_bro_connect_mic_process_n";

} // namespace

BLLiveAvatarView::BLLiveAvatarView(double imageSize, QWidget* parent) : platform::View(parent), m_imageSize(imageSize)
{
    setObjectName(QStringLiteral("mainAvatarView"));

    auto* speaking = new BLDiscoveryLivingImageView;
    speaking->setObjectName(QStringLiteral("speakingView"));
    speaking->hide();
    platform::addSubview(this, speaking);
    m_speakingView = speaking;

    auto* ring = new platform::ImageView;
    ring->setObjectName(QStringLiteral("animateImageView"));
    platform::setBackgroundColor(ring, BLColors::withAlpha(Qt::white, kLiveAvatarViewRingAlpha));
    BLLiveCornerMask::apply(ring, imageSize / 2);
    platform::addSubview(this, ring);
    m_animateImageView = ring;

    auto* picture = new platform::ImageView;
    picture->setObjectName(QStringLiteral("imageView"));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    BLLiveCornerMask::apply(picture, (imageSize - 2 * kRingWidth) / 2);
    platform::addSubview(ring, picture);
    m_imageView = picture;

    auto* label = BLLabel::labelWithFontSize(kLabelFontSize, Qt::white);
    label->setObjectName(QStringLiteral("label"));
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, label);
    m_label = label;

    platform::Constraints::make(ring).top(0).left(0).right(0).height(imageSize);
    platform::Constraints::make(picture).center().size(imageSize - 2 * kRingWidth, imageSize - 2 * kRingWidth);
    platform::Constraints::make(speaking)
        .centerX(platform::centerXOf(ring))
        .centerY(platform::centerYOf(ring))
        .size(kSpeakingSide, kSpeakingSide);
    platform::Constraints::make(label)
        .top(platform::bottomOf(ring))
        .centerX(platform::centerXOf(ring))
        .width(platform::widthOf(ring))
        .height(kLabelHeight);

    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) {
        if (m_touchedBlock)
            m_touchedBlock();
    });
    tap->attachTo(this);
}

BLLiveAvatarView::~BLLiveAvatarView() = default;

void BLLiveAvatarView::startTalking()
{
    if (!m_speakingView)
        return;
    // The 30 frames are read when the host first speaks: reading them costs
    // more than the rest of the room screen's build.
    if (m_speakingView->imageArray().isEmpty())
        m_speakingView->setupLiveAnimatedWithDuration(kSpeakingCycleSeconds);
    m_speakingView->show();
    m_speakingView->startAnimation();
}

void BLLiveAvatarView::stopTalking()
{
    if (!m_speakingView)
        return;
    m_speakingView->hide();
    m_speakingView->stopAnimation();
}

bool BLLiveAvatarView::isTalking() const
{
    return m_speakingView && !m_speakingView->isHidden();
}

void BLLiveAvatarView::stopTimer()
{
    if (m_speakingView)
        m_speakingView->stopTimer();
}

void BLLiveAvatarView::startAnimation()
{
    if (!m_animateImageView)
        return;
    m_animateImageView->show();
    m_animateImageView->setImageNamed(QString::fromUtf8(kRingImage));
    m_ringTurning = true;
}

void BLLiveAvatarView::stopAnimation()
{
    if (!m_animateImageView)
        return;
    m_ringTurning = false;
    m_animateImageView->hide();
}

/*
 * Plays frames in one of two modes, chosen by whether the stored frame list is empty. With frames,
 * the image view runs its own animation at the set duration. Without them, a repeating timer loads
 * one head frame per step. Every setup path stops the current animation before it replaces the
 * frames, and startAnimation and stopAnimation branch on the same test. The frame-by-frame mode
 * advances g_frameIndex, which every view of the process shares, so two views stepping at once
 * each skip the frames the other shows.
 */
#include "BLUI/Common/BLDiscoveryLivingImageView.h"

#include "BLCore/NSTimer+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLHeadFramesCache.h"
#include "BLUI/Common/BLScreenSize.h"
#include "platform/Dispatch.h"
#include "platform/Timer.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"

namespace {

// Main thread only, like the views that share it.
int g_frameIndex = 0;

QString headFrameName(int index)
{
    return BLHeadFramesCache::frameName(index);
}

QList<platform::Image> namedFrames(const QString& format, int first, int last)
{
    QList<platform::Image> frames;
    for (int i = first; i <= last; ++i)
        frames << platform::Image::named(format.arg(i));
    return frames;
}

} // namespace

BLDiscoveryLivingImageView::BLDiscoveryLivingImageView(QWidget* parent)
    : platform::View(parent)
{
    auto* imageView = new platform::ImageView;
    platform::addSubview(this, imageView);
    platform::Constraints::make(imageView).edges();
    m_imageView = imageView;
}

BLDiscoveryLivingImageView::~BLDiscoveryLivingImageView()
{
    // The timer's callback captures this, so it is stopped and released before the view goes.
    stopTimer();
}

int BLDiscoveryLivingImageView::sharedFrameIndex()
{
    return g_frameIndex;
}

void BLDiscoveryLivingImageView::setFrames(const QList<platform::Image>& frames)
{
    m_imageArray = frames;
    m_imageView->setAnimationImages(frames);
    m_imageView->setAnimationDuration(m_duration);
}

void BLDiscoveryLivingImageView::setupImageViewAnimated()
{
    stopAnimation();
    // Keeps m_duration as it stands: 0.5 unless a setup set another.
    setFrames(namedFrames(QStringLiteral("icon_find_live_0%1n"), 1, 3));
}

void BLDiscoveryLivingImageView::setupLoadingImageArrayWithDuration(double duration)
{
    setupAnimationDuration(duration, namedFrames(QStringLiteral("pic_find_loading_after_drawing%1"), 1, 10));
}

void BLDiscoveryLivingImageView::setupLiveAnimatedWithDuration(double duration)
{
    setupAnimationDuration(duration, BLHeadFramesCache::shared().frames());
}

void BLDiscoveryLivingImageView::setupSplashAnimatingImageDuration(double duration)
{
    const BLScreenSize::Kind screen = BLScreenSize::current();
    QString prefix = QStringLiteral("start_page_");
    // For example, a 568-point screen plays "start_page5_1" to "start_page5_8"; heights other than
    // 480 and 568 use "start_page_".
    if (screen == BLScreenSize::Kind::H480)
        prefix = QStringLiteral("start_page4_");
    else if (screen == BLScreenSize::Kind::H568)
        prefix = QStringLiteral("start_page5_");
    m_duration = duration;
    stopAnimation();
    setFrames(namedFrames(prefix + QStringLiteral("%1"), 1, 8));
}

void BLDiscoveryLivingImageView::setupAnimationDuration(double duration, const QList<platform::Image>& imageArray)
{
    stopAnimation();
    m_duration = duration;
    setFrames(imageArray);
}

void BLDiscoveryLivingImageView::startAnimation()
{
    // Starting again while the image view animates does nothing.
    if (!m_imageArray.isEmpty()) {
        if (!m_imageView->isAnimating())
            m_imageView->startAnimating();
        return;
    }
    // Only the frame-by-frame mode has a timer, so a second start does not add another.
    if (m_timer)
        return;
    m_timer = platform::Timer::scheduledTimer(kFrameStepSeconds, true, [this](platform::Timer&) { changeImage(); });
    // Fires once at once, so the first frame shows without waiting 1/12 s.
    m_timer->fire();
}

void BLDiscoveryLivingImageView::changeImage()
{
    // Clears the current frame, then loads the new one on a later main-thread turn; the QPointer
    // skips the load if the image view is gone by then.
    m_imageView->setImage(platform::Image());
    const QString name = headFrameName(g_frameIndex);
    QPointer<platform::ImageView> imageView = m_imageView;
    platform::dispatch::mainAsync([imageView, name] {
        if (imageView)
            imageView->setImage(
                platform::Image(BLImage::imageWithContentsOfResolutionIndependentFile(name), name));
    });
    m_isAnimating = true;
    // Wraps after the last frame: with 30 frames, index 29 is followed by 0.
    g_frameIndex = (g_frameIndex + 1) % kHeadFrameCount;
}

void BLDiscoveryLivingImageView::stopAnimation()
{
    // m_isAnimating is set and cleared only by the frame-by-frame mode.
    if (!m_imageArray.isEmpty()) {
        m_imageView->stopAnimating();
        return;
    }
    m_isAnimating = false;
    stopTimer();
}

void BLDiscoveryLivingImageView::stopTimer()
{
    BLTimer::stopTimer(m_timer.get());
    m_timer.reset();
}

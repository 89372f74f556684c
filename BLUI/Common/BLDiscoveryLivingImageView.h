#pragma once
// An image view that plays a sequence of frames: the live indicator of feed
// rows, the pull-to-refresh drawing, the speaking head around the host's
// avatar, the splash. Each set-up stops the previous animation first; the
// owner starts and stops it, and it repeats until stopped.
//
// With no frames set up (or none of the head frames found), starting falls
// back to stepping the head frames one by one on a 1/12 s timer, through a
// frame counter shared by every such view of the process.
#include "BLUI/Common/BLHeadFramesCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace platform {
class Timer;
}

class BLDiscoveryLivingImageView : public platform::View {
    Q_OBJECT
public:
    static constexpr int kHeadFrameCount = BLHeadFramesCache::kFrameCount;
    static constexpr double kFrameStepSeconds = 1.0 / 12;

    explicit BLDiscoveryLivingImageView(QWidget* parent = nullptr);
    ~BLDiscoveryLivingImageView() override;

    platform::ImageView* imageView() const { return m_imageView; }
    double duration() const { return m_duration; }
    const QList<platform::Image>& imageArray() const { return m_imageArray; }
    bool isAnimating() const { return m_isAnimating; }
    platform::Timer* timer() const { return m_timer.get(); }

    // "icon_find_live_01n" to "03n" with the current duration.
    void setupImageViewAnimated();
    // "pic_find_loading_after_drawing1" to "10".
    void setupLoadingImageArrayWithDuration(double duration);
    // The resource files "anim_head_0" to "29"; frames that do not load are
    // left out. Taken from the process's decoded copy (BLHeadFramesCache),
    // read on the spot when that is not ready.
    void setupLiveAnimatedWithDuration(double duration);
    // "start_page4_", "start_page5_" or "start_page_" (by screen height) 1
    // to 8.
    void setupSplashAnimatingImageDuration(double duration);
    void setupAnimationDuration(double duration, const QList<platform::Image>& imageArray);

    void startAnimation();
    void stopAnimation();
    void stopTimer();
    // One step of the frame-by-frame mode.
    void changeImage();

    // The index of the next head frame of the frame-by-frame mode.
    static int sharedFrameIndex();

private:
    void setFrames(const QList<platform::Image>& frames);

    QPointer<platform::ImageView> m_imageView;
    double m_duration = 0.5;
    QList<platform::Image> m_imageArray;
    std::unique_ptr<platform::Timer> m_timer;
    bool m_isAnimating = false;
};

#pragma once
// The information card's large round avatar: the picture inside a
// translucent 4-point ring, a hidden label under it, and behind it the
// speaking animation (an endless frame sequence) that the room switches on
// while the host speaks.
//
// The speaking halo is wider than the view and rises above the card it sits
// in, and it must not be cut by either: while it shows, it lives in the
// nearest ancestor that holds it whole, stacked just under the branch that
// holds this view, and follows this view's place and visibility there.
//
//     auto* avatar = new BLLiveAvatarView(164);
//     platform::setImageWithURL(avatar->imageView(), url, platform::Image::named("pic_default"));
//     avatar->startTalking();      // idempotent
//     avatar->stopTimer();         // when the room closes
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

#include <functional>


class BLLiveAvatarView : public platform::View {
    Q_OBJECT
public:
    static constexpr double kRingWidth = 4;
    static constexpr double kSpeakingSide = 220;
    static constexpr double kSpeakingCycleSeconds = 2.5;
    static constexpr double kLabelHeight = 9;

    explicit BLLiveAvatarView(double imageSize, QWidget* parent = nullptr);
    ~BLLiveAvatarView() override;

    double imageSize() const { return m_imageSize; }
    platform::ImageView* imageView() const { return m_imageView; }
    platform::Label* label() const { return m_label; }
    platform::ImageView* animateImageView() const { return m_animateImageView; }
    BLDiscoveryLivingImageView* speakingView() const { return m_speakingView; }

    void startTalking();
    void stopTalking();
    bool isTalking() const;
    // Ends the speaking animation's frame timer.
    void stopTimer();

    // The ring turning with the picture inside it, a full turn every 1.5 s
    // until stopped; nothing in the rooms uses it. Stopping hides the ring
    // and the picture with it.
    static constexpr double kTurnSeconds = 1.5;
    void startAnimation();
    void stopAnimation();
    bool isRingTurning() const;

    // Runs on a tap anywhere on the view.
    void addActionHandler(std::function<void()> handler) { m_touchedBlock = std::move(handler); }
    const std::function<void()>& touchedBlock() const { return m_touchedBlock; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF haloRect() const;
    QWidget* haloHost() const;
    void placeSpeakingView();

    double m_imageSize;
    QPointer<BLDiscoveryLivingImageView> m_speakingView;
    QPointer<platform::ImageView> m_animateImageView;
    QPointer<platform::ImageView> m_imageView;
    QPointer<platform::Label> m_label;
    std::function<void()> m_touchedBlock;
    bool m_talking = false;
};

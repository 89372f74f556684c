#include "BLUI/Live/BLLiveAvatarView.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RotationAnimation.h"

#include <QEvent>

namespace {

// The look: the ring's white, the label's font size and the turning ring's
// picture.
constexpr struct {
    double ringAlpha = 0.12;
    double labelFontSize = 14;
    const char* ringImage = "icon_bro_connect_mic_process_n";
} kLiveAvatarViewStyle;

} // namespace

BLLiveAvatarView::BLLiveAvatarView(double imageSize, QWidget* parent) : platform::View(parent), m_imageSize(imageSize)
{
    setObjectName(QStringLiteral("mainAvatarView"));

    auto* speaking = new BLDiscoveryLivingImageView;
    speaking->setObjectName(QStringLiteral("speakingView"));
    // The halo spreads over its neighbours and never takes their touches.
    platform::setUserInteractionEnabled(speaking, false);
    speaking->hide();
    platform::addSubview(this, speaking);
    m_speakingView = speaking;

    auto* ring = new platform::ImageView;
    ring->setObjectName(QStringLiteral("animateImageView"));
    platform::setBackgroundColor(ring, BLColors::withAlpha(Qt::white, kLiveAvatarViewStyle.ringAlpha));
    BLLiveCornerMask::apply(ring, imageSize / 2);
    platform::addSubview(this, ring);
    m_animateImageView = ring;

    auto* picture = new platform::ImageView;
    picture->setObjectName(QStringLiteral("imageView"));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    BLLiveCornerMask::apply(picture, (imageSize - 2 * kRingWidth) / 2);
    platform::addSubview(ring, picture);
    m_imageView = picture;

    auto* label = BLLabel::labelWithFontSize(kLiveAvatarViewStyle.labelFontSize, Qt::white);
    label->setObjectName(QStringLiteral("label"));
    label->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(this, label);
    m_label = label;

    platform::Constraints::make(ring).top(0).left(0).right(0).height(imageSize);
    platform::Constraints::make(picture).center().size(imageSize - 2 * kRingWidth, imageSize - 2 * kRingWidth);
    platform::Constraints::make(label)
        .top(platform::bottomOf(ring))
        .centerX(platform::centerXOf(ring))
        .width(platform::widthOf(ring))
        .height(kLabelHeight);
    // The halo follows this view's size and place (and, while it shows,
    // those of its ancestors up to its host).
    installEventFilter(this);
    placeSpeakingView();

    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) {
        if (m_touchedBlock)
            m_touchedBlock();
    });
    tap->attachTo(this);
}

BLLiveAvatarView::~BLLiveAvatarView()
{
    // Lent to an ancestor while it showed: it goes with this view.
    if (m_speakingView && m_speakingView->parentWidget() != this)
        delete m_speakingView.data();
}

// Centred on the ring, in this view's coordinates (the ring spans the top
// of the view).
QRectF BLLiveAvatarView::haloRect() const
{
    const QPointF centre(width() / 2.0, m_imageSize / 2);
    return QRectF(centre - QPointF(kSpeakingSide / 2, kSpeakingSide / 2), QSizeF(kSpeakingSide, kSpeakingSide));
}

// The nearest ancestor inside whose bounds the whole halo lies; the
// outermost one when none is wide enough; this view while it has none.
QWidget* BLLiveAvatarView::haloHost() const
{
    const QRectF halo = haloRect();
    if (QRectF(rect()).contains(halo))
        return const_cast<BLLiveAvatarView*>(this);
    QWidget* host = const_cast<BLLiveAvatarView*>(this);
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        host = ancestor;
        if (QRectF(ancestor->rect()).contains(QRectF(mapTo(ancestor, halo.topLeft()), halo.size())))
            break;
    }
    return host;
}

void BLLiveAvatarView::placeSpeakingView()
{
    if (!m_speakingView)
        return;
    QWidget* host = haloHost();
    if (m_speakingView->parentWidget() != host)
        m_speakingView->setParent(host);
    if (host == this) {
        m_speakingView->lower();
    } else {
        QWidget* branch = this;
        while (branch->parentWidget() != host)
            branch = branch->parentWidget();
        m_speakingView->stackUnder(branch);
        for (QWidget* watched = parentWidget(); watched != host; watched = watched->parentWidget())
            watched->installEventFilter(this);
    }
    const QRectF halo = haloRect();
    platform::setFrame(m_speakingView, QRectF(mapTo(host, halo.topLeft()), halo.size()));
    m_speakingView->setVisible(m_talking && (host == this || isVisibleTo(host)));
}

bool BLLiveAvatarView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_talking || watched == this) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::Hide:
            placeSpeakingView();
            break;
        default:
            break;
        }
    }
    return platform::View::eventFilter(watched, event);
}

void BLLiveAvatarView::startTalking()
{
    if (!m_speakingView)
        return;
    // The 30 frames are read when the host first speaks: reading them costs
    // more than the rest of the room screen's build.
    if (m_speakingView->imageArray().isEmpty())
        m_speakingView->setupLiveAnimatedWithDuration(kSpeakingCycleSeconds);
    m_talking = true;
    placeSpeakingView();
    m_speakingView->startAnimation();
}

void BLLiveAvatarView::stopTalking()
{
    m_talking = false;
    if (!m_speakingView)
        return;
    m_speakingView->hide();
    m_speakingView->stopAnimation();
}

bool BLLiveAvatarView::isTalking() const
{
    return m_talking;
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
    m_animateImageView->setImageNamed(QString::fromUtf8(kLiveAvatarViewStyle.ringImage));
    platform::RotationAnimation::add(m_animateImageView, kTurnSeconds);
}

void BLLiveAvatarView::stopAnimation()
{
    if (!m_animateImageView)
        return;
    platform::RotationAnimation::removeAll(m_animateImageView);
    m_animateImageView->hide();
}

bool BLLiveAvatarView::isRingTurning() const
{
    return platform::RotationAnimation::of(m_animateImageView) != nullptr;
}

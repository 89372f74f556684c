#include "BLUI/Live/BLCountDownView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLColors.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <QMouseEvent>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    QSizeF digitSize{35, 46};
    // The spring of each digit: from 2.5 times its size to 0.8, then to 1.
    double startScale = 2.5;
    double middleScale = 0.8;
    // The stage holds the digit at its largest.
    QSizeF stageSize = digitSize * startScale;
    const char* digitImage = "pic_countdown_%1";
    const char* heardText = "观众可以听到你说话了";
} kCountDownViewStyle;

QRectF scaledAround(const QPointF& centre, double scale)
{
    const QSizeF size = kCountDownViewStyle.digitSize * scale;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

BLCountDownView::BLCountDownView(QWidget* parent) : platform::View(parent)
{
    setObjectName(QStringLiteral("countDownOverlay"));
    setBackgroundColor(BLColors::dim(kBackgroundAlpha));
    // The digits spring inside a stage that stays in the middle of the
    // overlay: the count starts as soon as the overlay is made, before its
    // owner gives it its size, and a digit placed around the middle of the
    // unsized overlay would be drawn outside the disc.
    m_stage = new platform::View(this);
    m_stage->setBackgroundColor(Qt::transparent);
    centreStage();
    setupSubViews();
    startCount();
}

BLCountDownView::~BLCountDownView() = default;

void BLCountDownView::setupSubViews()
{
    for (int n = kFirstDigit; n >= 1; --n) {
        const QString name = QString::fromLatin1(kCountDownViewStyle.digitImage).arg(n);
        auto* imageView = new platform::ImageView(platform::Image::named(name), m_stage);
        imageView->setObjectName(QStringLiteral("countDownDigit"));
        imageView->hide();
        m_imageArray << imageView;
    }
}

QString BLCountDownView::heardText()
{
    return BLLocalizedString(QString::fromUtf8(kCountDownViewStyle.heardText));
}

QString BLCountDownView::shownImageName() const
{
    return m_shown ? m_shown->imageName() : QString();
}

void BLCountDownView::startCount()
{
    if (!m_imageArray.isEmpty()) {
        platform::ImageView* imageView = m_imageArray.first();
        imageView->show();
        imageView->raise();
        m_shown = imageView;
        return shakeToShow(imageView);
    }
    m_shown = nullptr;
    if (auto* parent = m_parentVC.data())
        BLToast::showToast(heardText(), parent->view());
    platform::removeFromSuperview(this);
}

// Two half-second steps make the one-second spring of a digit; the next
// digit follows when it ends, whether or not it ran to the end.
void BLCountDownView::shakeToShow(platform::ImageView* imageView)
{
    const QSizeF stage = kCountDownViewStyle.stageSize;
    const QPointF centre(stage.width() / 2, stage.height() / 2);
    platform::setFrame(imageView, scaledAround(centre, kCountDownViewStyle.startScale));
    QPointer<BLCountDownView> self(this);
    QPointer<platform::ImageView> digit(imageView);
    platform::animate(
        kStepSeconds / 2, 0, platform::AnimationCurve::Linear,
        [digit, centre] {
            if (digit)
                platform::setFrame(digit, scaledAround(centre, kCountDownViewStyle.middleScale));
        },
        [self, digit, centre](bool) {
            if (!self)
                return;
            platform::animate(
                kStepSeconds / 2, 0, platform::AnimationCurve::Linear,
                [digit, centre] {
                    if (digit)
                        platform::setFrame(digit, scaledAround(centre, 1.0));
                },
                [self](bool) {
                    if (self)
                        self->animationDidStop();
                });
        });
}

void BLCountDownView::animationDidStop()
{
    if (m_imageArray.isEmpty())
        return;
    if (auto digit = m_imageArray.takeFirst())
        platform::removeFromSuperview(digit);
    startCount();
}

void BLCountDownView::centreStage()
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QSizeF stage = kCountDownViewStyle.stageSize;
    platform::setFrame(m_stage, QRectF(centre - QPointF(stage.width() / 2, stage.height() / 2), stage));
}

void BLCountDownView::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    centreStage();
}

void BLCountDownView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void BLCountDownView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

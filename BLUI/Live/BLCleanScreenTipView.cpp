/*
 * Builds the swipe-to-clear band: a background picture that fills the view, with a pointer picture
 * and a white label placed inside it. show and hide only switch visibility. hide also takes the
 * view out of its superview, so after hide the view must be added to a superview again before show
 * can display it.
 */
#include "BLUI/Live/BLCleanScreenTipView.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double fontSize = 16;
    const char* text = "向右滑动清屏";
    const char* backgroundImage = "bj_slide_eliminate";
    const char* pointerImage = "pic_bro_sendpic_prompt";
} kCleanScreenTipStyle;

} // namespace

BLCleanScreenTipView::BLCleanScreenTipView(QWidget* parent) : platform::View(parent)
{
    setObjectName(QStringLiteral("cleanScreenTipView"));
    setupViews();
}

void BLCleanScreenTipView::setupViews()
{
    auto* background =
        new platform::ImageView(platform::Image::named(QString::fromLatin1(kCleanScreenTipStyle.backgroundImage)));
    background->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(this, background);
    // The background is pinned to all four edges and scaled to fill while keeping its aspect.
    platform::Constraints::make(background).edges();
    m_background = background;

    auto* pointer =
        new platform::ImageView(platform::Image::named(QString::fromLatin1(kCleanScreenTipStyle.pointerImage)));
    platform::addSubview(background, pointer);
    // The pointer's right edge sits on the background's horizontal centre, at its picture's own
    // size, which puts it just left of the centre.
    platform::Constraints::make(pointer).right(platform::centerXOf(background)).centerY().size(pointer->image().size());
    m_pointer = pointer;

    auto* label = BLLabel::labelWithText(BLLocalizedString(QString::fromUtf8(kCleanScreenTipStyle.text)),
                                        kCleanScreenTipStyle.fontSize, Qt::white);
    label->setObjectName(QStringLiteral("cleanScreenTipLabel"));
    platform::addSubview(background, label);
    // The text begins at the pointer's right edge, is centred vertically, and takes its width from
    // its own text.
    platform::Constraints::make(label).left(platform::rightOf(pointer)).centerY();
    m_label = label;
}

void BLCleanScreenTipView::show()
{
    setVisible(true);
}

void BLCleanScreenTipView::hide()
{
    setVisible(false);
    // Visibility is switched off before the view is detached.
    platform::removeFromSuperview(this);
}

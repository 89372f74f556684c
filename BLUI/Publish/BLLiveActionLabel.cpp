/*
 * Lays out an icon, a text and an arrow in one row and runs a stored callback when the row is
 * tapped. The constructor builds the subviews once; addAction stores the callback and attaches a
 * tap recogniser that calls tapAction, which runs whatever callback is stored at that moment.
 */
#include "BLUI/Publish/BLLiveActionLabel.h"

#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double fontSize = 16;
    double gap = 5;
} kActionLabelStyle;

} // namespace

BLLiveActionLabel::BLLiveActionLabel(QWidget* parent)
    : platform::View(parent)
{
    setUpSubviews();
}

void BLLiveActionLabel::setUpSubviews()
{
    // The icon comes first because the label is placed from its right edge, and the arrow from the
    // label's.
    m_imageView = new platform::ImageView;
    m_imageView->setObjectName(QStringLiteral("imageView"));
    platform::addSubview(this, m_imageView);
    platform::Constraints::make(m_imageView).left(0).centerY(0);

    m_nameLabel = BLLabel::labelWithFontSize(kActionLabelStyle.fontSize, Qt::white);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(this, m_nameLabel);
    platform::Constraints::make(m_nameLabel).left(platform::rightOf(m_imageView), kActionLabelStyle.gap).centerY(0);

    m_rightImageView = new platform::ImageView;
    m_rightImageView->setObjectName(QStringLiteral("rightImageView"));
    m_rightImageView->setImageNamed(QString::fromLatin1(kArrowImage));
    platform::addSubview(this, m_rightImageView);
    // Pinned to the right edge too, so the row's fitting width is its parts.
    platform::Constraints::make(m_rightImageView)
        .left(platform::rightOf(m_nameLabel), kActionLabelStyle.gap)
        .right(0)
        .centerY(0);
}

void BLLiveActionLabel::addAction(std::function<void()> block)
{
    auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer*) { tapAction(); });
    tap->attachTo(this);
    // The recogniser reads m_block only when tapped, so storing it after attaching is enough.
    m_block = std::move(block);
}

void BLLiveActionLabel::tapAction()
{
    // A tap before any callback is stored does nothing.
    if (m_block)
        m_block();
}

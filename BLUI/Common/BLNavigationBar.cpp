/*
 * Builds a custom navigation bar from stacked views. A full-size background image view carries a
 * blur view and a bottom hairline as its own children. The title label is created lazily on first
 * use. Left and right items are kept as weak lists, and each new item is constrained to the last
 * live item on its side. Items destroyed elsewhere stay in the lists but are skipped by alive().
 */
#include "BLUI/Common/BLNavigationBar.h"

#include "BLCore/BLDeviceInfo.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLBlurView.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Constraints;

BLNavigationBar::BLNavigationBar(QWidget* parent)
    : platform::View(parent)
{
    auto* background = new platform::ImageView;
    platform::addSubview(this, background);
    Constraints::make(background).edges();
    m_backgroundImageView = background;
    // Only on OS version 8.0 or later does the background get an image: a 2 x 2 picture of the
    // navigation colour at 0.7 alpha, stretched over the bar.
    if (BLDeviceInfo::getOSVersionFloat() >= 8.0) {
        background->setImage(
            platform::Image(BLImage::imageWithColor(BLColors::withAlpha(BLColors::kNavigationBackground, 0.7),
                                                    QSizeF(2, 2))));
    }

    auto* blur = new BLBlurView(0);
    // The blur and the hairline are children of the background view, so changing its alpha or
    // visibility carries them along.
    platform::addSubview(background, blur);
    Constraints::make(blur).edges();
    platform::setBackgroundColor(blur, BLColors::kFrostedWhite);

    auto* line = new platform::View;
    line->setBackgroundColor(BLColors::kLine);
    platform::addSubview(background, line);
    Constraints::make(line).left(0).right(0).bottom(0).height(BLMetrics::kHairline);
}

platform::Label* BLNavigationBar::titleLabel()
{
    // Built on the first call; later calls return the same label unless it was destroyed, in which
    // case a new one is made.
    if (!m_titleLabel) {
        auto* label = BLLabel::labelWithFontSize(BLMetrics::kTitleFontSize, BLColors::kText);
        platform::addSubview(this, label);
        Constraints::make(label).centerX(0).centerY(BLMetrics::kNavigationItemOffset);
        m_titleLabel = label;
    }
    return m_titleLabel;
}

namespace {

// Keeps the order and drops views that have been destroyed.
QList<QWidget*> alive(const QList<QPointer<QWidget>>& views)
{
    QList<QWidget*> result;
    for (const auto& view : views) {
        if (view)
            result << view;
    }
    return result;
}

} // namespace

QList<QWidget*> BLNavigationBar::leftViewArray() const
{
    return alive(m_leftViews);
}

QList<QWidget*> BLNavigationBar::rightViewArray() const
{
    return alive(m_rightViews);
}

void BLNavigationBar::addLeftView(QWidget* view, const QSizeF& size, double marginLeft)
{
    addSideView(view, size, marginLeft, true);
}

void BLNavigationBar::addRightView(QWidget* view, const QSizeF& size, double marginRight)
{
    addSideView(view, size, marginRight, false);
}

// Each side runs from its edge inwards, in the order of adding.
void BLNavigationBar::addSideView(QWidget* view, const QSizeF& size, double margin, bool left)
{
    if (!view)
        return;
    platform::addSubview(this, view);
    QList<QPointer<QWidget>>& side = left ? m_leftViews : m_rightViews;
    const QList<QWidget*> existing = alive(side);
    // The chain follows the last live view. If the most recent item was destroyed, a new item
    // attaches to the one before it.
    QWidget* previous = existing.isEmpty() ? nullptr : existing.last();
    auto make = Constraints::make(view);
    make.size(size).centerY(BLMetrics::kNavigationItemOffset);
    // Example: two right items with margin 16. The first has its right edge 16 points in from the
    // bar's edge, and the second ends 16 points left of the first.
    if (left && previous)
        make.left(platform::rightOf(previous), margin);
    else if (left)
        make.left(margin);
    else if (previous)
        make.right(platform::leftOf(previous), -margin);
    else
        make.right(-margin);
    // Appended only after its constraints are set, so the next call on this side chains to it.
    side << view;
}

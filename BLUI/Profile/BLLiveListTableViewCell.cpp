/*
 * Builds a live row's views once, when the cell loads. These are the cover with a state pill and a
 * price pill over it, a line coloured by state, the title and the time, plus a long-press
 * recogniser. setupCell then fills them from a row node kept only as a weak pointer, together with
 * the page's long-press callback. showState picks the state icon, its animation and the line
 * colour. prepareForReuse stops the animation and drops both the node and the callback.
 * longPressCellAction reaches the callback only while the node still lives.
 */
#include "BLUI/Profile/BLLiveListTableViewCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Profile/BLLiveListTableViewModel.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // Both pills sit 12 points in from the cover's sides and 20 down, 22 tall with 2-point
    // corners. The live icon's frames run over 0.5 seconds.
    double pillInset = 12;
    double pillTop = 20;
    double pillHeight = 22;
    double pillCornerRadius = 2;
    double liveAnimationSeconds = 0.5;
} kLiveListCellStyle;


platform::View* newPill()
{
    auto* pill = new platform::View;
    // A white-on-dim background, so the pill's text stays readable over any cover picture.
    pill->setBackgroundColor(BLColors::dim(0.4));
    pill->setCornerRadius(kLiveListCellStyle.pillCornerRadius);
    return pill;
}

platform::Label* whiteLabel(const char* name)
{
    // Each pill label is small white text, and its object name comes from the given Latin-1 name.
    auto* label = BLLabel::labelWithFontSize(BLMetrics::kSmallFontSize, Qt::white);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

void BLLiveListTableViewCell::initializeOnCellLoaded()
{
    setObjectName(QStringLiteral("liveListCell"));
    setBackgroundColor(Qt::white);
    contentView()->setBackgroundColor(Qt::white);

    auto* cover = new platform::ImageView;
    cover->setObjectName(QStringLiteral("backgroundImageView"));
    cover->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    platform::addSubview(contentView(), cover);
    // The height is fixed at kCoverHeight. The stack below is 300 + 5 line + 8 gap + 22 title + 1
    // gap + 17 time = 353 points, inside the 360-point row height.
    platform::Constraints::make(cover).left().top().right().height(kCoverHeight);
    m_backgroundImageView = cover;

    buildStatePill(cover);
    buildPricePill(cover);

    auto* line = new platform::View;
    line->setObjectName(QStringLiteral("liveStateLineView"));
    platform::addSubview(contentView(), line);
    platform::Constraints::make(line).left().right().top(platform::bottomOf(cover)).height(5);
    m_liveStateLineView = line;

    auto* title = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kTextStrong);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(contentView(), title);
    platform::Constraints::make(title).left(12).right(-12).top(platform::bottomOf(line), 8).height(22);
    m_titleLabel = title;

    auto* time = BLLabel::labelWithFontSize(BLMetrics::kSmallFontSize, BLColors::kTextHint);
    time->setObjectName(QStringLiteral("timeLabel"));
    platform::addSubview(contentView(), time);
    platform::Constraints::make(time).left(platform::leftOf(title)).top(platform::bottomOf(title), 1).height(17);
    m_timeLabel = time;

    auto* press = new platform::LongPressGestureRecognizer(
        [this](platform::GestureRecognizer* recognizer) { longPressCellAction(recognizer); });
    // The recogniser lives with the cell and calls longPressCellAction for every state change, and
    // that method keeps only the began state.
    platform::addGestureRecognizer(this, press);
}

void BLLiveListTableViewCell::buildStatePill(QWidget* cover)
{
    auto* pill = newPill();
    pill->setObjectName(QStringLiteral("liveStateBackgroundView"));
    platform::addSubview(cover, pill);
    // The pill has no width of its own. The icon at its left and the count label pinned 3 points
    // from its right make it as wide as its contents.
    platform::Constraints::make(pill).left(kLiveListCellStyle.pillInset).top(kLiveListCellStyle.pillTop).height(kLiveListCellStyle.pillHeight);

    auto* icon = new platform::ImageView;
    icon->setObjectName(QStringLiteral("liveStateImageView"));
    platform::addSubview(pill, icon);
    platform::Constraints::make(icon).left().top().bottom();
    m_liveStateImageView = icon;

    auto* count = whiteLabel("joinedCountLabel");
    platform::addSubview(pill, count);
    // The count label sits 3 points right of the icon, and its right edge pinned 3 points in sets
    // the pill's width.
    platform::Constraints::make(count).left(platform::rightOf(icon), 3).centerY().right(-3);
    m_joinedCountLabel = count;
}

void BLLiveListTableViewCell::buildPricePill(QWidget* cover)
{
    auto* pill = newPill();
    pill->setObjectName(QStringLiteral("priceAndPayedBackgroundView"));
    platform::addSubview(cover, pill);
    // Pinned from the right, so the pill grows leftward as its texts get longer.
    platform::Constraints::make(pill).right(-kLiveListCellStyle.pillInset).top(kLiveListCellStyle.pillTop).height(kLiveListCellStyle.pillHeight);
    m_priceAndPayedBackgroundView = pill;

    auto* price = whiteLabel("priceLabel");
    platform::addSubview(pill, price);
    platform::Constraints::make(price).left(6).centerY();
    m_priceLabel = price;

    auto* divider = new platform::View;
    divider->setBackgroundColor(Qt::white);
    platform::addSubview(pill, divider);
    platform::Constraints::make(divider).left(platform::rightOf(price), 5).top(5).bottom(-5).width(1);

    auto* payed = whiteLabel("payedCountLabel");
    platform::addSubview(pill, payed);
    // Width follows the texts. For example, a 40-point price and a 30-point count give 6 + 40 + 5
    // + 1 + 5 + 30 + 6 = 93 points.
    platform::Constraints::make(payed).left(platform::rightOf(divider), 5).centerY().right(-6);
    m_payedCountLabel = payed;
}

void BLLiveListTableViewCell::prepareForReuse()
{
    m_liveStateImageView->stopAnimating();
    // Clearing the frames keeps a reused cell from animating the last row's live icon.
    m_liveStateImageView->setAnimationImages({});
    m_rowNode.reset();
    m_longPressCallback = nullptr;
}

void BLLiveListTableViewCell::setupCell(const BLLiveListRowNodePtr& node, LongPressCallback longPressCallback)
{
    m_rowNode = node;
    m_longPressCallback = std::move(longPressCallback);
    // With a null node, only the (empty) node and the callback are stored. The views keep whatever
    // they showed before.
    if (!node)
        return;
    // The named cover picture is shown until the node's address has loaded.
    platform::setImageWithURL(m_backgroundImageView, node->backgroundImageURL(),
                              platform::Image::named(QString::fromUtf8(kCoverPlaceholder)));
    showState(node->liveState());
    m_joinedCountLabel->setText(node->joinedCount());
    m_priceAndPayedBackgroundView->setHidden(node->isFree());
    // For a free live the pill is only hidden, so its labels keep their earlier texts.
    if (!node->isFree()) {
        m_priceLabel->setText(node->price());
        m_payedCountLabel->setText(node->payedCount());
    }
    m_titleLabel->setText(node->title());
    m_timeLabel->setText(node->time());
}

void BLLiveListTableViewCell::showState(qint64 state)
{
    m_liveStateImageView->stopAnimating();
    // Three cases: not started gets a fixed icon, any state that isLiveState accepts gets the
    // three-frame animation and the theme colour, and every other state is shown as a replay.
    if (state == BLLiveListTableViewModel::kStateNotStarted) {
        m_liveStateImageView->setImageNamed(QStringLiteral("icon_find_notstart_n"));
        m_liveStateLineView->setBackgroundColor(BLColors::kRoomNotStarted);
    } else if (BLLiveListTableViewModel::isLiveState(state)) {
        const QList<platform::Image> frames = {platform::Image::named(QStringLiteral("icon_find_live_01n")),
                                               platform::Image::named(QStringLiteral("icon_find_live_02n")),
                                               platform::Image::named(QStringLiteral("icon_find_live_03n"))};
        // The first frame is set as the still image, so the width below has a picture to measure
        // before the animation runs.
        m_liveStateImageView->setImage(frames.first());
        m_liveStateImageView->setAnimationImages(frames);
        m_liveStateImageView->setAnimationDuration(kLiveListCellStyle.liveAnimationSeconds);
        m_liveStateImageView->setAnimationRepeatCount(0);
        m_liveStateImageView->startAnimating();
        m_liveStateLineView->setBackgroundColor(BLColors::kTheme);
    } else {
        m_liveStateImageView->setImageNamed(QStringLiteral("icon_find_playback_n"));
        m_liveStateLineView->setBackgroundColor(BLColors::kRoomReplay);
    }
    // The icon's width comes from its picture.
    platform::Constraints::make(m_liveStateImageView).width(m_liveStateImageView->image().size().width());
}

void BLLiveListTableViewCell::longPressCellAction(platform::GestureRecognizer* recognizer)
{
    if (!recognizer || recognizer->state() != platform::GestureRecognizer::State::Began)
        return;
    // The cell holds the node weakly, so a node the page has already dropped is never handed on.
    const BLLiveListRowNodePtr node = m_rowNode.lock();
    if (node && m_longPressCallback)
        m_longPressCallback(node);
}

/*
 * Creates a friend row's subviews once when the cell loads and refills them per row node in
 * setupCell, so reuse changes only the texts, the avatar, the follow state and the separator.
 * Layout is by constraints: the avatar sits at the left margin and the follow button at the right,
 * each centred vertically. The nickname ends just above the content's vertical centre and the
 * introduction starts below the nickname, in the column between the avatar and the button.
 */
#include "BLUI/Profile/BLFriendTableViewCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"

#include <QRegion>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double sideMargin = 12;
    double textGap = 5;
} kFriendCellStyle;

} // namespace

void BLFriendTableViewCell::initializeOnCellLoaded()
{
    setBackgroundColor(Qt::white);
    setBLCellSelectedStyle();

    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("avatarImageView"));
    avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    // Round, as the platform would clip a layer with corner radius 28.
    avatar->setMask(QRegion(0, 0, int(kAvatarSide), int(kAvatarSide), QRegion::Ellipse));
    platform::addSubview(contentView(), avatar);
    // The 56 by 56 avatar is centred vertically, so in the default 84-point row it leaves 14
    // points above and below.
    platform::Constraints::make(avatar).left(kFriendCellStyle.sideMargin).centerY().size(kAvatarSide, kAvatarSide);
    m_avatarImageView = avatar;

    auto* follow = new BLFollowButton;
    follow->setObjectName(QStringLiteral("followButton"));
    platform::addSubview(contentView(), follow);
    platform::Constraints::make(follow).right(-kFriendCellStyle.sideMargin).centerY().size(BLFollowButton::kWidth,
                                                                          BLFollowButton::kHeight);
    m_followButton = follow;

    auto* title = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kText);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(contentView(), title);
    // kTextLeft of 82 is the 12-point margin plus the 56-point avatar plus a 14-point gap. The
    // title's bottom is 2 points above the content's centre, and its right edge stays 5 points
    // left of the follow button.
    platform::Constraints::make(title).left(kTextLeft).bottom(platform::centerYOf(contentView()), -2)
        .right(platform::leftOf(follow), -kFriendCellStyle.textGap);
    m_titleLabel = title;

    auto* subTitle = BLLabel::labelWithFontSize(BLMetrics::kDetailFontSize, BLColors::kTextHint);
    subTitle->setObjectName(QStringLiteral("subTitleLabel"));
    platform::addSubview(contentView(), subTitle);
    // The introduction shares the title's left edge, hangs 5 points under it and stops at the same
    // distance from the button.
    platform::Constraints::make(subTitle).left(platform::leftOf(title)).top(platform::bottomOf(title), kFriendCellStyle.textGap)
        .right(platform::leftOf(follow), -kFriendCellStyle.textGap);
    m_subTitleLabel = subTitle;

    auto* separator = new platform::View;
    separator->setObjectName(QStringLiteral("separatorView"));
    separator->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(contentView(), separator);
    // The separator starts at the text column, not at the cell's edge, and runs to the right edge
    // along the bottom, one hairline high.
    platform::Constraints::make(separator).left(kTextLeft).right(0).bottom(0).height(BLMetrics::kHairline);
    m_separatorView = separator;
}

void BLFriendTableViewCell::setupCell(const BLFriendRowNode& node)
{
    // A user who has not set a nickname yet shows the nickname field's
    // placeholder, in its colour, rather than a blank row.
    const bool named = !node.title().isEmpty();
    m_titleLabel->setText(named ? node.title()
                                : BLFormatText::localized(BLSetUserInfoForFirstViewController::kNamePlaceholder));
    // The placeholder text gets the line colour so it reads as missing, and a named row resets it
    // to the text colour because cells are reused.
    m_titleLabel->setTextColor(named ? BLColors::kText : BLColors::kLine);
    m_subTitleLabel->setText(node.subTitle());
    platform::setImageWithURL(m_avatarImageView, node.avatarURL(),
                              platform::Image::named(QString::fromUtf8(kAvatarPlaceholder)));
    // Goes through setupFollowButton so the screen can later restyle just the button without
    // refilling the whole row.
    setupFollowButton(node.isFollowed());
}

void BLFriendTableViewCell::setupFollowButton(bool followed)
{
    // The follow button chooses its own look for the followed and not-followed states.
    m_followButton->setupFollowButton(followed);
}

void BLFriendTableViewCell::setSeparatorHidden(bool hidden)
{
    m_separatorView->setHidden(hidden);
}

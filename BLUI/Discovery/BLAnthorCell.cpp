/*
 * A table cell for one person in a list. It has a round avatar on the left, a follow button on the
 * right, and three text lines (name, description, counts) centred as one block between them, with
 * a hairline under the text. initializeOnCellLoaded builds the views once. setRowNode fills them
 * from a BLFriendRowNode each time the row is shown, and setIsLastCell hides the line on the last
 * row.
 */
#include "BLUI/Discovery/BLAnthorCell.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Discovery/BLDiscoveryPagedList.h"
#include "BLUI/Common/BLFormatText.h"
#include "BLUI/Profile/BLFriendRowNode.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"


namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // Gap between the cell's right edge and the follow button.
    double margin = 12;
    // Gap between the avatar and the text block.
    double textLeading = 8;
    // Gap between the text block and the follow button.
    double textTrailing = 9;
    double lineGap = 2;
    const char* avatarPlaceholder = "pic_default";
} kAnthorCellStyle;

} // namespace

void BLAnthorCell::initializeOnCellLoaded()
{
    BLBaseTableViewCell::initializeOnCellLoaded();
    setObjectName(QStringLiteral("anthorCell"));
    contentView()->setBackgroundColor(Qt::white);
    setBLCellSelectedStyle();

    // The avatar is made and placed by BLDiscoveryPagedList::addRoundAvatar. The text block is
    // anchored to its right edge.
    auto* avatar = BLDiscoveryPagedList::addRoundAvatar(contentView());
    m_headImageView = avatar;

    auto* follow = new BLFollowButton;
    follow->setObjectName(QStringLiteral("followButton"));
    // Touch margins are 20 above and below, 14 on the right and 12 on the left, in the top, right,
    // bottom, left order the call takes.
    BLControl::setEnlargeEdgeWithTop(follow, 20, 14, 20, 12);
    platform::addSubview(contentView(), follow);
    platform::Constraints::make(follow).right(-kAnthorCellStyle.margin).centerY().size(BLFollowButton::kWidth, BLFollowButton::kHeight);
    m_followButton = follow;

    // The three lines, centred as a block between the avatar and the button.
    auto* block = new platform::View;
    platform::addSubview(contentView(), block);
    // The block height is the three line heights plus two gaps: 22 + 2 + 20 + 2 + 20 = 66 points.
    // It is centred vertically, so the lines stay centred whatever the cell height.
    platform::Constraints::make(block).left(platform::rightOf(avatar), kAnthorCellStyle.textLeading)
        .right(platform::leftOf(follow), -kAnthorCellStyle.textTrailing).centerY().height(22 + kAnthorCellStyle.lineGap + 20 + kAnthorCellStyle.lineGap + 20);

    auto* name = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kText);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(block, name);
    platform::Constraints::make(name).left(0).right(0).top(0).height(22);
    m_nameLabel = name;

    auto* desc = BLLabel::labelWithFontSize(BLMetrics::kDetailFontSize, BLColors::kTextHint);
    desc->setObjectName(QStringLiteral("descLabel"));
    platform::addSubview(block, desc);
    platform::Constraints::make(desc).left(0).right(0).top(platform::bottomOf(name), kAnthorCellStyle.lineGap).height(20);
    m_descLabel = desc;

    auto* counts = BLLabel::labelWithFontSize(BLMetrics::kDetailFontSize, BLColors::kTextHint);
    counts->setObjectName(QStringLiteral("liveAndFansCountLabel"));
    platform::addSubview(block, counts);
    platform::Constraints::make(counts).left(0).right(0).top(platform::bottomOf(desc), kAnthorCellStyle.lineGap).height(20);
    m_liveAndFansCountLabel = counts;

    auto* separator = new platform::View;
    separator->setObjectName(QStringLiteral("cellSeparatorView"));
    separator->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(contentView(), separator);
    // The line starts at the text block's left edge, so it runs under the text and the button but
    // not under the avatar.
    platform::Constraints::make(separator).left(platform::leftOf(block)).right(0).bottom(0).height(BLMetrics::kHairline);
    m_cellSeparatorView = separator;
}

void BLAnthorCell::setRowNode(const BLFriendRowNode& rowNode)
{
    // Every view is set on each call, so a reused cell keeps nothing of its previous row. The
    // placeholder shows until the avatar loads.
    platform::setImageWithURL(m_headImageView, rowNode.avatarURL(),
                              platform::Image::named(QString::fromLatin1(kAnthorCellStyle.avatarPlaceholder)));
    m_nameLabel->setText(rowNode.name());
    m_descLabel->setText(rowNode.desc());
    // The live count and the fans count fill kCountsFormat, in that order.
    m_liveAndFansCountLabel->setText(BLFormatText::filled(BLLocalizedString(QString::fromUtf8(kCountsFormat)),
                                                          {rowNode.liveCount(), rowNode.fansCount()}));
    setupFollowButton(rowNode.isFollowed());
    // The button is hidden when the row's user ID equals BLUserInfo::uid(), and shown otherwise.
    m_followButton->setHidden(rowNode.userID() == BLUserInfo::uid());
}

void BLAnthorCell::setupFollowButton(bool followed)
{
    m_followButton->setupFollowButton(followed);
}

void BLAnthorCell::setIsLastCell(bool isLastCell)
{
    // A repeated call with the same value skips the view update.
    if (m_isLastCell == isLastCell)
        return;
    m_isLastCell = isLastCell;
    m_cellSeparatorView->setHidden(isLastCell);
}

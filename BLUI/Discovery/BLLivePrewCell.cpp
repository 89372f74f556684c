/*
 * Builds one row of the upcoming-lives list once, when the cell is loaded, and then fills it from
 * each row node it is handed. initializeOnCellLoaded creates the avatar, the arrow, three stacked
 * labels and the separator, and keeps pointers to them. setRowNode and setIsLastCell only write
 * into those views, so both need initializeOnCellLoaded to have run first. The title column runs
 * from the avatar's right edge to the arrow's left edge, and the name and time lines hang below
 * the title at the same width.
 */
#include "BLUI/Discovery/BLLivePrewCell.h"

#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Discovery/BLDiscoveryPagedList.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"


namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // margin is the gap from the content view's right edge to the arrow; the column values are
    // gaps in points around the text column.
    double margin = 12;
    double columnLeading = 8;
    double columnTrailing = 9;
    double columnTop = 14;
    double lineGap = 2;
    const char* arrowImage = "icon_me_into_n";
    const char* avatarPlaceholder = "pic_default";
} kLivePrewCellStyle;

} // namespace

void BLLivePrewCell::initializeOnCellLoaded()
{
    // The base class sets itself up before any subview is added here.
    BLBaseTableViewCell::initializeOnCellLoaded();
    setObjectName(QStringLiteral("livePrewCell"));
    contentView()->setBackgroundColor(Qt::white);
    setBLCellSelectedStyle();

    // The shared paged-list helper makes and adds the avatar. The text column below is laid
    // against its right edge.
    auto* avatar = BLDiscoveryPagedList::addRoundAvatar(contentView());
    m_headImageView = avatar;

    auto* arrow = new platform::ImageView(platform::Image::named(QString::fromLatin1(kLivePrewCellStyle.arrowImage)));
    arrow->setObjectName(QStringLiteral("arrowImageView"));
    platform::addSubview(contentView(), arrow);
    // The arrow is 7 by 13 points, 12 points in from the right edge and centred vertically.
    platform::Constraints::make(arrow).right(-kLivePrewCellStyle.margin).centerY().size(7, 13);

    auto* title = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kText);
    title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(contentView(), title);
    // The title runs from 8 points right of the avatar to 9 points left of the arrow, 14 points
    // from the top and 22 high. The name and time lines copy its left and right edges.
    platform::Constraints::make(title).left(platform::rightOf(avatar), kLivePrewCellStyle.columnLeading)
        .right(platform::leftOf(arrow), -kLivePrewCellStyle.columnTrailing).top(kLivePrewCellStyle.columnTop).height(22);
    m_titleLabel = title;

    auto* name = BLLabel::labelWithFontSize(BLMetrics::kDetailFontSize, BLColors::kTextHint);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(contentView(), name);
    // Stacked down the cell: the title spans 14 to 36, the name 38 to 58, and the time 60 to 80,
    // which fits inside the 96-point row.
    platform::Constraints::make(name).left(platform::leftOf(title)).right(platform::rightOf(title))
        .top(platform::bottomOf(title), kLivePrewCellStyle.lineGap).height(20);
    m_nameLabel = name;

    auto* time = BLLabel::labelWithFontSize(BLMetrics::kDetailFontSize, BLColors::kTheme);
    time->setObjectName(QStringLiteral("timeLabel"));
    platform::addSubview(contentView(), time);
    platform::Constraints::make(time).left(platform::leftOf(title)).right(platform::rightOf(title))
        .top(platform::bottomOf(name), kLivePrewCellStyle.lineGap).height(20);
    m_timeLabel = time;

    auto* separator = new platform::View;
    separator->setObjectName(QStringLiteral("cellSeparatorView"));
    separator->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(contentView(), separator);
    // The separator starts under the text column, not under the avatar, runs to the right edge and
    // is one hairline high at the bottom.
    platform::Constraints::make(separator).left(platform::leftOf(title)).right(0).bottom(0).height(BLMetrics::kHairline);
    m_cellSeparatorView = separator;
}

void BLLivePrewCell::setRowNode(const BLDiscoveryRowNode& rowNode)
{
    // The placeholder picture is handed over together with the avatar's URL.
    platform::setImageWithURL(m_headImageView, rowNode.headImageURL(),
                              platform::Image::named(QString::fromLatin1(kLivePrewCellStyle.avatarPlaceholder)));
    m_titleLabel->setText(rowNode.title());
    m_nameLabel->setText(rowNode.name());
    // The third line shows the node's liveCount text.
    m_timeLabel->setText(rowNode.liveCount());
}

void BLLivePrewCell::setIsLastCell(bool isLastCell)
{
    // Both the flag and the separator's visibility stay as they were last set. A reused cell must
    // therefore be told again every time.
    m_isLastCell = isLastCell;
    m_cellSeparatorView->setHidden(isLastCell);
}

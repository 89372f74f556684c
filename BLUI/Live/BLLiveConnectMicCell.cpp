/*
 * Builds a square grid cell for a user: a round picture as wide as the cell, an overlay of the
 * same size that marks the user as chosen and starts hidden, and a centred name label below. Every
 * size comes from the frame passed in, so that frame's width fixes the cell's whole layout.
 */
#include "BLUI/Live/BLLiveConnectMicCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"

namespace {

// The look: the picture of a chosen user.
constexpr struct {
    const char* selectedImage = "icon_bro_connect_selected";
} kLiveConnectMicCellStyle;

} // namespace

BLLiveConnectMicCell::BLLiveConnectMicCell(const QRectF& frame, const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLiveConnectMicCell"));
    platform::setFrame(this, frame);
    const double side = frame.width();

    auto* head = new platform::ImageView;
    head->setObjectName(QStringLiteral("headImage"));
    platform::addSubview(contentView(), head);
    platform::setFrame(head, QRectF(0, 0, side, side));
    // A corner radius of half the side turns the square picture into a circle.
    BLLiveCornerMask::apply(head, side / 2);
    m_headImage = head;

    const auto selected = platform::Image::named(QString::fromLatin1(kLiveConnectMicCellStyle.selectedImage));
    auto* mark = new platform::ImageView(selected);
    mark->setObjectName(QStringLiteral("selectedImage"));
    platform::setBackgroundColor(mark, Qt::transparent);
    platform::addSubview(contentView(), mark);
    platform::setFrame(mark, QRectF(0, 0, side, side));
    mark->hide();
    m_selectedImage = mark;

    auto* name = BLLabel::labelWithFontSize(kNameFontSize, BLColors::kTextHint);
    name->setObjectName(QStringLiteral("textLabel"));
    name->setTextAlignment(Qt::AlignHCenter);
    platform::addSubview(contentView(), name);
    // The name starts kNameGap below the picture's bottom edge and is centred across the cell.
    platform::Constraints::make(name).top(side + kNameGap).centerX();
    m_textLabel = name;
}

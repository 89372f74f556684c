/*
 * Builds the views every chat cell shares and provides hooks that do nothing, for derived cells to
 * override. The constructor copies the message and runs three builders in order. The first puts
 * the avatar, nickname and bubble into the content view; the other two put the date badge with its
 * label and the hidden edit mark onto the cell itself. Only the date views and the mark get frames
 * here; placing the rest is left to derived cells. A tap on the edit mark reaches clickOnSelfView,
 * and resizeEvent keeps the mark as tall as the cell.
 */
#include "BLUI/Live/BLChatBaseTableViewCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"

namespace {

// The look: font sizes, gaps in points and colours.
constexpr struct {
    double fontSize = 12;
    QColor nickNameColor = BLColors::rgb(0x7E7E7E);
    double dateTop = 10;
} kChatBaseCellStyle;

} // namespace

BLChatBaseTableViewCell::BLChatBaseTableViewCell(Style style, const QString& reuseIdentifier,
                                                 const BLChatMessage& dataSource, QObject* /*cellDelegate*/,
                                                 QWidget* parent)
    : platform::TableViewCell(style, reuseIdentifier, parent), m_chat(dataSource)
{
    // The listener is for derived cells; the base cell has nothing to tell it.
    setObjectName(QStringLiteral("BLChatBaseTableViewCell"));
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    // Interaction is switched on for the cell here, and for the avatar and the edit mark below.
    platform::setUserInteractionEnabled(this, true);
    buildContentViews();
    buildDateViews();
    buildEditMark();
}

void BLChatBaseTableViewCell::buildContentViews()
{
    auto* avatar = new platform::ImageView;
    avatar->setObjectName(QStringLiteral("headImage"));
    platform::setUserInteractionEnabled(avatar, true);
    // The avatar's corners are rounded with an 8-point radius.
    BLLiveCornerMask::apply(avatar, kAvatarCornerRadius);
    platform::addSubview(contentView(), avatar);
    m_headImage = avatar;

    // A 12-point grey label that starts with no text.
    auto* nickName = BLLabel::labelWithText(QString(), kChatBaseCellStyle.fontSize, kChatBaseCellStyle.nickNameColor);
    nickName->setObjectName(QStringLiteral("nickNameLable"));
    nickName->setTextAlignment(Qt::AlignLeft);
    nickName->setBackgroundColor(Qt::transparent);
    platform::addSubview(contentView(), nickName);
    m_nickNameLable = nickName;

    auto* bubble = new platform::ImageView;
    bubble->setObjectName(QStringLiteral("backgroundImage"));
    platform::addSubview(contentView(), bubble);
    m_backgroundImage = bubble;
}

void BLChatBaseTableViewCell::buildDateViews()
{
    const platform::Image badge = platform::Image::named(QString::fromUtf8(kDateBadgeImage));
    const QSizeF badgeSize = badge.size();
    // The caps are half the picture's size, so the badge stretches from its middle and keeps its
    // edges. For example, a 40 by 20 picture gets caps of 20 and 10.
    auto* dateImage = new platform::ImageView(
        badge.stretchableImage(int(badgeSize.width() / 2), int(badgeSize.height() / 2)));
    dateImage->setObjectName(QStringLiteral("dateImageView"));
    platform::addSubview(this, dateImage);
    // Zero wide and 20 high at the cell's top left; the width is left to whatever places the date.
    platform::setFrame(dateImage, QRectF(0, 0, 0, kDateHeight));
    m_dateImageView = dateImage;

    auto* date = BLLabel::labelWithText(QString(), kChatBaseCellStyle.fontSize, Qt::white);
    date->setObjectName(QStringLiteral("dateLabel"));
    date->setTextAlignment(Qt::AlignHCenter);
    date->setBackgroundColor(Qt::transparent);
    platform::addSubview(this, date);
    // The label sits 10 points below the top, is 20 high and is also zero wide.
    platform::setFrame(date, QRectF(0, kChatBaseCellStyle.dateTop, 0, kDateHeight));
    m_dateLabel = date;
}

void BLChatBaseTableViewCell::buildEditMark()
{
    auto* mark = new platform::ImageView;
    mark->setObjectName(QStringLiteral("editImageView"));
    mark->setContentMode(platform::ImageView::ContentMode::Center);
    mark->setHidden(true);
    platform::setUserInteractionEnabled(mark, true);
    platform::addSubview(this, mark);
    // The mark is framed to the cell's current height; resizeEvent keeps it matching later.
    platform::setFrame(mark, QRectF(0, 0, kEditMarkWidth, height()));
    // The guarded pointer lets the closure skip the hook once the cell is gone.
    QPointer<BLChatBaseTableViewCell> self(this);
    auto* tap = new platform::TapGestureRecognizer([self](platform::GestureRecognizer* gesture) {
        // The hook is called only in the Ended state, so one tap calls it once.
        if (self && gesture->state() == platform::GestureRecognizer::State::Ended)
            self->clickOnSelfView(gesture);
    });
    tap->attachTo(mark);
    m_editImageView = mark;
}

void BLChatBaseTableViewCell::resizeEvent(QResizeEvent* event)
{
    platform::TableViewCell::resizeEvent(event);
    // The mark stays as high as the cell, whatever height the table gives it.
    if (m_editImageView)
        platform::setFrame(m_editImageView, QRectF(0, 0, kEditMarkWidth, height()));
}

double BLChatBaseTableViewCell::heightForCell(const BLChatMessage* /*chat*/)
{
    // The base answers 0. Because the function is static, a call made through the base class name
    // gets this value.
    return 0;
}

void BLChatBaseTableViewCell::resetChat(const BLChatMessage& /*chat*/) {}

bool BLChatBaseTableViewCell::clickOnSelfView(platform::GestureRecognizer* /*gesture*/)
{
    // Each base hook does nothing and answers true.
    return true;
}

bool BLChatBaseTableViewCell::doubleTouchAtView(platform::GestureRecognizer* /*gesture*/)
{
    return true;
}

bool BLChatBaseTableViewCell::longGesture(platform::GestureRecognizer* /*gesture*/)
{
    return true;
}

/*
 * Shows one comment row: a small avatar picked from five icons by the sender's id, and a wrapped
 * white label reading "name：text" whose leading name and separator form a tappable link. The owner
 * calls setWidth before setMessage, because setMessage lays the label out against m_width. Rows
 * whose showType is not 0 get no label layout and a fixed height. heightForCellWithMessage
 * measures the same text with the same font and the width minus kTextLeft, so the row height and
 * the label frame agree. A tap on the name reaches nameTapped, which passes the sender's id to the
 * delegate and logs it.
 */
#include "BLUI/Live/BLLiveCommentCell.h"

#include "BLUI/Common/BLColors.h"
#include "platform/Fonts.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

// The look: the text's shadow, the pictures before a line and what
// parts the name from the text.
constexpr struct {
    const char* nameSeparator = "：";
    // Keeps the white text readable over a light host picture.
    double shadowAlpha = 0.5;
    QPointF shadowOffset{0, 1};
    double shadowBlur = 2;
    // A line opens with one of these pictures, chosen by the sender:
    // "icon_bro_connect_head1" to "icon_bro_connect_head5".
    const char* iconPrefix = "icon_bro_connect_head";
    int iconCount = 5;
} kLiveCommentCellStyle;

} // namespace

BLLiveCommentCell::BLLiveCommentCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(style, reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLiveCommentCell"));
    // Both the cell and its content view are transparent, so the list's own background shows
    // behind each row.
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);

    auto* label = new platform::LinkLabel;
    label->setObjectName(QStringLiteral("commentLabel"));
    label->setNumberOfLines(0);
    label->setFont(platform::systemFont(kFontSize));
    label->setTextColor(Qt::white);
    label->setLinkColor(BLColors::kSenderName);
    label->setShadow(platform::TextShadow(BLColors::dim(kLiveCommentCellStyle.shadowAlpha),
                                          kLiveCommentCellStyle.shadowOffset, kLiveCommentCellStyle.shadowBlur));
    platform::addSubview(contentView(), label);
    // The label's link tap is the only route to nameTapped.
    connect(label, &platform::LinkLabel::linkTapped, this, &BLLiveCommentCell::nameTapped);
    m_commentLabel = label;

    auto* icon = new platform::ImageView;
    icon->setObjectName(QStringLiteral("headImage"));
    platform::addSubview(contentView(), icon);
    // The icon sits at the row's top-left, 15 by 19 points, inside the 25 points kept free left of
    // the text.
    platform::setFrame(icon, QRectF(0, 0, kIconWidth, kIconHeight));
    m_headImage = icon;
}

QString BLLiveCommentCell::iconName(const QString& senderID)
{
    // Text that is not a number reads as 0.
    const qint64 id = senderID.toLongLong();
    // Id 12 gives 12 % 5 + 1 = 3, so "icon_bro_connect_head3"; an empty or non-numeric id reads as
    // 0 and gives head1.
    const qint64 icon = id % kLiveCommentCellStyle.iconCount + 1;
    return QString::fromLatin1(kLiveCommentCellStyle.iconPrefix) + QString::number(icon);
}

QString BLLiveCommentCell::lineText(const BLMessage& message)
{
    return message.senderName + QString::fromUtf8(kLiveCommentCellStyle.nameSeparator) + message.contentText;
}

void BLLiveCommentCell::setMessage(const BLMessage& message)
{
    m_headImage->setImageNamed(iconName(message.senderID));
    m_message = message;
    // Other showTypes leave the label as it stands; their row height is the fixed kOtherRowHeight.
    if (message.showType == 0)
        setCommentLabelWithMessage(message);
}

void BLLiveCommentCell::setCommentLabelWithMessage(const BLMessage& message)
{
    const QString text = lineText(message);
    // Relies on setWidth having run first; a 313-point row leaves a 288-point label.
    const double labelWidth = m_width - kTextLeft;
    const double height = platform::LinkLabel::heightForText(text, m_commentLabel->font(), labelWidth);
    platform::setFrame(m_commentLabel, QRectF(kTextLeft, 0, labelWidth, height));
    m_commentLabel->setText(text);
    // The name opens the line, so its first occurrence is the one.
    m_commentLabel->setLinkRange({0, int(message.senderName.size()) + 1});
}

double BLLiveCommentCell::heightForCellWithMessage(const BLMessage& message, double tableViewWidth)
{
    if (message.showType != 0)
        return kOtherRowHeight;
    const QString text = lineText(message);
    // Uses the same text, font and width as the label gets, so the height matches the label's
    // frame, plus 8 points below.
    return platform::LinkLabel::heightForText(text, platform::systemFont(kFontSize), tableViewWidth - kTextLeft)
           + kSpaceBelow;
}

double BLLiveCommentCell::lineHeight()
{
    return platform::LinkLabel::lineHeight(platform::systemFont(kFontSize));
}

void BLLiveCommentCell::nameTapped()
{
    // The delegate is held weakly, so it may be gone; a delegate that says it does not answer is
    // skipped as well.
    auto* delegate = m_delegate.get();
    if (delegate && delegate->answersCommentCell())
        delegate->commentCell(this, m_message.senderID.toLongLong());
    // The log runs on every tap, whether or not a delegate took it.
    spdlog::info("uid：{} 昵称：{}", m_message.senderID.toStdString(), m_message.senderName.toStdString());
}

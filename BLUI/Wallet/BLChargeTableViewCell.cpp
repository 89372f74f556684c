/*
 * Builds a gold package row in code: icon, title, extra-gold line, a price button with drawn
 * rounded backgrounds for normal and pressed states, and a bottom separator. layoutLabels places
 * every view by hand from the cell's bounds, and runs when the cell loads, on each setupCell and
 * on each resize, so frames follow both content and size.
 */
#include "BLUI/Wallet/BLChargeTableViewCell.h"

#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Wallet/BLChargeRowNode.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double margin = 12;
    double iconSide = 36;
    double textGap = 8;
    double textInset = 10;
    double titleHeight = 20;
    double subTitleHeight = 17;
    QSizeF buttonSize{70, 26};
    double buttonRadius = 13;
    double buttonBorder = 0.5;
    QColor subTitleColor = BLColors::rgb(0xFD7759);
    double pressedAlpha = 0.2;
} kChargeCellStyle;

// The price button's rounded, bordered background, drawn at twice the size.
platform::Image buttonBackground(const QColor& fill)
{
    // The image is 140 by 52 pixels; scaling the painter by the same factor lets every coordinate
    // below stay in points.
    constexpr int scale = 2;
    QImage image(int(kChargeCellStyle.buttonSize.width()) * scale, int(kChargeCellStyle.buttonSize.height()) * scale,
                 QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves the corners outside the rounded rectangle see-through, so the
    // cell shows behind them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // Insetting by half the border width (0.25) keeps the 0.5 stroke inside the image: the
    // rectangle runs from (0.25, 0.25) to (69.75, 25.75).
    const QRectF rect = QRectF(QPointF(0, 0), kChargeCellStyle.buttonSize).adjusted(kChargeCellStyle.buttonBorder / 2,
                                                                                    kChargeCellStyle.buttonBorder / 2,
                                                                    -kChargeCellStyle.buttonBorder / 2, -kChargeCellStyle.buttonBorder / 2);
    QPainterPath path;
    path.addRoundedRect(rect, kChargeCellStyle.buttonRadius, kChargeCellStyle.buttonRadius);
    painter.fillPath(path, fill);
    // The border is stroked after the fill so it lies on top of it.
    painter.setPen(QPen(BLColors::kTheme, kChargeCellStyle.buttonBorder));
    painter.drawPath(path);
    return platform::Image(image);
}

} // namespace

void BLChargeTableViewCell::initializeOnCellLoaded()
{
    setBackgroundColor(Qt::white);
    contentView()->setBackgroundColor(Qt::white);

    m_icon = new platform::ImageView;
    m_icon->setObjectName(QStringLiteral("iconImageView"));
    platform::addSubview(contentView(), m_icon);

    m_title = BLLabel::labelWithFontSize(16, BLColors::kText);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    platform::addSubview(contentView(), m_title);

    m_subTitle = BLLabel::labelWithFontSize(14, kChargeCellStyle.subTitleColor);
    m_subTitle->setObjectName(QStringLiteral("subTitleLabel"));
    platform::addSubview(contentView(), m_subTitle);

    m_buy = new platform::Button;
    m_buy->setObjectName(QStringLiteral("buyButton"));
    m_buy->setTitleFont(BLFont::fontOfSize(14));
    m_buy->setTitleColor(BLColors::kTheme);
    m_buy->setTitleColor(BLColors::kThemePressed, platform::Button::Highlighted);
    m_buy->setBackgroundImage(buttonBackground(Qt::white));
    // The pressed state uses the theme colour at 20% opacity as its fill, with the pressed title
    // colour set above.
    m_buy->setBackgroundImage(buttonBackground(BLColors::withAlpha(BLColors::kTheme, kChargeCellStyle.pressedAlpha)),
                              platform::Button::Highlighted);
    platform::addSubview(contentView(), m_buy);

    m_separator = new platform::View;
    m_separator->setObjectName(QStringLiteral("separatorLine"));
    m_separator->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(contentView(), m_separator);
    // Laid out at once with an empty extra-gold line, so the title starts centred.
    layoutLabels();
}

void BLChargeTableViewCell::setupCell(const BLChargeRowNode& node)
{
    m_icon->setImageNamed(node.imageName());
    m_title->setText(node.title());
    m_subTitle->setText(node.subTitle());
    // An empty extra-gold line hides its label; layoutLabels then centres the title alone.
    m_subTitle->setHidden(node.subTitle().isEmpty());
    // The row's price text is shown after a yuan sign, so the model supplies only the number.
    m_buy->setTitle(QStringLiteral("¥%1").arg(node.price()));
    layoutLabels();
}

void BLChargeTableViewCell::setSeparatorHidden(bool hidden)
{
    m_separator->setHidden(hidden);
}

void BLChargeTableViewCell::resizeEvent(QResizeEvent* event)
{
    BLBaseTableViewCell::resizeEvent(event);
    layoutLabels();
}

void BLChargeTableViewCell::layoutLabels()
{
    // Returns until the views exist, since a resize can arrive before initializeOnCellLoaded has
    // made them.
    if (!m_buy)
        return;
    const QRectF bounds = platform::bounds(this);
    const double height = bounds.height();
    platform::setFrame(m_icon, QRectF(kChargeCellStyle.margin, (height - kChargeCellStyle.iconSide) / 2,
                                      kChargeCellStyle.iconSide, kChargeCellStyle.iconSide));
    const double textLeft = kChargeCellStyle.margin + kChargeCellStyle.iconSide + kChargeCellStyle.textGap;
    const double buttonLeft = bounds.width() - kChargeCellStyle.margin - kChargeCellStyle.buttonSize.width();
    // Clamped so a cell too narrow for icon and button gives the labels zero width rather than a
    // negative one. For a 375 by 60 cell: textLeft = 12 + 36 + 8 = 56, buttonLeft = 375 - 12 - 70
    // = 293, textWidth = 293 - 8 - 56 = 229.
    const double textWidth = std::max(0.0, buttonLeft - kChargeCellStyle.textGap - textLeft);
    const bool hasSubTitle = !m_subTitle->text().isEmpty();
    // With an extra-gold line the title sits 10 from the top and that line at 60 - 10 - 17 = 33;
    // without one the title is centred at (60 - 20) / 2 = 20.
    const double titleTop = hasSubTitle ? kChargeCellStyle.textInset : (height - kChargeCellStyle.titleHeight) / 2;
    platform::setFrame(m_title, QRectF(textLeft, titleTop, textWidth, kChargeCellStyle.titleHeight));
    platform::setFrame(m_subTitle, QRectF(textLeft,
                                          height - kChargeCellStyle.textInset - kChargeCellStyle.subTitleHeight, textWidth, kChargeCellStyle.subTitleHeight));
    // The button is centred vertically, at (60 - 26) / 2 = 17 in a 60-point row.
    platform::setFrame(m_buy, QRectF(QPointF(buttonLeft, (height - kChargeCellStyle.buttonSize.height()) / 2),
                                     kChargeCellStyle.buttonSize));
    // The separator starts 40 from the left and runs to the right edge, one hairline high at the
    // bottom.
    platform::setFrame(m_separator, QRectF(kSeparatorInset, height - BLMetrics::kHairline,
                                           bounds.width() - kSeparatorInset, BLMetrics::kHairline));
}

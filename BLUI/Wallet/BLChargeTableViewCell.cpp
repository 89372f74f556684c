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

constexpr double kChargeCellMargin = 12;
constexpr double kIconSide = 36;
constexpr double kChargeCellTextGap = 8;
constexpr double kChargeCellTextInset = 10;
constexpr double kChargeCellTitleHeight = 20;
constexpr double kSubTitleHeight = 17;
constexpr QSizeF kButtonSize(70, 26);
constexpr double kButtonRadius = 13;
constexpr double kButtonBorder = 0.5;
constexpr QColor kSubTitleColor = BLColors::rgb(0xFD7759);
constexpr double kPressedAlpha = 0.2;

// The price button's rounded, bordered background, drawn at twice the size.
platform::Image buttonBackground(const QColor& fill)
{
    constexpr int scale = 2;
    QImage image(int(kButtonSize.width()) * scale, int(kButtonSize.height()) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QRectF rect = QRectF(QPointF(0, 0), kButtonSize).adjusted(kButtonBorder / 2, kButtonBorder / 2,
                                                                    -kButtonBorder / 2, -kButtonBorder / 2);
    QPainterPath path;
    path.addRoundedRect(rect, kButtonRadius, kButtonRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(BLColors::kTheme, kButtonBorder));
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

    m_subTitle = BLLabel::labelWithFontSize(14, kSubTitleColor);
    m_subTitle->setObjectName(QStringLiteral("subTitleLabel"));
    platform::addSubview(contentView(), m_subTitle);

    m_buy = new platform::Button;
    m_buy->setObjectName(QStringLiteral("buyButton"));
    m_buy->setTitleFont(BLFont::fontOfSize(14));
    m_buy->setTitleColor(BLColors::kTheme);
    m_buy->setTitleColor(BLColors::kThemePressed, platform::Button::Highlighted);
    m_buy->setBackgroundImage(buttonBackground(Qt::white));
    m_buy->setBackgroundImage(buttonBackground(BLColors::withAlpha(BLColors::kTheme, kPressedAlpha)),
                              platform::Button::Highlighted);
    platform::addSubview(contentView(), m_buy);

    m_separator = new platform::View;
    m_separator->setObjectName(QStringLiteral("separatorLine"));
    m_separator->setBackgroundColor(BLColors::kBackground);
    platform::addSubview(contentView(), m_separator);
    layoutLabels();
}

void BLChargeTableViewCell::setupCell(const BLChargeRowNode& node)
{
    m_icon->setImageNamed(node.imageName());
    m_title->setText(node.title());
    m_subTitle->setText(node.subTitle());
    m_subTitle->setHidden(node.subTitle().isEmpty());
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
    if (!m_buy)
        return;
    const QRectF bounds = platform::bounds(this);
    const double height = bounds.height();
    platform::setFrame(m_icon, QRectF(kChargeCellMargin, (height - kIconSide) / 2, kIconSide, kIconSide));
    const double textLeft = kChargeCellMargin + kIconSide + kChargeCellTextGap;
    const double buttonLeft = bounds.width() - kChargeCellMargin - kButtonSize.width();
    const double textWidth = std::max(0.0, buttonLeft - kChargeCellTextGap - textLeft);
    const bool hasSubTitle = !m_subTitle->text().isEmpty();
    const double titleTop = hasSubTitle ? kChargeCellTextInset : (height - kChargeCellTitleHeight) / 2;
    platform::setFrame(m_title, QRectF(textLeft, titleTop, textWidth, kChargeCellTitleHeight));
    platform::setFrame(m_subTitle, QRectF(textLeft, height - kChargeCellTextInset - kSubTitleHeight, textWidth, kSubTitleHeight));
    platform::setFrame(m_buy, QRectF(QPointF(buttonLeft, (height - kButtonSize.height()) / 2), kButtonSize));
    platform::setFrame(m_separator, QRectF(kSeparatorInset, height - BLMetrics::kHairline,
                                           bounds.width() - kSeparatorInset, BLMetrics::kHairline));
}

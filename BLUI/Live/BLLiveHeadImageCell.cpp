#include "BLUI/Live/BLLiveHeadImageCell.h"

BLLiveHeadImageCell::BLLiveHeadImageCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLiveHeadImageCell"));
    auto* image = new platform::ImageView;
    image->setObjectName(QStringLiteral("headImage"));
    platform::addSubview(contentView(), image);
    m_headImage = image;
}

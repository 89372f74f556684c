#include "BLUI/Live/BLLiveShowImagesCell.h"

#include "BLUI/Live/BLLiveShowPictureView.h"
#include "platform/ui/View.h"

BLLiveShowImagesCell::BLLiveShowImagesCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::CollectionViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("BLLiveShowImagesCell"));
    auto* picture = new BLLiveShowPictureView;
    picture->setObjectName(QStringLiteral("imageView"));
    picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    platform::addSubview(contentView(), picture);
    platform::setFrame(picture, QRectF(QPointF(0, 0), platform::mainScreenBounds().size()));
    m_imageView = picture;
}

void BLLiveShowImagesCell::setImageWithUrl(const QString& url)
{
    if (m_imageView)
        m_imageView->setImageWithUrlString(url);
}

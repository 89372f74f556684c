/*
 * Each cell builds one picture view sized to the main screen that fits pictures inside it, with
 * decoding capped at the screen's pixel size. setImageWithUrl only forwards the address.
 */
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
    const QSizeF screen = platform::mainScreenBounds().size();
    // The frame comes from the screen's bounds at construction, not from the cell's size.
    platform::setFrame(picture, QRectF(QPointF(0, 0), screen));
    // A page never needs more pixels than the screen has.
    picture->setMaxPixelSize((screen * platform::mainScreenScale()).toSize());
    m_imageView = picture;
}

void BLLiveShowImagesCell::setImageWithUrl(const QString& url)
{
    // Does nothing once the picture view has been destroyed.
    if (m_imageView)
        m_imageView->setImageWithUrlString(url);
}
